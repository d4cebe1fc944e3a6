#include "DeEsser.h"

#include "FastExp.h"
#include "FastLog.h"

#include <algorithm>

namespace
{
constexpr float sqrt2 = 1.4142135f;

// Below -60 dB RMS the logarithm of the energy ratio means nothing, so nothing is cut.
constexpr float fullEnergyFloor = 1.0e-6f;

float timeConstantCoefficient (double sampleRate, double seconds)
{
    return static_cast<float> (std::exp (-1.0 / (sampleRate * seconds)));
}

// Square roots of positive values, four at a time where there is SSE (the same correctly
// rounded result as std::sqrt).
void squareRoots (const float* values, float* roots, int count) noexcept
{
    auto i = 0;

   #if SELVANE_DOUBLE_BATCH_SSE2
    for (; i + 4 <= count; i += 4)
        _mm_storeu_ps (roots + i, _mm_sqrt_ps (_mm_loadu_ps (values + i)));
   #endif

    for (; i < count; ++i)
        roots[i] = std::sqrt (values[i]);
}

float follow (float state, float input, float risingCoeff, float fallingCoeff) noexcept
{
    const auto coeff = input > state ? risingCoeff : fallingCoeff;
    return (state - input) * coeff + input;
}
} // namespace

ShelfState::Coefficients ShelfState::coefficientsFor (float g, float sqrtAmplitude) noexcept
{
    const auto bigG = g * sqrtAmplitude;
    const auto a1 = 1.0f / ((bigG + sqrt2) * bigG + 1.0f);
    const auto a2 = a1 * bigG;
    return { a1, a2, a2 * bigG };
}

float ShelfState::process (float x, float amplitude, const Coefficients& k) noexcept
{
    const auto d = x - s2;
    const auto bp = k.a1 * s1 + k.a2 * d;
    const auto lp = s2 + k.a2 * s1 + k.a3 * d;
    s1 = 2.0f * bp - s1;
    s2 = 2.0f * lp - s2;

    const auto squared = amplitude * amplitude;
    return squared * x + sqrt2 * amplitude * (1.0f - amplitude) * bp + (1.0f - squared) * lp;
}

void DeEsser::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    for (auto& filter : channelFilters)
        filter.reset();

    detector.reset();
    bandEnvelope = fullEnvelope = 1.0e-9f;
    reductionDb = 0.0f;

    onSmoother.reset (sampleRate, 0.05);

    envAttackCoeff = timeConstantCoefficient (sampleRate, 0.0005);
    envReleaseCoeff = timeConstantCoefficient (sampleRate, 0.04);
    gainAttackCoeff = timeConstantCoefficient (sampleRate, 0.001);
    gainReleaseCoeff = timeConstantCoefficient (sampleRate, 0.06);
}

void DeEsser::setFrequency (float frequencyHz) noexcept
{
    // Above 0.45 of the rate the tangent heads for its pole and the shelf would turn unstable.
    const auto cutoff = juce::jmin (0.45 * sampleRate, static_cast<double> (frequencyHz));

    detector.k = sqrt2;
    detector.setCutoff (cutoff, sampleRate);

    for (auto& filter : channelFilters)
        filter.g = detector.g;
}

void DeEsser::setAmount (float amountPercent) noexcept
{
    const auto amount = amountPercent * 0.01f;
    thresholdDb = -4.0f - 14.0f * amount;
    depthDb = 12.0f * amount + 4.0f;
}

void DeEsser::setEnabled (bool shouldBeOn) noexcept
{
    onSmoother.setTargetValue (shouldBeOn ? 1.0f : 0.0f);
}

void DeEsser::process (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto channels = juce::jmin (numChannels, buffer.getNumChannels(), 2);

    // With no channel there is no mono sum; dividing by zero would poison the detector for good.
    if (channels < 1)
        return;

    if (channels == 2)
        run<2> (buffer.getArrayOfWritePointers(), buffer.getNumSamples());
    else
        run<1> (buffer.getArrayOfWritePointers(), buffer.getNumSamples());
}

