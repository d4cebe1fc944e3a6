#include "TwoChannelOversampler.h"

namespace
{
/** One allpass section of the polyphase structure, as JUCE computes it. */
inline float allpass (float input, float alpha, float& state) noexcept
{
    const auto output = alpha * input + state;
    state = input - alpha * output;
    return output;
}

/** Runs one path (a range of stages) of a filter over a sample of up to two channels, the
    states in locals. */
template <int numCh>
inline void runPath (const float* coefficients, int begin, int end, std::array<std::array<float, 2>, 16>& states,
                     std::array<float, 2>& samples) noexcept
{
    for (auto n = begin; n < end; ++n)
    {
        const auto alpha = coefficients[n];
        auto& state = states[static_cast<size_t> (n)];

        for (auto c = 0; c < numCh; ++c)
            samples[static_cast<size_t> (c)] = allpass (samples[static_cast<size_t> (c)], alpha, state[static_cast<size_t> (c)]);
    }
}

// With the stage counts known at compile time (fixedDirect, fixedTotal > 0) the loops unroll and
// every state stays in a register; 0 takes the counts given at run time.
template <int numCh, int fixedDirect, int fixedTotal>
void upSample (const float* coefficients, int runtimeDirect, int runtimeTotal, std::array<std::array<float, 2>, 16>& filterStates,
               const float* const* inputs, std::array<std::vector<float>, 2>& oversampled, int numSamples) noexcept
{
    const auto directStages = fixedDirect > 0 ? fixedDirect : runtimeDirect;
    const auto numStages = fixedTotal > 0 ? fixedTotal : runtimeTotal;
    auto states = filterStates;
    float* outs[2] = { oversampled[0].data(), oversampled[1].data() };

    for (auto i = 0; i < numSamples; ++i)
    {
        std::array<float, 2> direct {}, delayed {};

        for (auto c = 0; c < numCh; ++c)
            direct[static_cast<size_t> (c)] = delayed[static_cast<size_t> (c)] = inputs[c][i];

        runPath<numCh> (coefficients, 0, directStages, states, direct);
        runPath<numCh> (coefficients, directStages, numStages, states, delayed);

        for (auto c = 0; c < numCh; ++c)
        {
            outs[c][i << 1] = direct[static_cast<size_t> (c)];
            outs[c][(i << 1) + 1] = delayed[static_cast<size_t> (c)];
        }
    }

    filterStates = states;
}

template <int numCh, int fixedDirect, int fixedTotal>
void downSample (const float* coefficients, int runtimeDirect, int runtimeTotal, std::array<std::array<float, 2>, 16>& filterStates,
                 std::array<float, 2>& delays, const std::array<std::vector<float>, 2>& oversampled, float* const* outputs,
                 int numSamples) noexcept
{
    const auto directStages = fixedDirect > 0 ? fixedDirect : runtimeDirect;
    const auto numStages = fixedTotal > 0 ? fixedTotal : runtimeTotal;
    auto states = filterStates;
    auto delay = delays;
    const float* ins[2] = { oversampled[0].data(), oversampled[1].data() };

    for (auto i = 0; i < numSamples; ++i)
    {
        std::array<float, 2> direct {}, delayed {};

        for (auto c = 0; c < numCh; ++c)
        {
            direct[static_cast<size_t> (c)] = ins[c][i << 1];
            delayed[static_cast<size_t> (c)] = ins[c][(i << 1) + 1];
        }

        runPath<numCh> (coefficients, 0, directStages, states, direct);
        runPath<numCh> (coefficients, directStages, numStages, states, delayed);

        for (auto c = 0; c < numCh; ++c)
        {
            const auto ch = static_cast<size_t> (c);
            outputs[c][i] = (delay[ch] + direct[ch]) * 0.5f;
            delay[ch] = delayed[ch];
        }
    }

    filterStates = states;
    delays = delay;
}
} // namespace

void TwoChannelOversampler::Filter::design (float transition, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transition, stopbandDb);
    numStages = 0;

    // JUCE's order: every direct-path section, then the delayed path without its first (the
    // pure delay).
    for (auto i = 0; i < structure.directPath.size(); ++i)
        coefficients[static_cast<size_t> (numStages++)] = structure.directPath.getObjectPointer (i)->coefficients[0];

    directStages = numStages;

    for (auto i = 1; i < structure.delayedPath.size(); ++i)
        coefficients[static_cast<size_t> (numStages++)] = structure.delayedPath.getObjectPointer (i)->coefficients[0];

    jassert (numStages <= maxStages);
}

void TwoChannelOversampler::Filter::snapToZero() noexcept
{
    for (auto n = 0; n < numStages; ++n)
        for (auto& state : states[static_cast<size_t> (n)])
            juce::dsp::util::snapToZero (state);
}

TwoChannelOversampler::TwoChannelOversampler (float transitionUp, float stopbandDbUp, float transitionDown, float stopbandDbDown)
{
    upFilter.design (transitionUp, stopbandDbUp);
    downFilter.design (transitionDown, stopbandDbDown);
}

void TwoChannelOversampler::prepare (int maxBlockSize)
{
    for (auto& channel : oversampled)
        channel.assign (static_cast<size_t> (2 * std::max (1, maxBlockSize)), 0.0f);

    reset();
}

void TwoChannelOversampler::reset() noexcept
{
    upFilter.states = {};
    downFilter.states = {};
    downDelay = {};
}

void TwoChannelOversampler::processUp (const float* const* inputs, int numChannels, int numSamples) noexcept
{
    jassert (2 * numSamples <= static_cast<int> (oversampled[0].size()));
    const auto& f = upFilter;
    auto& states = upFilter.states;
    const auto* alphas = f.coefficients.data();

    // The maximum-quality stage's up-sampling filter has three sections in each path.
    if (f.directStages == 3 && f.numStages == 6)
    {
        if (numChannels == 2)
            upSample<2, 3, 6> (alphas, 3, 6, states, inputs, oversampled, numSamples);
        else if (numChannels == 1)
            upSample<1, 3, 6> (alphas, 3, 6, states, inputs, oversampled, numSamples);
    }
    else if (numChannels == 2)
    {
        upSample<2, 0, 0> (alphas, f.directStages, f.numStages, states, inputs, oversampled, numSamples);
    }
    else if (numChannels == 1)
    {
        upSample<1, 0, 0> (alphas, f.directStages, f.numStages, states, inputs, oversampled, numSamples);
    }

    upFilter.snapToZero();
}

void TwoChannelOversampler::processDown (float* const* outputs, int numChannels, int numSamples) noexcept
{
    const auto& f = downFilter;
    auto& states = downFilter.states;
    const auto* alphas = f.coefficients.data();

    // Its down-sampling filter has four direct and three delayed sections.
    if (f.directStages == 4 && f.numStages == 7)
    {
        if (numChannels == 2)
            downSample<2, 4, 7> (alphas, 4, 7, states, downDelay, oversampled, outputs, numSamples);
        else if (numChannels == 1)
            downSample<1, 4, 7> (alphas, 4, 7, states, downDelay, oversampled, outputs, numSamples);
    }
    else if (numChannels == 2)
    {
        downSample<2, 0, 0> (alphas, f.directStages, f.numStages, states, downDelay, oversampled, outputs, numSamples);
    }
    else if (numChannels == 1)
    {
        downSample<1, 0, 0> (alphas, f.directStages, f.numStages, states, downDelay, oversampled, outputs, numSamples);
    }

    downFilter.snapToZero();
}
