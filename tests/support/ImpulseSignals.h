#pragma once

#include <cmath>
#include <vector>

#include <juce_core/juce_core.h>

namespace testing_helpers
{
/** Index of the largest absolute sample. */
inline size_t peakPosition (const std::vector<float>& samples)
{
    size_t best = 0;

    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs (samples[i]) > std::abs (samples[best]))
            best = i;

    return best;
}

/** Where the energy of a signal lies on average, in samples. */
inline double energyCentroid (const std::vector<float>& samples)
{
    double weighted = 0.0, total = 0.0;

    for (size_t i = 0; i < samples.size(); ++i)
    {
        const auto energy = static_cast<double> (samples[i]) * samples[i];
        weighted += energy * static_cast<double> (i);
        total += energy;
    }

    return weighted / total;
}

/** The first difference of a Hann-windowed sinc with its cutoff at a fifth of the rate, centred
    on `centre`: a click with no DC whose energy lies below 0.2 fs. */
inline std::vector<float> bandLimitedClick (size_t length, int centre)
{
    constexpr int halfLength = 40;
    constexpr double cutoff = 0.2;
    const auto pi = juce::MathConstants<double>::pi;
    std::vector<double> pulse (length, 0.0);

    for (auto k = -halfLength; k <= halfLength; ++k)
    {
        const auto sinc = k == 0 ? 2.0 * cutoff : std::sin (2.0 * pi * cutoff * k) / (pi * k);
        const auto window = 0.5 + 0.5 * std::cos (pi * k / (halfLength + 1));
        pulse[static_cast<size_t> (centre + k)] = 0.25 * sinc * window / (2.0 * cutoff);
    }

    std::vector<float> click (length, 0.0f);

    for (size_t i = 1; i < length; ++i)
        click[i] = static_cast<float> (pulse[i] - pulse[i - 1]);

    return click;
}
} // namespace testing_helpers
