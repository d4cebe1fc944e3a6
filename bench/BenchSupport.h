#pragma once

#include <benchmark/benchmark.h>

#include "processor/FactoryPresets.h"
#include "processor/PluginProcessor.h"

/** What the benchmarks share: the rates and block sizes they run at, the settings they run
    with, a speech-like input, and the loop that times whole seconds of audio. In every timed
    benchmark one iteration is one second of stereo audio, so the reported time per iteration is
    the time spent per second of audio (in ms: 10 ms is 1 % of one core). */
namespace benchsupport
{
/** Times the process's first `prepareToPlay`, the one that builds the tube tables, for
    BM_FirstPrepareToPlay to report. Call it first thing in main, before any benchmark runs. */
void measureFirstPrepareToPlay();

/** The settings a benchmark runs with: the defaults, a factory preset, or the most expensive. */
enum SettingsIndex
{
    defaultSettings = -1,
    // 0 ... 12: the factory preset of that program index
    mostExpensiveSettings = 100
};

inline void setParameter (MarnelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The most expensive settings: every stage on, the echo at 2000 ms with 95 % feedback, the
    plate at full size. The tube crossfade comes from `changeTubeEveryBlock`. */
inline void applyMostExpensive (MarnelAudioProcessor& processor)
{
    namespace id = ParameterIds;
    const std::pair<const char*, float> settings[] = {
        { id::deessOn, 1.0f }, { id::compOn, 1.0f }, { id::compDrive, 24.0f }, { id::delayOn, 1.0f },
        { id::delayTime, 2000.0f }, { id::delayFeedback, 95.0f }, { id::delayPingPong, 1.0f },
        { id::reverbOn, 1.0f }, { id::reverbSize, 100.0f },
    };

    for (const auto& [parameterId, value] : settings)
        setParameter (processor, parameterId, value);
}

inline void applySettings (MarnelAudioProcessor& processor, int settings)
{
    if (settings == mostExpensiveSettings)
        applyMostExpensive (processor);
    else if (settings >= 0)
        processor.setCurrentProgram (settings);
}

inline std::string settingsLabel (int settings)
{
    if (settings == defaultSettings)
        return "defaults";

    if (settings == mostExpensiveSettings)
        return "most expensive";

    return "preset " + std::to_string (settings) + " " + getFactoryPresets()[(size_t) settings].name;
}

/** Under the most expensive settings the tube changes every block, so a crossfade always runs.
    The raw value is written directly, as the host's parameter change would leave it. */
inline void changeTubeEveryBlock (MarnelAudioProcessor& processor, int blockIndex)
{
    processor.tubeTypeValue.store (static_cast<float> (blockIndex % 2 == 0 ? 3 : 6));
}

/** One second of stereo "speech": syllables of about 200 ms with a voiced part (a 140 Hz pulse
    rich in harmonics), a hissing part (high noise) and pauses, the two channels a little apart.
    Costs that depend on the signal (release, the de-esser's floor, silence) are all exercised. */
inline juce::AudioBuffer<float> makeSpeechLike (double sampleRate)
{
    const auto numSamples = static_cast<int> (sampleRate);
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (7);
    auto phase = 0.0;
    auto hissState = 0.0f;

    for (auto i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto syllable = std::fmod (t, 0.2) / 0.2;
        const auto pause = std::fmod (t, 1.0) > 0.8;
        phase += 140.0 / sampleRate;
        const auto voiced = static_cast<float> (std::pow (std::abs (std::sin (juce::MathConstants<double>::pi * phase)), 8.0) - 0.2);
        const auto noise = random.nextFloat() * 2.0f - 1.0f;
        const auto hiss = noise - hissState;
        hissState = noise;
        const auto envelope = pause ? 0.0f : static_cast<float> (std::sin (juce::MathConstants<double>::pi * syllable));
        const auto sample = envelope * (syllable < 0.7 ? 0.5f * voiced : 0.25f * hiss);

        buffer.setSample (0, i, sample);
        buffer.setSample (1, i, 0.8f * sample + 0.02f * noise * envelope);
    }

    return buffer;
}

/** Times whole seconds of audio: each iteration copies the same second in and hands it to
    processBlock (block, blockIndex) in blocks of blockSize. */
template <typename ProcessBlock>
void runSeconds (benchmark::State& state, double sampleRate, int blockSize, ProcessBlock&& processBlock)
{
    const juce::ScopedNoDenormals noDenormals;
    const auto input = makeSpeechLike (sampleRate);
    auto buffer = input;
    const auto numSamples = buffer.getNumSamples();
    auto blockIndex = 0;

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);

        for (auto start = 0; start < numSamples; start += blockSize, ++blockIndex)
        {
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, std::min (blockSize, numSamples - start));
            processBlock (block, blockIndex);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * numSamples);
}

/** The rates and block sizes every timed benchmark runs at. */
inline void addRatesAndBlocks (benchmark::internal::Benchmark* b, std::initializer_list<int64_t> settings)
{
    for (const auto settingsIndex : settings)
        for (const auto rate : { 44100, 48000, 96000 })
            for (const auto block : { 64, 512, 2048 })
                b->Args ({ rate, block, settingsIndex });

    b->ArgNames ({ "rate", "block", "settings" })->Unit (benchmark::kMillisecond);
}
} // namespace benchsupport
