#pragma once

#include <cmath>

#include <juce_core/juce_core.h>

/** One channel of a topology-preserving state-variable filter. */
struct SvfState
{
    float g = 0.0f;          // tan (pi * cutoff / rate)
    float k = 1.4142135f;    // damping, 1 / Q
    float h = 1.0f;          // 1 / (1 + g (g + k))
    float s1 = 0.0f;
    float s2 = 0.0f;

    struct Outputs
    {
        float highPass, bandPass, lowPass;
    };

    /** Sets the cutoff, keeping the damping; the tangent is taken in double precision. */
    void setCutoff (double cutoffHz, double sampleRate) noexcept
    {
        g = static_cast<float> (std::tan (cutoffHz * juce::MathConstants<double>::pi / sampleRate));
        h = 1.0f / ((g + k) * g + 1.0f);
    }

    Outputs step (float x) noexcept
    {
        const auto hp = (x - (g + k) * s1 - s2) * h;
        const auto bp = g * hp + s1;
        s1 = g * hp + bp;
        const auto lp = g * bp + s2;
        s2 = g * bp + lp;
        return { hp, bp, lp };
    }

    void reset() noexcept { s1 = s2 = 0.0f; }
};

/** One channel of a topology-preserving one-pole low-pass. */
struct OnePoleState
{
    float coeff = 0.5f;      // c / (1 + c), c = tan (pi * cutoff / rate)
    float state = 0.0f;

    void setCutoff (double cutoffHz, double sampleRate) noexcept
    {
        const auto c = std::tan (cutoffHz * juce::MathConstants<double>::pi / sampleRate);
        coeff = static_cast<float> (c / (c + 1.0));
    }

    float step (float x) noexcept
    {
        const auto v = (x - state) * coeff;
        const auto y = v + state;
        state = y + v;
        return y;
    }

    void reset() noexcept { state = 0.0f; }
};
