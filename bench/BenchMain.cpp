#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // The editor reads the per-user settings file: give the run an empty home of its own, so the
    // user's settings neither change the figures nor get touched.
    auto homePattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("selvane-bench-home-XXXXXX")
                           .getFullPathName()
                           .toStdString();

    if (mkdtemp (homePattern.data()) == nullptr)
        return 1;

    const juce::File home (homePattern);
    setenv ("HOME", homePattern.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }

    home.deleteRecursively();
    return 0;
}
