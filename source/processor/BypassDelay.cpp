#include "BypassDelay.h"

#include <algorithm>

void BypassDelay::prepare (int delaySamples) noexcept
{
    delay = std::clamp (delaySamples, 0, maxDelaySamples);
    reset();
}

void BypassDelay::reset() noexcept
{
    for (auto& history : histories)
        history.fill (0.0f);
}

void BypassDelay::remember (int channel, const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    auto& history = histories[static_cast<size_t> (channel)];

    if (numSamples >= delay)
    {
        std::copy (samples + numSamples - delay, samples + numSamples, history.begin());
        return;
    }

    // A block shorter than the delay: the oldest samples leave, the block's join at the end.
    std::copy (history.begin() + numSamples, history.begin() + delay, history.begin());
    std::copy (samples, samples + numSamples, history.begin() + (delay - numSamples));
}

void BypassDelay::process (int channel, float* samples, int numSamples) noexcept
{
    if (delay == 0 || numSamples <= 0)
        return;

    auto& history = histories[static_cast<size_t> (channel)];
    const auto held = history;
    remember (channel, samples, numSamples);

    // Back to front, so each sample moves before the one it makes room for is overwritten.
    for (auto i = numSamples - 1; i >= delay; --i)
        samples[i] = samples[i - delay];

    std::copy (held.begin(), held.begin() + std::min (delay, numSamples), samples);
}
