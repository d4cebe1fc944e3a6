#pragma once

#include <array>
#include <cmath>
#include <vector>

#include <juce_core/juce_core.h>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define SELVANE_LOW_CUT_SSE2 1
#else
 #define SELVANE_LOW_CUT_SSE2 0
#endif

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

/** Both channels of a LowCutFilter stepped together, their high-pass outputs averaged: the
    reverb's mono send. Each channel's arithmetic is LowCutFilter::processSample's; where there
    is SSE2 the two channels share the lanes of one register. Takes the filter's state on
    construction and gives it back with store. */
struct LowCutPair
{
    explicit LowCutPair (const LowCutFilter& filter) noexcept
        : g (filter.g), h (filter.h), gR2 (filter.g + filter.R2)
    {
       #if SELVANE_LOW_CUT_SSE2
        s1 = _mm_setr_ps (filter.s1[0], filter.s1[1], 0.0f, 0.0f);
        s2 = _mm_setr_ps (filter.s2[0], filter.s2[1], 0.0f, 0.0f);
       #else
        s1 = filter.s1;
        s2 = filter.s2;
       #endif
    }

    /** (left's high-pass + right's high-pass) * 0.5. */
    float averagedStep (float left, float right) noexcept
    {
       #if SELVANE_LOW_CUT_SSE2
        const auto gs = _mm_set1_ps (g);
        const auto input = _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right));
        const auto highPass = _mm_mul_ps (_mm_set1_ps (h), _mm_sub_ps (_mm_sub_ps (input, _mm_mul_ps (s1, _mm_set1_ps (gR2))), s2));
        const auto bandPass = _mm_add_ps (_mm_mul_ps (highPass, gs), s1);
        s1 = _mm_add_ps (_mm_mul_ps (highPass, gs), bandPass);
        const auto lowPass = _mm_add_ps (_mm_mul_ps (bandPass, gs), s2);
        s2 = _mm_add_ps (_mm_mul_ps (bandPass, gs), lowPass);
        const auto sum = _mm_add_ss (highPass, _mm_shuffle_ps (highPass, highPass, _MM_SHUFFLE (1, 1, 1, 1)));
        return _mm_cvtss_f32 (_mm_mul_ss (sum, _mm_set_ss (0.5f)));
       #else
        return (step (0, left) + step (1, right)) * 0.5f;
       #endif
    }

    void store (LowCutFilter& filter) const noexcept
    {
       #if SELVANE_LOW_CUT_SSE2
        alignas (16) float states[2][4];
        _mm_store_ps (states[0], s1);
        _mm_store_ps (states[1], s2);
        filter.s1 = { states[0][0], states[0][1] };
        filter.s2 = { states[1][0], states[1][1] };
       #else
        filter.s1 = s1;
        filter.s2 = s2;
       #endif
    }

    float g, h, gR2;

   #if SELVANE_LOW_CUT_SSE2
    __m128 s1, s2;
   #else
    std::array<float, 2> s1, s2;

    float step (size_t channel, float input) noexcept
    {
        auto& ls1 = s1[channel];
        auto& ls2 = s2[channel];
        const auto highPass = h * (input - ls1 * gR2 - ls2);
        const auto bandPass = highPass * g + ls1;
        ls1 = highPass * g + bandPass;
        const auto lowPass = bandPass * g + ls2;
        ls2 = bandPass * g + lowPass;
        return highPass;
    }
   #endif
};
