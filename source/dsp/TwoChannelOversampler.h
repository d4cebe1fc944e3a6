#pragma once

#include <algorithm>
#include <array>
#include <bit>

#include <juce_dsp/juce_dsp.h>

#include "FloatLanes.h"

/** One 2x stage of JUCE's half-band polyphase IIR oversampler (`juce::dsp::Oversampling` with
    `filterHalfBandPolyphaseIIR`), doing the very same arithmetic on the very same coefficients,
    with its states snapped to zero after every block as JUCE's are. JUCE's stage runs each
    channel over a whole block and keeps every allpass state in memory; this one steps both
    channels and both polyphase paths at once, a sample at a time inside the caller's own loop,
    so that its filters overlap with the caller's work. */
class TwoChannelOversampler
{
public:
    static constexpr int maxStages = 8;
    using States = std::array<std::array<float, 2>, maxStages>;

    /** The sections of one filter: its coefficients, JUCE's split into the direct path and
        the delayed path (without its pure delay), and both channels' states. */
    struct Filter
    {
        std::array<float, maxStages> coefficients {};
        int directStages = 0;
        int numStages = 0;
        States states {};

        void design (float transition, float stopbandDb);
        void snapToZero() noexcept;
    };

    /** Designs the filters from JUCE's parameters for one stage: transition widths and
        stop-band gains (dB) of the up- and the down-sampling filter. */
    TwoChannelOversampler (float transitionUp, float stopbandDbUp, float transitionDown, float stopbandDbDown);

    void reset() noexcept;

    /** Calls action with the runner that fits the channel count and the design, for a caller
        that steps it inside its own loop. */
    template <typename Action>
    void withRunner (int numChannels, Action&& action) noexcept;

    /** What a block's loop works on: copies of the coefficients and states, stepped per sample
        and handed back by `finishUp` and `finishDown`, which also snap the states as JUCE does
        after a block. The two paths of a filter are independent, so they run side by side in
        one FloatLanes: channels 0 and 1 of the direct path in lanes 0 and 1, of the delayed
        path in lanes 2 and 3. Stage counts given as template arguments (0 = as designed) let
        the loops unroll. */
    template <int numCh, int upDirect, int upDelayed, int downDirect, int downDelayed>
    struct Runner
    {
        static constexpr int channels = numCh;

        explicit Runner (TwoChannelOversampler& o) noexcept
            : owner (o), up (o.upFilter), down (o.downFilter), delay (FloatLanes::pair (o.downDelay[0], o.downDelay[1]))
        {
        }

        /** One base-rate sample of each channel in (lanes 0 and 1), two oversampled samples out
            (lanes 0 and 1 of each). */
        void upSample (FloatLanes input, FloatLanes& first, FloatLanes& second) noexcept
        {
            const auto both = up.template run<upDirect, upDelayed> (FloatLanes::lowHalves (input, input));
            first = both;
            second = both.highHalf();
        }

        /** Two oversampled samples of each channel in (lanes 0 and 1), one base-rate sample out. */
        FloatLanes downSample (FloatLanes first, FloatLanes second) noexcept
        {
            const auto both = down.template run<downDirect, downDelayed> (FloatLanes::lowHalves (first, second));
            const auto output = (delay + both) * FloatLanes::broadcast (0.5f);
            delay = both.highHalf();
            return output;
        }

        /** Hands the up-sampling filter's states back, snapped as JUCE does after a block. */
        void finishUp() noexcept
        {
            up.store (owner.upFilter);
            owner.upFilter.snapToZero();
        }

        /** The same for the down-sampling filter and its delay. */
        void finishDown() noexcept
        {
            down.store (owner.downFilter);
            const auto last = delay.toArray();

            for (auto c = 0; c < numCh; ++c)
                owner.downDelay[static_cast<size_t> (c)] = last[static_cast<size_t> (c)];

            owner.downFilter.snapToZero();
        }

