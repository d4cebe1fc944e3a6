// Cost of the de-esser, echo and plate reverb: one iteration is one second of stereo audio at
// 48 kHz, processed in blocks of 480 samples. Each block starts from the same noise, copied in,
// so the signal never decays into silence over the run.

#include <string_view>

#include <benchmark/benchmark.h>

#include "dsp/DeEsser.h"
#include "dsp/PlateReverb.h"
#include "processor/PluginProcessor.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;
constexpr int blocksPerSecond = 100;

juce::AudioBuffer<float> makeNoiseBlock()
{
    juce::Random random (42);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto c = 0; c < 2; ++c)
        for (auto i = 0; i < blockSize; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    return buffer;
}

/** Runs one second of audio per iteration through processOneBlock (buffer). */
template <typename ProcessBlock>
void runSeconds (benchmark::State& state, ProcessBlock&& processOneBlock)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto noise = makeNoiseBlock();
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        for (auto block = 0; block < blocksPerSecond; ++block)
        {
            buffer.makeCopyOf (noise, true);
            processOneBlock (buffer);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize * blocksPerSecond);
}

/** A processor prepared at 48 kHz with only the named stage switched on, at its defaults. */
std::unique_ptr<MarnelAudioProcessor> makeProcessorWith (const char* stageOn)
{
    auto processor = std::make_unique<MarnelAudioProcessor>();

    for (const auto* id : { ParameterIds::deessOn, ParameterIds::compOn, ParameterIds::delayOn, ParameterIds::reverbOn })
        processor->parameters.getParameter (id)->setValueNotifyingHost (std::string_view (id) == stageOn ? 1.0f : 0.0f);

    processor->prepareToPlay (rate, blockSize);
    return processor;
}
} // namespace

static void deEsserStage (benchmark::State& state)
{
    DeEsser deEsser;
    deEsser.prepare (rate);
    deEsser.setFrequency (6500.0f);
    deEsser.setAmount (35.0f);
    deEsser.setEnabled (true);

    runSeconds (state, [&] (juce::AudioBuffer<float>& buffer) { deEsser.process (buffer, 2); });
}

static void echoStage (benchmark::State& state)
{
    auto processor = makeProcessorWith (ParameterIds::delayOn);
    runSeconds (state, [&] (juce::AudioBuffer<float>& buffer) { processor->processEcho (buffer, 2); });
}

static void echoStagePingPong (benchmark::State& state)
{
    auto processor = makeProcessorWith (ParameterIds::delayOn);
    processor->parameters.getParameter (ParameterIds::delayPingPong)->setValueNotifyingHost (1.0f);
    runSeconds (state, [&] (juce::AudioBuffer<float>& buffer) { processor->processEcho (buffer, 2); });
}

static void plateReverbCore (benchmark::State& state)
{
    PlateReverb plate;
    plate.prepare (rate);
    plate.setParameters (0.5f, 0.5f, 1.0f);

    runSeconds (state, [&] (juce::AudioBuffer<float>& buffer)
    {
        plate.process (buffer.getReadPointer (0), buffer.getReadPointer (1), buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
    });
}

static void reverbSendWithPlate (benchmark::State& state)
{
    auto processor = makeProcessorWith (ParameterIds::reverbOn);
    runSeconds (state, [&] (juce::AudioBuffer<float>& buffer) { processor->processReverb (buffer, 2); });
}

BENCHMARK (deEsserStage)->Unit (benchmark::kMicrosecond);
BENCHMARK (echoStage)->Unit (benchmark::kMicrosecond);
BENCHMARK (echoStagePingPong)->Unit (benchmark::kMicrosecond);
BENCHMARK (plateReverbCore)->Unit (benchmark::kMicrosecond);
BENCHMARK (reverbSendWithPlate)->Unit (benchmark::kMicrosecond);
