// Cost of each stage alone and of the whole processBlock, per second of stereo audio, at three
// rates and three block sizes, with the defaults, every factory preset (whole block only) and
// the most expensive settings.

#include "BenchSupport.h"
#include "SelvaneStages.h"

namespace
{
using namespace benchsupport;
using Slot = SelvaneStage::Slot;

void runStage (benchmark::State& state, Slot slot)
{
    const auto rate = static_cast<double> (state.range (0));
    const auto blockSize = static_cast<int> (state.range (1));
    const auto settings = static_cast<int> (state.range (2));

    SelvaneStage stage (slot);
    applySettings (stage.processor, settings);
    stage.prepare (rate, blockSize);
    state.SetLabel (settingsLabel (settings));

    runSeconds (state, rate, blockSize, [&] (juce::AudioBuffer<float>& block, int blockIndex)
    {
        if (settings == mostExpensiveSettings)
            changeTubeEveryBlock (stage.processor, blockIndex);

        stage.process (block);
    });
}

void BM_DeEsserStage (benchmark::State& state) { runStage (state, Slot::deEsser); }
void BM_CompressorStage (benchmark::State& state) { runStage (state, Slot::compressor); }
void BM_EchoStage (benchmark::State& state) { runStage (state, Slot::echo); }
void BM_ReverbStage (benchmark::State& state) { runStage (state, Slot::reverb); }
void BM_ProcessBlock (benchmark::State& state) { runStage (state, Slot::wholeBlock); }

const auto stageSettings = { int64_t { defaultSettings }, int64_t { mostExpensiveSettings } };
} // namespace

BENCHMARK (BM_DeEsserStage)->Apply ([] (auto* b) { addRatesAndBlocks (b, stageSettings); });
BENCHMARK (BM_CompressorStage)->Apply ([] (auto* b) { addRatesAndBlocks (b, stageSettings); });
BENCHMARK (BM_EchoStage)->Apply ([] (auto* b) { addRatesAndBlocks (b, stageSettings); });
BENCHMARK (BM_ReverbStage)->Apply ([] (auto* b) { addRatesAndBlocks (b, stageSettings); });
BENCHMARK (BM_ProcessBlock)->Apply ([] (auto* b)
{
    addRatesAndBlocks (b, { defaultSettings, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, mostExpensiveSettings });
});
