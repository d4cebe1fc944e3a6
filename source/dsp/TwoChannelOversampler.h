#pragma once

#include <array>
#include <vector>

#include <juce_dsp/juce_dsp.h>

/** One 2x stage of JUCE's half-band polyphase IIR oversampler (`juce::dsp::Oversampling` with
    `filterHalfBandPolyphaseIIR`), doing the very same arithmetic on the very same coefficients,
    with its states snapped to zero after every call as JUCE's are, but for both channels in one
    pass with the states held in registers. JUCE's own stage runs one channel after the other
    and keeps every allpass state in memory. */
class TwoChannelOversampler
{
public:
    static constexpr int maxChannels = 2;

    /** Designs the filters from JUCE's parameters for one stage: transition widths and
        stop-band gains (dB) of the up- and the down-sampling filter. */
    TwoChannelOversampler (float transitionUp, float stopbandDbUp, float transitionDown, float stopbandDbDown);

    /** Sizes the oversampled buffer for blocks of up to maxBlockSize base-rate samples and
        clears every state. */
    void prepare (int maxBlockSize);

    void reset() noexcept;

    /** Up-samples numSamples of each of numChannels (1 or 2) inputs into the oversampled
        buffer (2 * numSamples per channel). */
    void processUp (const float* const* inputs, int numChannels, int numSamples) noexcept;

    /** Down-samples the oversampled buffer back into numSamples of each output. */
    void processDown (float* const* outputs, int numChannels, int numSamples) noexcept;

    float* getOversampled (int channel) noexcept { return oversampled[static_cast<size_t> (channel)].data(); }

private:
    static constexpr int maxStages = 16;

    struct Filter
    {
        std::array<float, maxStages> coefficients {};
        int directStages = 0;
        int numStages = 0;
        // Per stage, both channels: states[stage][channel].
        std::array<std::array<float, maxChannels>, maxStages> states {};

        void design (float transition, float stopbandDb);
        void snapToZero() noexcept;
    };

    Filter upFilter, downFilter;
    std::array<float, maxChannels> downDelay {};
    std::array<std::vector<float>, maxChannels> oversampled;
};
