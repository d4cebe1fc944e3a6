// The processor's costs outside the audio path: construction, and saving and restoring its state.

#include "BenchSupport.h"

namespace
{
void BM_ConstructProcessor (benchmark::State& state)
{
    for (auto _ : state)
    {
        MarnelAudioProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}
BENCHMARK (BM_ConstructProcessor)->Unit (benchmark::kMicrosecond);

/** A processor with a preset applied and then one parameter changed, so the state carries a
    modified mark and a non-default program. */
void makeStateful (MarnelAudioProcessor& processor)
{
    processor.setCurrentProgram (5);
    benchsupport::setParameter (processor, ParameterIds::delayMix, 40.0f);
}

void BM_GetStateInformation (benchmark::State& state)
{
    MarnelAudioProcessor processor;
    makeStateful (processor);
    juce::MemoryBlock block;

    for (auto _ : state)
    {
        processor.getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }

    state.counters["bytes"] = static_cast<double> (block.getSize());
}
BENCHMARK (BM_GetStateInformation)->Unit (benchmark::kMicrosecond);

void BM_SetStateInformation (benchmark::State& state)
{
    MarnelAudioProcessor source;
    makeStateful (source);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    MarnelAudioProcessor processor;

    for (auto _ : state)
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}
BENCHMARK (BM_SetStateInformation)->Unit (benchmark::kMicrosecond);
} // namespace
