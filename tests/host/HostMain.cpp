#include <cstdlib>

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Headless by design: never join an X server that happens to run on ":0.0" (JUCE's default
    // without DISPLAY), such as an end-to-end test's, which would take this process down with it.
    setenv ("DISPLAY", ":65535", 1);

    // JUCE's VST3 hosting creates plug-ins on the message thread, like a real host.
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
