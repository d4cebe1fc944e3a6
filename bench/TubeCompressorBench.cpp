#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "dsp/TubeCompressor.h"
#include "dsp/TubeTables.h"
#include "processor/PluginProcessor.h"
#include "support/ReferenceTubeTable.h"

namespace
{
constexpr double benchRate = 48000.0;

/** The nine tables the plain way: the public functions, every bisection step, one solve per
    entry, one thread. What the shipped build is compared against. */
std::vector<TubeTable> buildPlainSerial()
{
    std::vector<TubeTable> tables;

    for (const auto& model : tubeModels)
        tables.push_back (testing_helpers::buildReferenceTable (model));

    return tables;
}

// Registered first, so it runs first: the only run in which a preparation still builds the tables.
// It means something once per process only, so run it without repetitions.
void BM_FirstPrepareToPlay (benchmark::State& state)
{
    if (TubeTableBuild::getBuildCount() != 0)
    {
        state.SkipWithError ("the tables were built earlier in this process");
        return;
    }

    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<MarnelAudioProcessor>();
        const auto buildsBefore = TubeTableBuild::getBuildCount();
        state.ResumeTiming();

        processor->prepareToPlay (benchRate, 512);

        state.PauseTiming();
        state.counters["built_tables"] = TubeTableBuild::getBuildCount() - buildsBefore;
        state.counters["threads"] = TubeTableBuild::getDefaultThreadCount();
        processor.reset();
        state.ResumeTiming();
    }
}
BENCHMARK (BM_FirstPrepareToPlay)->Iterations (1)->UseRealTime()->Unit (benchmark::kMillisecond);

// Any later preparation, the tables already built.
void BM_LaterPrepareToPlay (benchmark::State& state)
{
    MarnelAudioProcessor processor;
    processor.prepareToPlay (benchRate, 512);

    for (auto _ : state)
        processor.prepareToPlay (benchRate, 512);
}
BENCHMARK (BM_LaterPrepareToPlay)->Unit (benchmark::kMicrosecond);

void BM_BuildTubeTables (benchmark::State& state)
{
    const auto threads = static_cast<int> (state.range (0));

    for (auto _ : state)
        benchmark::DoNotOptimize (TubeTableBuild::buildTubeTables (threads));

    state.counters["threads"] = threads;
}
BENCHMARK (BM_BuildTubeTables)->Arg (1)->Arg (2)->Arg (4)->Arg (8)->UseRealTime()->Unit (benchmark::kMillisecond);

void BM_BuildTubeTablesPlainSerial (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (buildPlainSerial());
}
BENCHMARK (BM_BuildTubeTablesPlainSerial)->UseRealTime()->Unit (benchmark::kMillisecond);

/** One second of stereo noise at 48 kHz through the stage, in blocks of range(0) samples.
    range(1): 0 steady, 1 a tube change every block (a crossfade all the time), 2 switched off. */
void BM_TubeCompressorSecondOfStereo48k (benchmark::State& state)
{
    const auto blockSize = static_cast<int> (state.range (0));
    const auto mode = state.range (1);
    constexpr int numSamples = 48000;

    juce::AudioBuffer<float> input (2, numSamples);
    juce::Random random (42);

    for (auto c = 0; c < 2; ++c)
        for (auto i = 0; i < numSamples; ++i)
            input.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);

    TubeCompressor stage;
    CompressorSettings settings;
    settings.thresholdDb = -24.0f;
    settings.enabled = mode != 2;
    stage.prepare (benchRate, blockSize, settings);

    auto buffer = input;
    auto block = 0;

    for (auto _ : state)
    {
        state.PauseTiming();
        buffer.makeCopyOf (input, true);
        state.ResumeTiming();

        for (auto start = 0; start < numSamples; start += blockSize, ++block)
        {
            if (mode == 1)
            {
                settings.tubeIndex = block % numTubeModels;
                stage.setParameters (settings);
            }

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, std::min (blockSize, numSamples - start));
            stage.process (view, 2);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    // Real time taken per second of audio, as a fraction of one core.
    state.counters["audio_seconds_per_s"] = benchmark::Counter (1.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK (BM_TubeCompressorSecondOfStereo48k)
    ->Args ({ 64, 0 })
    ->Args ({ 512, 0 })
    ->Args ({ 512, 1 })
    ->Args ({ 512, 2 })
    ->Unit (benchmark::kMillisecond);
} // namespace
