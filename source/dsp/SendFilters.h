#pragma once

#include <array>
#include <cmath>
#include <vector>

#include <juce_core/juce_core.h>

/** Two channels of delay memory that behave as `juce::dsp::DelayLine` does when each channel
    is read and written once per sample: a line for a maximum delay of M samples holds M + 2
    (at least 4), a delay is clamped to 0 ... M, a write goes to the channel's position, and a
    read of a whole delay D gives the sample written D samples before the one written at that
    position; both move back by one per sample. The echo and the pre-delay use the memory
    directly, in their own loops, instead of a call and two divisions per access. */
struct SendDelayLine
{
    /** Sizes both channels for a maximum delay and clears them. */
    void prepare (int maximumDelaySamples)
    {
        totalSize = juce::jmax (4, maximumDelaySamples + 2);

        for (auto& channel : buffers)
            channel.assign (static_cast<size_t> (totalSize), 0.0f);

        positions = { 0, 0 };
    }

    int getMaximumDelayInSamples() const noexcept { return totalSize - 2; }

    /** A delay clamped to what the line holds. */
    float clampDelay (float delaySamples) const noexcept
    {
        return juce::jlimit (0.0f, static_cast<float> (getMaximumDelayInSamples()), delaySamples);
    }

    /** The index a whole delay reads at from a position, as JUCE wraps it. */
    int wrap (int index) const noexcept { return index >= totalSize ? index - totalSize : index; }

    int previous (int position) const noexcept { return position == 0 ? totalSize - 1 : position - 1; }

    int totalSize = 4;
    std::array<std::vector<float>, 2> buffers;
    std::array<int, 2> positions { 0, 0 };
};

/** The reverb send's low cut: `juce::dsp::StateVariableTPTFilter` in high-pass mode at JUCE's
    default resonance, with its coefficients worked out as JUCE does and its per-sample step
    written out inline for both channels. */
struct LowCutFilter
{
    void prepare (double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        s1 = { 0.0f, 0.0f };
        s2 = { 0.0f, 0.0f };
        update();
    }

    void setCutoffFrequency (float newCutoffHz) noexcept
    {
        cutoffFrequency = newCutoffHz;
        update();
    }

    /** The high-pass output of one step of one channel. */
    float processSample (int channel, float input) noexcept
    {
        auto& ls1 = s1[static_cast<size_t> (channel)];
        auto& ls2 = s2[static_cast<size_t> (channel)];
        const auto highPass = h * (input - ls1 * (g + R2) - ls2);
        const auto bandPass = highPass * g + ls1;
        ls1 = highPass * g + bandPass;
        const auto lowPass = bandPass * g + ls2;
        ls2 = bandPass * g + lowPass;
        return highPass;
    }

    void update() noexcept
    {
        g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
        R2 = static_cast<float> (1.0 / resonance);
        h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
    }

    double sampleRate = 44100.0;
    float cutoffFrequency = 1000.0f;
    float resonance = static_cast<float> (1.0 / std::sqrt (2.0));
    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    std::array<float, 2> s1 { 0.0f, 0.0f }, s2 { 0.0f, 0.0f };
};
