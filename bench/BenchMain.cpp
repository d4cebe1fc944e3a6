#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "BenchSupport.h"
#include "support/TemporaryHome.h"

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // The editor reads the per-user settings file: the run gets an empty home of its own, so the
    // user's settings neither change the figures nor get touched.
    const testing_helpers::TemporaryHome home ("selvane-bench-home");

    if (! home.isValid())
        return 1;

    const juce::ScopedJuceInitialiser_GUI juce;
    benchsupport::measureFirstPrepareToPlay();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
