#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // JUCE derives per-user files such as the settings file from $HOME: every test process gets a
    // fresh, empty home of its own (mkdtemp, as test processes run in parallel), so no test reads
    // or writes the user's real files.
    auto homePattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("selvane-tests-home-XXXXXX")
                           .getFullPathName()
                           .toStdString();

    if (mkdtemp (homePattern.data()) == nullptr)
        return 1;

    const juce::File home (homePattern);
    setenv ("HOME", homePattern.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    int result = 0;

    {
        // Processors, parameters and editors expect JUCE's message manager to exist.
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
