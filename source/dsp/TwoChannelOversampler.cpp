/*
 * Designs and clears the two filters of one oversampling stage. The constructor has JUCE design
 * each half-band polyphase allpass filter and copies its section coefficients into one flat list.
 * reset zeroes every allpass state and the down-sampler's delay.
 */
#include "TwoChannelOversampler.h"

void TwoChannelOversampler::Filter::design (float transition, float stopbandDb)
{
    const auto structure = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transition, stopbandDb);
    // Restarting the count lets design run again on the same Filter without appending to the old
    // sections.
    numStages = 0;

    // JUCE's order: every direct-path section, then the delayed path without its first (the
    // pure delay).
    for (auto i = 0; i < structure.directPath.size() && numStages < maxStages; ++i)
        coefficients[static_cast<size_t> (numStages++)] = structure.directPath.getObjectPointer (i)->coefficients[0];

    // Stages before directStages are the direct path; the rest, in order, are the delayed path's
    // second and later sections.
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
