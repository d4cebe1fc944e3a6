#include "TwoChannelOversampler.h"

void TwoChannelOversampler::Filter::design (float transition, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transition, stopbandDb);
    numStages = 0;

    // JUCE's order: every direct-path section, then the delayed path without its first (the
    // pure delay).
    for (auto i = 0; i < structure.directPath.size() && numStages < maxStages; ++i)
        coefficients[static_cast<size_t> (numStages++)] = structure.directPath.getObjectPointer (i)->coefficients[0];

    directStages = numStages;

    for (auto i = 1; i < structure.delayedPath.size() && numStages < maxStages; ++i)
        coefficients[static_cast<size_t> (numStages++)] = structure.delayedPath.getObjectPointer (i)->coefficients[0];

    jassert (numStages == structure.directPath.size() + structure.delayedPath.size() - 1);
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

void TwoChannelOversampler::reset() noexcept
{
    upFilter.states = {};
    downFilter.states = {};
    downDelay = {};
}

void TwoChannelOversampler::prepare (int maxBlockSize)
{
    for (auto& channel : oversampled)
        channel.assign (static_cast<size_t> (2 * std::max (1, maxBlockSize)), 0.0f);

    reset();
}

void TwoChannelOversampler::processUp (const float* const* inputs, int numChannels, int numSamples) noexcept
{
    jassert (2 * numSamples <= static_cast<int> (oversampled[0].size()));
    float* outs[2] = { oversampled[0].data(), oversampled[1].data() };

    withRunner (numChannels, [&] (auto run)
    {
        constexpr auto numCh = decltype (run)::channels;

        for (auto i = 0; i < numSamples; ++i)
        {
            std::array<float, 2> input {}, first {}, second {};

            for (auto c = 0; c < numCh; ++c)
                input[static_cast<size_t> (c)] = inputs[c][i];

            run.upSample (input, first, second);

            for (auto c = 0; c < numCh; ++c)
            {
                outs[c][i << 1] = first[static_cast<size_t> (c)];
                outs[c][(i << 1) + 1] = second[static_cast<size_t> (c)];
            }
        }

        run.finishUp();
    });
}

void TwoChannelOversampler::processDown (float* const* outputs, int numChannels, int numSamples) noexcept
{
    const float* ins[2] = { oversampled[0].data(), oversampled[1].data() };

    withRunner (numChannels, [&] (auto run)
    {
        constexpr auto numCh = decltype (run)::channels;

        for (auto i = 0; i < numSamples; ++i)
        {
            std::array<float, 2> first {}, second {}, output {};

            for (auto c = 0; c < numCh; ++c)
            {
                first[static_cast<size_t> (c)] = ins[c][i << 1];
                second[static_cast<size_t> (c)] = ins[c][(i << 1) + 1];
            }

            run.downSample (first, second, output);

            for (auto c = 0; c < numCh; ++c)
                outputs[c][i] = output[static_cast<size_t> (c)];
        }

        run.finishDown();
    });
}