    private:
        // Section j of both paths in one: the direct path's in lanes 0 and 1, the delayed path's
        // in lanes 2 and 3. Where one path has no section j, its lanes pass through unchanged.
        struct PackedFilter
        {
            explicit PackedFilter (const Filter& filter) noexcept
                : direct (filter.directStages), delayed (filter.numStages - filter.directStages)
            {
                for (auto j = 0; j < std::max (direct, delayed); ++j)
                {
                    const auto d = static_cast<size_t> (j);
                    const auto e = static_cast<size_t> (direct + j);
                    const auto hasDirect = j < direct;
                    const auto hasDelayed = j < delayed;
                    coefficients[d] = FloatLanes::of (hasDirect ? filter.coefficients[d] : 0.0f, hasDirect ? filter.coefficients[d] : 0.0f,
                                                      hasDelayed ? filter.coefficients[e] : 0.0f, hasDelayed ? filter.coefficients[e] : 0.0f);
                    states[d] = FloatLanes::of (hasDirect ? filter.states[d][0] : 0.0f, hasDirect ? filter.states[d][1] : 0.0f,
                                                hasDelayed ? filter.states[e][0] : 0.0f, hasDelayed ? filter.states[e][1] : 0.0f);
                    const auto directMask = hasDirect ? 0xffffffffu : 0u;
                    const auto delayedMask = hasDelayed ? 0xffffffffu : 0u;
                    masks[d] = FloatLanes::of (std::bit_cast<float> (directMask), std::bit_cast<float> (directMask),
                                               std::bit_cast<float> (delayedMask), std::bit_cast<float> (delayedMask));
                }
            }

            template <int fixedDirect, int fixedDelayed>
            FloatLanes run (FloatLanes samples) noexcept
            {
                const auto numDirect = fixedDirect > 0 ? fixedDirect : direct;
                const auto numDelayed = fixedDelayed > 0 ? fixedDelayed : delayed;
                const auto shared = std::min (numDirect, numDelayed);
                const auto total = std::max (numDirect, numDelayed);

                for (auto j = 0; j < total; ++j)
                {
                    const auto n = static_cast<size_t> (j);
                    const auto alpha = coefficients[n];
                    const auto output = alpha * samples + states[n];
                    states[n] = samples - alpha * output;
                    samples = j < shared ? output : select (masks[n], output, samples);
                }

                return samples;
            }

            void store (Filter& filter) const noexcept
            {
                for (auto j = 0; j < std::max (direct, delayed); ++j)
                {
                    const auto lanes = states[static_cast<size_t> (j)].toArray();

                    for (auto c = 0; c < numCh; ++c)
                    {
                        const auto ch = static_cast<size_t> (c);

                        if (j < direct)
                            filter.states[static_cast<size_t> (j)][ch] = lanes[ch];

                        if (j < delayed)
                            filter.states[static_cast<size_t> (direct + j)][ch] = lanes[2 + ch];
                    }
                }
            }

            int direct = 0, delayed = 0;
            std::array<FloatLanes, maxStages> coefficients {}, states {}, masks {};
        };

        TwoChannelOversampler& owner;
        PackedFilter up, down;
        FloatLanes delay;
    };

    /** True when the filters have the sections of the maximum-quality stage (four and three
        up, three and three down), whose runners can unroll. */
    bool hasMaximumQualitySections() const noexcept
    {
        return upFilter.directStages == 4 && upFilter.numStages == 7 && downFilter.directStages == 3 && downFilter.numStages == 6;
    }

private:

    Filter upFilter, downFilter;
    std::array<float, 2> downDelay {};
};

template <typename Action>
inline void TwoChannelOversampler::withRunner (int numChannels, Action&& action) noexcept
{
    // The maximum-quality stage's sections unroll; any other design runs as designed. With no
    // channel the states are only snapped, as JUCE does after an empty block.
    if (hasMaximumQualitySections())
    {
        if (numChannels == 2)
            action (Runner<2, 4, 3, 3, 3> (*this));
        else if (numChannels == 1)
            action (Runner<1, 4, 3, 3, 3> (*this));
        else
            action (Runner<0, 4, 3, 3, 3> (*this));
    }
    else if (numChannels == 2)
    {
        action (Runner<2, 0, 0, 0, 0> (*this));
    }
    else if (numChannels == 1)
    {
        action (Runner<1, 0, 0, 0, 0> (*this));
    }
    else
    {
        action (Runner<0, 0, 0, 0, 0> (*this));
    }
}
