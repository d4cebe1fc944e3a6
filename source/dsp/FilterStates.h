#pragma once

#include <array>
#include <cmath>

#include <juce_core/juce_core.h>

#include "FloatLanes.h"

/** The filters' per-sample steps, shared by the one-channel states (float) and the two-channel
    ones (FloatLanes), so both do the very same arithmetic. */
namespace filterstep
{
template <typename Value>
struct SvfOutputs
{
    Value highPass, bandPass, lowPass;
};

template <typename Value>
SELVANE_FORCE_INLINE SvfOutputs<Value> svf (Value x, Value g, Value k, Value h, Value& s1, Value& s2) noexcept
{
    const auto hp = (x - (g + k) * s1 - s2) * h;
    const auto bp = g * hp + s1;
    s1 = g * hp + bp;
    const auto lp = g * bp + s2;
    s2 = g * bp + lp;
    return { hp, bp, lp };
}

template <typename Value>
SELVANE_FORCE_INLINE Value onePole (Value x, Value coeff, Value& state) noexcept
{
    const auto v = (x - state) * coeff;
    const auto y = v + state;
    state = y + v;
    return y;
}
} // namespace filterstep

/** One channel of a topology-preserving state-variable filter. */
struct SvfState
{
    float g = 0.0f;          // tan (pi * cutoff / rate)
    float k = 1.4142135f;    // damping, 1 / Q
    float h = 1.0f;          // 1 / (1 + g (g + k))
    float s1 = 0.0f;
    float s2 = 0.0f;

    using Outputs = filterstep::SvfOutputs<float>;

    /** Sets the cutoff, keeping the damping; the tangent is taken in double precision. */
    void setCutoff (double cutoffHz, double sampleRate) noexcept
    {
        g = static_cast<float> (std::tan (cutoffHz * juce::MathConstants<double>::pi / sampleRate));
        h = 1.0f / ((g + k) * g + 1.0f);
    }

    Outputs step (float x) noexcept { return filterstep::svf (x, g, k, h, s1, s2); }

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

    float step (float x) noexcept { return filterstep::onePole (x, coeff, state); }

    void reset() noexcept { state = 0.0f; }
};

/** Two channels' SvfState in lanes 0 and 1 of FloatLanes, stepped with the very same arithmetic;
    lanes 2 and 3 have zero coefficients. */
struct SvfLanes
{
    FloatLanes g, k, h, s1, s2;

    explicit SvfLanes (const std::array<SvfState, 2>& filters) noexcept
        : g (FloatLanes::pair (filters[0].g, filters[1].g)),
          k (FloatLanes::pair (filters[0].k, filters[1].k)),
          h (FloatLanes::pair (filters[0].h, filters[1].h)),
          s1 (FloatLanes::pair (filters[0].s1, filters[1].s1)),
          s2 (FloatLanes::pair (filters[0].s2, filters[1].s2))
    {
    }

    /** Hands the states of the first numCh channels back. */
    void store (std::array<SvfState, 2>& filters, int numCh) const noexcept
    {
        const auto first = s1.toArray();
        const auto second = s2.toArray();

        for (auto c = 0; c < numCh; ++c)
        {
            filters[static_cast<size_t> (c)].s1 = first[static_cast<size_t> (c)];
            filters[static_cast<size_t> (c)].s2 = second[static_cast<size_t> (c)];
        }
    }

    filterstep::SvfOutputs<FloatLanes> step (FloatLanes x) noexcept { return filterstep::svf (x, g, k, h, s1, s2); }
};

/** Two channels' OnePoleState in lanes 0 and 1, stepped with the very same arithmetic. */
struct OnePoleLanes
{
    FloatLanes coeff, state;

    explicit OnePoleLanes (const std::array<OnePoleState, 2>& filters) noexcept
        : coeff (FloatLanes::pair (filters[0].coeff, filters[1].coeff)),
          state (FloatLanes::pair (filters[0].state, filters[1].state))
    {
    }

    void store (std::array<OnePoleState, 2>& filters, int numCh) const noexcept
    {
        const auto states = state.toArray();

        for (auto c = 0; c < numCh; ++c)
            filters[static_cast<size_t> (c)].state = states[static_cast<size_t> (c)];
    }

    FloatLanes step (FloatLanes x) noexcept { return filterstep::onePole (x, coeff, state); }
};
