#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "support/TemporaryHome.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Every test process gets a fresh, empty home of its own, so no test reads or writes the
    // user's real files.
    const testing_helpers::TemporaryHome home ("selvane-tests-home");

    if (! home.isValid())
        return 1;

    int result = 0;

    {
        // Processors, parameters and editors expect JUCE's message manager to exist.
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    return result;
}
