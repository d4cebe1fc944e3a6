#include "DeEsser.h"

namespace
{
constexpr float sqrt2 = 1.4142135f;

// Below -60 dB RMS the logarithm of the energy ratio means nothing, so nothing is cut.
constexpr float fullEnergyFloor = 1.0e-6f;

float timeConstantCoefficient (double sampleRate, double seconds)
{
    return static_cast<float> (std::exp (-1.0 / (sampleRate * seconds)));
}

float follow (float state, float input, float risingCoeff, float fallingCoeff) noexcept
{
    const auto coeff = input > state ? risingCoeff : fallingCoeff;
    return (state - input) * coeff + input;
}
} // namespace

float ShelfState::process (float x, float amplitude, float sqrtAmplitude) noexcept
{
    const auto bigG = g * sqrtAmplitude;
    const auto a1 = 1.0f / ((bigG + sqrt2) * bigG + 1.0f);
    const auto a2 = a1 * bigG;
    const auto a3 = a2 * bigG;

    const auto d = x - s2;
    const auto bp = a1 * s1 + a2 * d;
    const auto lp = s2 + a2 * s1 + a3 * d;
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

    float* samples[2] = { buffer.getWritePointer (0), buffer.getWritePointer (channels - 1) };
    const auto numSamples = buffer.getNumSamples();

    for (auto i = 0; i < numSamples; ++i)
    {
        auto sum = 0.0f;

        for (auto c = 0; c < channels; ++c)
            sum += samples[c][i];

        const auto mono = sum / static_cast<float> (channels);
        const auto hp = detector.step (mono).highPass;

        bandEnvelope = follow (bandEnvelope, hp * hp, envAttackCoeff, envReleaseCoeff);
        fullEnvelope = follow (fullEnvelope, mono * mono, envAttackCoeff, envReleaseCoeff);

        auto target = 0.0f;

        if (fullEnvelope > fullEnergyFloor)
        {
            const auto excess = 10.0f * std::log10 (bandEnvelope / fullEnvelope) - thresholdDb;

            if (excess > 0.0f)
                target = -juce::jmin (2.0f * excess, depthDb);
        }

        // Deepening is the "attack" here: reductionDb falls towards a lower target.
        const auto coeff = reductionDb > target ? gainAttackCoeff : gainReleaseCoeff;
        reductionDb = (reductionDb - target) * coeff + target;

        const auto amountDb = reductionDb * onSmoother.getNextValue();
        const auto amplitude = std::pow (10.0f, amountDb / 40.0f);
        const auto sqrtAmplitude = std::sqrt (amplitude);

        for (auto c = 0; c < channels; ++c)
            samples[c][i] = channelFilters[c].process (samples[c][i], amplitude, sqrtAmplitude);
    }
}