// The state lives in locals for the loops (as members, every write to the audio would force it
// back to memory). The work goes in pieces and steps: the detector's filter and envelopes, the
// logarithms of their ratio (four at a time), the smoothed reduction, then the shelf's gain and
// coefficients, which no later sample depends on, then the shelf itself, both channels on
// shared coefficients when their frequencies agree. Each step's chain of dependent operations
// is short, so the processor can overlap many samples.
template <int numCh>
void DeEsser::run (float* const* samples, int numSamples) noexcept
{
    std::array<ShelfState, 2> filters { channelFilters[0], channelFilters[1] };
    auto band = detector;
    auto bandEnergy = bandEnvelope;
    auto fullEnergy = fullEnvelope;
    auto reduction = reductionDb;
    const auto envAttack = envAttackCoeff, envRelease = envReleaseCoeff;
    const auto gainAttack = gainAttackCoeff, gainRelease = gainReleaseCoeff;
    const auto threshold = thresholdDb, depth = depthDb;
    const auto onRamps = onSmoother.isSmoothing();
    const auto steadyOn = onSmoother.getTargetValue();
    const auto sharedShelf = numCh == 1 || juce::exactlyEqual (filters[0].g, filters[1].g);

    // Below this band-to-full energy ratio the excess lies more than 0.01 dB under 0, so the
    // target is 0 whatever log10 returns: 0.01 dB is far wider than its rounding.
    const auto belowThresholdRatio = static_cast<float> (std::pow (10.0, (static_cast<double> (threshold) - 0.01) / 10.0));

    for (auto start = 0; start < numSamples; start += pieceLength)
    {
        const auto length = std::min (pieceLength, numSamples - start);

        // The detector's filter and envelopes, and the energy ratio wherever it can matter.
        for (auto k = 0; k < length; ++k)
        {
            const auto i = start + k;
            auto sum = 0.0f;

            for (auto c = 0; c < numCh; ++c)
                sum += samples[c][i];

            const auto mono = sum / static_cast<float> (numCh);
            const auto hp = band.step (mono).highPass;

            bandEnergy = follow (bandEnergy, hp * hp, envAttack, envRelease);
            fullEnergy = follow (fullEnergy, mono * mono, envAttack, envRelease);

            // 0 stands for a ratio below the threshold whatever it is.
            ratios[(size_t) k] = fullEnergy > fullEnergyFloor ? bandEnergy / fullEnergy : 0.0f;
        }

        // The logarithms for the whole piece, four at a time; only those of ratios at or above
        // belowThresholdRatio are used.
        std::copy_n (ratios.begin(), length, levels.begin());
        fastlog::log10InPlace (levels.data(), length);

        for (auto k = 0; k < length; ++k)
        {
            auto target = 0.0f;

            if (ratios[(size_t) k] >= belowThresholdRatio)
            {
                const auto excess = 10.0f * levels[(size_t) k] - threshold;

                if (excess > 0.0f)
                    target = -juce::jmin (2.0f * excess, depth);
            }

            // Deepening is the "attack" here: the reduction falls towards a lower target.
            const auto coeff = reduction > target ? gainAttack : gainRelease;
            reduction = (reduction - target) * coeff + target;
            amplitudes[(size_t) k] = reduction * (onRamps ? onSmoother.getNextValue() : steadyOn);
        }

        // The shelf's gain, its square root and its coefficients for the whole piece: no
        // sample depends on another here, so four go at a time.
        for (auto k = 0; k < length; ++k)
            amplitudes[(size_t) k] /= 40.0f;

        fastexp::pow10InPlace (amplitudes.data(), length);
        squareRoots (amplitudes.data(), sqrtAmplitudes.data(), length);

        if (sharedShelf)
        {
            const auto g = filters[0].g;

            for (auto k = 0; k < length; ++k)
            {
                const auto coefficients = ShelfState::coefficientsFor (g, sqrtAmplitudes[(size_t) k]);
                shelfA1[(size_t) k] = coefficients.a1;
                shelfA2[(size_t) k] = coefficients.a2;
                shelfA3[(size_t) k] = coefficients.a3;
            }
        }

        for (auto k = 0; k < length; ++k)
        {
            const auto i = start + k;

            for (auto c = 0; c < numCh; ++c)
            {
                const auto coefficients = sharedShelf ? ShelfState::Coefficients { shelfA1[(size_t) k], shelfA2[(size_t) k], shelfA3[(size_t) k] }
                                                      : ShelfState::coefficientsFor (filters[(size_t) c].g, sqrtAmplitudes[(size_t) k]);
                samples[c][i] = filters[(size_t) c].process (samples[c][i], amplitudes[(size_t) k], coefficients);
            }
        }
    }

    channelFilters[0] = filters[0];
    channelFilters[1] = filters[1];
    detector = band;
    bandEnvelope = bandEnergy;
    fullEnvelope = fullEnergy;
    reductionDb = reduction;
}
