#pragma once

#include <vector>

#include "processor/PluginProcessor.h"

namespace testing_helpers
{
/** Sets a parameter in its own units, as a host would. */
inline void setParameter (MarnelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

inline float getParameter (MarnelAudioProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

/** Switches the four stages off so the chain should pass the signal through untouched. */
inline void switchAllStagesOff (MarnelAudioProcessor& processor)
{
    for (auto* id : { ParameterIds::deessOn, ParameterIds::compOn, ParameterIds::delayOn, ParameterIds::reverbOn })
        setParameter (processor, id, 0.0f);
}

/** Sets the processor's bus layout (mono or stereo in and out). */
inline bool setLayout (MarnelAudioProcessor& processor, int numIns, int numOuts)
{
    const auto set = [] (int n) { return n == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo(); };
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set (numIns));
    layout.outputBuses.add (set (numOuts));
    return processor.setBusesLayout (layout);
}

inline void process (MarnelAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

/** A buffer whose channels hold different, reproducible noise. */
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, float amplitude, int seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (auto channel = 0; channel < numChannels; ++channel)
        for (auto i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);

    return buffer;
}
} // namespace testing_helpers
