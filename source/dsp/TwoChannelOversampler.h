#pragma once

#include <array>

#include <juce_dsp/juce_dsp.h>

/** One 2x stage of JUCE's half-band polyphase IIR oversampler (`juce::dsp::Oversampling` with
    `filterHalfBandPolyphaseIIR`), doing the very same arithmetic on the very same coefficients,
    with its states snapped to zero after every block as JUCE's are. JUCE's stage runs each
    channel over a whole block and keeps every allpass state in memory; this one steps both
    channels a sample at a time inside the caller's own loop, with the states in registers, so
    that its filters overlap with the caller's work. */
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
        after a block. Stage counts given as template arguments (0 = as designed) let the loops
        unroll. */
    template <int numCh, int upDirect, int upTotal, int downDirect, int downTotal>
    struct Runner
    {
        static constexpr int channels = numCh;

        explicit Runner (TwoChannelOversampler& o) noexcept
            : owner (o), up (o.upFilter), down (o.downFilter), delay (o.downDelay)
        {
        }

        /** One base-rate sample of each channel in, two oversampled samples out. */
        void upSample (const std::array<float, 2>& input, std::array<float, 2>& first, std::array<float, 2>& second) noexcept
        {
            first = input;
            second = input;
            runPath<upDirect> (up, 0, up.directStages, first);
            runPath<upTotal - upDirect> (up, up.directStages, up.numStages, second);
        }

        /** Two oversampled samples of each channel in, one base-rate sample out. */
        void downSample (std::array<float, 2> first, std::array<float, 2> second, std::array<float, 2>& output) noexcept
        {
            runPath<downDirect> (down, 0, down.directStages, first);
            runPath<downTotal - downDirect> (down, down.directStages, down.numStages, second);

            for (auto c = 0; c < numCh; ++c)
            {
                const auto ch = static_cast<size_t> (c);
                output[ch] = (delay[ch] + first[ch]) * 0.5f;
                delay[ch] = second[ch];
            }
        }

        /** Hands the up-sampling filter's states back, snapped as JUCE does after a block. */
        void finishUp() noexcept
        {
            owner.upFilter.states = up.states;
            owner.upFilter.snapToZero();
        }

        /** The same for the down-sampling filter and its delay. */
        void finishDown() noexcept
        {
            owner.downFilter.states = down.states;
            owner.downDelay = delay;
            owner.downFilter.snapToZero();
        }

    private:
        template <int fixedCount>
        static void runPath (Filter& filter, int begin, int end, std::array<float, 2>& samples) noexcept
        {
            const auto count = fixedCount > 0 ? fixedCount : end - begin;

            for (auto s = 0; s < count; ++s)
            {
                const auto n = static_cast<size_t> (begin + s);
                const auto alpha = filter.coefficients[n];

                for (auto c = 0; c < numCh; ++c)
                {
                    const auto ch = static_cast<size_t> (c);
                    auto& state = filter.states[n][ch];
                    const auto output = alpha * samples[ch] + state;
                    state = samples[ch] - alpha * output;
                    samples[ch] = output;
                }
            }
        }

        TwoChannelOversampler& owner;
        Filter up, down;
        std::array<float, 2> delay;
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
            action (Runner<2, 4, 7, 3, 6> (*this));
        else if (numChannels == 1)
            action (Runner<1, 4, 7, 3, 6> (*this));
        else
            action (Runner<0, 4, 7, 3, 6> (*this));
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
