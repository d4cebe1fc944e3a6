// The cost of silence: from a fresh start, and after loud audio has filled every feedback path
// (echo at 95 % feedback, the largest and least damped plate) and then decayed for a while. If a
// decaying tail reached subnormal numbers without being flushed to zero, the blocks after loud
// audio would cost many times those of the fresh start. Compare the two in the output.

#include <benchmark/benchmark.h>

#include "processor/PluginProcessor.h"

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

void setParameter (MarnelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Every stage on, with the longest-ringing settings. */
void prepareForLongTails (MarnelAudioProcessor& processor)
{
    const struct { const char* id; float value; } settings[] = {
        { ParameterIds::deessOn, 1.0f },      { ParameterIds::compOn, 1.0f },        { ParameterIds::compDrive, 24.0f },
        { ParameterIds::delayOn, 1.0f },      { ParameterIds::delayTime, 10.0f },    { ParameterIds::delayFeedback, 95.0f },
        { ParameterIds::delayTone, 20000.0f }, { ParameterIds::delayMix, 50.0f },    { ParameterIds::reverbOn, 1.0f },
        { ParameterIds::reverbSize, 100.0f }, { ParameterIds::reverbDamping, 0.0f }, { ParameterIds::reverbMix, 50.0f },
    };

    for (const auto& setting : settings)
        setParameter (processor, setting.id, setting.value);

    processor.prepareToPlay (sampleRate, blockSize);
}

void processSeconds (MarnelAudioProcessor& processor, double seconds, float level)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random (3);

    for (auto done = 0.0; done < seconds * sampleRate; done += blockSize)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, level * (random.nextFloat() * 2.0f - 1.0f));

        processor.processBlock (buffer, midi);
    }
}

void timeSilence (benchmark::State& state, MarnelAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
}

void silenceFromTheStart (benchmark::State& state)
{
    MarnelAudioProcessor processor;
    prepareForLongTails (processor);
    timeSilence (state, processor);
}

/** Argument: seconds of silence between the loud audio and the timed blocks. */
void silenceAfterLoudAudio (benchmark::State& state)
{
    MarnelAudioProcessor processor;
    prepareForLongTails (processor);
    processSeconds (processor, 2.0, 1.0f);
    processSeconds (processor, (double) state.range (0), 0.0f);
    timeSilence (state, processor);
}
} // namespace

BENCHMARK (silenceFromTheStart)->Unit (benchmark::kMicrosecond);
BENCHMARK (silenceAfterLoudAudio)->Arg (0)->Arg (1)->Arg (3)->Arg (10)->Arg (30)->Arg (60)->Unit (benchmark::kMicrosecond);
