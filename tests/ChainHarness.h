#pragma once

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

/** A unit impulse at sample 0 of every channel. */
inline juce::AudioBuffer<float> makeImpulse (int numChannels, int numSamples)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();

    for (auto c = 0; c < numChannels; ++c)
        buffer.setSample (c, 0, 1.0f);

    return buffer;
}

/** Repeatable white noise of amplitude 0.5, different on each channel. */
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (auto c = 0; c < numChannels; ++c)
        for (auto i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, random.nextFloat() - 0.5f);

    return buffer;
}

/** Index of the first sample that is not exactly 0, or -1. */
inline int firstNonZero (const juce::AudioBuffer<float>& buffer, int channel)
{
    for (auto i = 0; i < buffer.getNumSamples(); ++i)
        if (! juce::exactlyEqual (buffer.getSample (channel, i), 0.0f))
            return i;

    return -1;
}

/** Index of the largest absolute sample in [start, end). */
inline int peakIndex (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    auto best = start;

    for (auto i = start; i < end; ++i)
        if (std::abs (buffer.getSample (channel, i)) > std::abs (buffer.getSample (channel, best)))
            best = i;

    return best;
}

inline void expectIdentical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int fromSample = 0)
{
    ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());

    for (auto c = 0; c < actual.getNumChannels(); ++c)
        for (auto i = fromSample; i < actual.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i)) << "channel " << c << ", sample " << i;
}

/** A processor with a chosen bus layout and every stage switched off, so a test switches on
    only the stage it looks at. Parameters set before prepare() take effect without a ramp. */
struct ChainHarness
{
    explicit ChainHarness (int inputs = 2, int outputs = 2, double rate = 48000.0, int blockSize = 512)
        : numInputs (inputs), numOutputs (outputs), sampleRate (rate), preparedBlockSize (blockSize)
    {
        const auto set = [] (int channels)
        {
            return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        };

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set (inputs));
        layout.outputBuses.add (set (outputs));
        EXPECT_TRUE (processor.setBusesLayout (layout));

        for (const auto* id : { ParameterIds::deessOn, ParameterIds::compOn, ParameterIds::delayOn, ParameterIds::reverbOn })
            setParameter (id, 0.0f);
    }

    void setParameter (const char* id, float value)
    {
        auto* parameter = processor.parameters.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        ASSERT_NEAR (processor.parameters.getRawParameterValue (id)->load(), value, 1.0e-3f) << id;
    }

    void prepare() { processor.prepareToPlay (sampleRate, preparedBlockSize); }

    /** Processes the buffer in place, in blocks of the prepared size, and lines the result up
        with the input: the chain's reported latency (the compressor's, which its dry path keeps
        while it is off) is run out with silence and taken off, so a stage's own timing shows
        at the sample indices it has on its own. */
    void process (juce::AudioBuffer<float>& buffer)
    {
        const auto latency = processor.getLatencySamples();
        const auto numSamples = buffer.getNumSamples();
        juce::AudioBuffer<float> stream (buffer.getNumChannels(), numSamples + latency);
        stream.clear();

        for (auto c = 0; c < buffer.getNumChannels(); ++c)
            stream.copyFrom (c, 0, buffer, c, 0, numSamples);

        juce::MidiBuffer midi;

        for (auto start = 0; start < stream.getNumSamples(); start += preparedBlockSize)
        {
            const auto length = juce::jmin (preparedBlockSize, stream.getNumSamples() - start);
            juce::AudioBuffer<float> block (stream.getArrayOfWritePointers(), stream.getNumChannels(), start, length);
            processor.processBlock (block, midi);
        }

        for (auto c = 0; c < buffer.getNumChannels(); ++c)
            buffer.copyFrom (c, 0, stream, c, latency, numSamples);
    }

    /** What the frame hands the first stage: the input sanitised, and a mono input copied to
        both sides of a stereo output. */
    juce::AudioBuffer<float> frameInput (const juce::AudioBuffer<float>& input) const
    {
        auto expected = input;

        if (numInputs == 1 && numOutputs == 2)
            expected.copyFrom (1, 0, expected, 0, 0, expected.getNumSamples());

        for (auto c = 0; c < expected.getNumChannels(); ++c)
            for (auto i = 0; i < expected.getNumSamples(); ++i)
            {
                const auto x = expected.getSample (c, i);
                expected.setSample (c, i, std::isfinite (x) ? juce::jlimit (-1000.0f, 1000.0f, x) : 0.0f);
            }

        return expected;
    }

    /** Plays noise through the prepared chain, switches the given stages off and checks that
        the output equals the input exactly once their 50 ms ramps are over, although delay
        lines and the plate may still ring. */
    void expectTransparentOnceSwitchedOff (std::initializer_list<const char*> switches)
    {
        auto warmUp = makeNoise (numOutputs, 24000, 5);
        const auto warmUpInput = frameInput (warmUp);
        process (warmUp);
        ASSERT_GT (std::abs (warmUp.getSample (0, 20000) - warmUpInput.getSample (0, 20000)), 1.0e-4f) << "stages were on";

        for (const auto* id : switches)
            setParameter (id, 0.0f);

        auto buffer = makeNoise (numOutputs, 9600, 6);
        const auto expected = frameInput (buffer);
        process (buffer);

        EXPECT_NE (buffer.getSample (0, 100), expected.getSample (0, 100)) << "still ramping";
        expectIdentical (buffer, expected, 2400);
    }

    int numInputs, numOutputs;
    double sampleRate;
    int preparedBlockSize;
    MarnelAudioProcessor processor;
};
