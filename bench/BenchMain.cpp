#include <benchmark/benchmark.h>

#include <juce_events/juce_events.h>

#include "BenchSupport.h"

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    const juce::ScopedJuceInitialiser_GUI juce;
    benchsupport::measureFirstPrepareToPlay();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
