#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "dsp/TubeCompressor.h"
#include "dsp/TubeTables.h"
#include "BenchSupport.h"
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

struct FirstPreparation
{
    double seconds = 0.0;
    int builtTables = 0;
};

FirstPreparation firstPreparation;

// Only the very first preparation of the process builds the tables, and benchmarks registered
// in other files may prepare processors before this one runs, so the time is taken once at
// start-up (measureFirstPrepareToPlay) and reported here.
void BM_FirstPrepareToPlay (benchmark::State& state)
{
    if (firstPreparation.builtTables != 1)
    {
        state.SkipWithError ("the tables were not built by the measured preparation");
        return;
    }

    for (auto _ : state)
        state.SetIterationTime (firstPreparation.seconds);

    state.counters["threads"] = TubeTableBuild::getDefaultThreadCount();
}
BENCHMARK (BM_FirstPrepareToPlay)->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);


// Any later preparation, the tables already built, after a second of audio has filled the
// delay lines (so that preparing has to clear them), at the rate and block size given.
void BM_LaterPrepareToPlay (benchmark::State& state)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));
    MarnelAudioProcessor processor;
    processor.prepareToPlay (rate, blockSize);

    const auto second = benchsupport::makeSpeechLike (rate);
    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        state.PauseTiming();

        for (auto start = 0; start + blockSize <= second.getNumSamples(); start += blockSize)
        {
            for (auto c = 0; c < 2; ++c)
                block.copyFrom (c, 0, second, c, start, blockSize);

            processor.processBlock (block, midi);
        }

        state.ResumeTiming();
        processor.prepareToPlay (rate, blockSize);
    }
}
// Each iteration also processes a second of audio untimed, so the count is kept small.
BENCHMARK (BM_LaterPrepareToPlay)
    ->Args ({ 44100, 512 })
    ->Args ({ 48000, 512 })
    ->Args ({ 96000, 2048 })
    ->ArgNames ({ "rate", "block" })
    ->Iterations (30)
    ->UseRealTime()
    ->Unit (benchmark::kMicrosecond);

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

} // namespace

void benchsupport::measureFirstPrepareToPlay()
{
    MarnelAudioProcessor processor;
    const auto buildsBefore = TubeTableBuild::getBuildCount();
    const auto start = std::chrono::steady_clock::now();
    processor.prepareToPlay (benchRate, 512);
    const auto end = std::chrono::steady_clock::now();

    firstPreparation.seconds = std::chrono::duration<double> (end - start).count();
    firstPreparation.builtTables = TubeTableBuild::getBuildCount() - buildsBefore;
}
