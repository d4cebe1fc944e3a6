#pragma once

#include <array>

/** Delays the bypassed signal by the latency the processor reports, so that a host's latency
    compensation keeps a bypassed track in time with the others.

    Its memory holds the last input samples of each channel whether or not the processor is
    bypassed (`remember` while processing, `process` while bypassed), so that switching bypass on
    continues exactly where the input left off. */
class BypassDelay
{
public:
    /** Enough for the compressor's rounded oversampling latency at any rate. */
    static constexpr int maxDelaySamples = 8;
    static constexpr int maxChannels = 2;

    /** Sets the delay (clamped to 0 ... maxDelaySamples) and clears the memory. */
    void prepare (int delaySamples) noexcept;

    /** Clears the memory, as if silence had been playing. */
    void reset() noexcept;

    /** Delays one channel (0 or 1) of a block in place. */
    void process (int channel, float* samples, int numSamples) noexcept;

    /** Takes in one channel of a block that the processor runs through its stages, so that a
        switch to bypass carries on from it. */
    void remember (int channel, const float* samples, int numSamples) noexcept;

private:
    using History = std::array<float, maxDelaySamples>;

    // The last `delay` input samples of each channel, oldest first.
    std::array<History, maxChannels> histories {};
    int delay = 0;
};
