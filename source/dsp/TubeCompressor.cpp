#include "TubeCompressor.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int maxChannels = 2;
constexpr double detectorCutoffHz = 110.0;
constexpr double lowBandCutoffHz = 90.0;
constexpr double outputCutoffHz = 26000.0;
constexpr double outputDamping = 1.0 / 0.9;
constexpr double nyquistGuard = 0.45;
constexpr double outputNyquistGuard = 0.4;
constexpr double rampSeconds = 0.05;
constexpr double crossfadeSeconds = 0.03;
constexpr double releaseMemorySeconds = 0.5;
constexpr float dcTwoPiTimesCutoff = 62.831856f; // 2 pi * 10 Hz
constexpr float levelFloorDb = -120.0f;
constexpr float kneeWidthDb = 8.0f;
constexpr float lowBandDrive = 0.6f;
constexpr float curveLastPosition = 8191.999f;

float decibelsToFactor (float decibels, double scale)
{
    return decibels > -100.0f ? static_cast<float> (scale * std::pow (10.0, static_cast<double> (decibels) / 20.0)) : 0.0f;
}
} // namespace

TubeCompressor::TubeCompressor()
    : oversampler (maxChannels, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
{
}

float TubeCompressor::getLatencyInSamples() const noexcept
{
    return oversampler.getLatencyInSamples();
}

void TubeCompressor::prepare (double newSampleRate, int maximumBlockSize, const CompressorSettings& settings)
{
    const auto fs = newSampleRate;
    const auto oversampledRate = 2.0 * fs;
    const auto blockSize = std::max (1, maximumBlockSize);

    sampleRate = fs;
    gainDb = 0.0f;
    releaseMemory = 0.0f;
    dcLastInput = { 0.0f, 0.0f };
    dcLastOutput = { 0.0f, 0.0f };

    dcCoeff = 1.0f - dcTwoPiTimesCutoff / static_cast<float> (fs);
    releaseMemoryCoeff = static_cast<float> (std::exp (-1.0 / (fs * releaseMemorySeconds)));

    for (auto& filter : detectorFilters)
    {
        filter = SvfState {};
        filter.setCutoff (std::min (nyquistGuard * fs, detectorCutoffHz), fs);
    }

    for (auto& filter : lowBandFilters)
    {
        filter.reset();
        filter.setCutoff (std::min (nyquistGuard * oversampledRate, lowBandCutoffHz), oversampledRate);
    }

    for (auto& filter : outputFilters)
    {
        filter = SvfState {};
        filter.k = static_cast<float> (outputDamping);
        filter.setCutoff (std::min (nyquistGuard * oversampledRate, std::min (outputNyquistGuard * oversampledRate, outputCutoffHz)),
                          oversampledRate);
    }

    for (auto& filter : millerFilters)
        filter.reset();

    oversampler.reset();
    oversampler.initProcessing (static_cast<size_t> (blockSize));

    workBuffer.setSize (maxChannels, blockSize);

    driveSmoother.reset (static_cast<int> (std::floor (oversampledRate * rampSeconds)));
    makeupSmoother.reset (static_cast<int> (std::floor (fs * rampSeconds)));
    onSmoother.reset (static_cast<int> (std::floor (fs * rampSeconds)));

    currentTubeIndex = -1;
    previousTable = nullptr;
    crossfade = 1.0f;
    crossfadeStep = 1.0f / static_cast<float> (oversampledRate * crossfadeSeconds);

    // The dry side of the mix waits as long as the oversampled side is reported to take.
    dryDelaySamples = std::clamp (juce::roundToInt (getLatencyInSamples()), 0, maxDryDelaySamples);

    for (auto& line : dryDelayLines)
        line.fill (0.0f);

    dryDelayPositions = { 0, 0 };

    setParameters (settings);

    driveSmoother.setCurrentAndTargetValue (driveSmoother.getTargetValue());
    makeupSmoother.setCurrentAndTargetValue (makeupSmoother.getTargetValue());
    onSmoother.setCurrentAndTargetValue (onSmoother.getTargetValue());
    previousTable = nullptr;
    crossfade = 1.0f;
}

void TubeCompressor::setParameters (const CompressorSettings& settings)
{
    const auto fs = static_cast<float> (sampleRate);

    thresholdDb = settings.thresholdDb;
    ratio = std::max (settings.ratio, 1.0f);
    attackCoeff = std::exp (-1.0f / (std::max (settings.attackMs, 0.01f) * 0.001f * fs));
    releaseMs = std::max (settings.releaseMs, 1.0f);

    driveSmoother.setTargetValue (decibelsToFactor (settings.driveDb, 0.5));
    makeupSmoother.setTargetValue (decibelsToFactor (settings.makeupDb, 1.0));
    onSmoother.setTargetValue (settings.enabled ? 1.0f : 0.0f);

    if (settings.tubeIndex != currentTubeIndex)
    {
        const auto& tables = getTubeTables();
        const auto index = std::clamp (settings.tubeIndex, 0, static_cast<int> (tables.size()) - 1);

        previousTable = currentTable;
        currentTable = &tables[static_cast<size_t> (index)];
        currentTubeIndex = settings.tubeIndex;
        crossfade = previousTable != nullptr ? 0.0f : 1.0f;

        const auto oversampledRate = 2.0 * sampleRate;

        for (auto& filter : millerFilters)
            filter.setCutoff (std::min (nyquistGuard * oversampledRate, currentTable->cutoffHz), oversampledRate);
    }
}

float TubeCompressor::computeGainTarget (float levelDb, float threshold, float compressionRatio) noexcept
{
    const auto over = levelDb - threshold;
    const auto slope = 1.0f / compressionRatio - 1.0f;
    const auto halfKnee = kneeWidthDb * 0.5f;

    if (2.0f * over < -kneeWidthDb)
        return 0.0f;

    if (2.0f * std::abs (over) <= kneeWidthDb)
        return (over + halfKnee) * slope * (over + halfKnee) * 0.0625f;

    return slope * over;
}

float TubeCompressor::lookUp (const TubeTable& table, float gridDrive) noexcept
{
    if (! std::isfinite (gridDrive))
        return 0.0f;

    const auto pos = std::clamp ((gridDrive + 80.0f) * 8192.0f / 160.0f, 0.0f, curveLastPosition);
    const auto i0 = static_cast<int> (pos);
    const auto* curve = table.curve.data();
    return curve[i0] + (pos - static_cast<float> (i0)) * (curve[i0 + 1] - curve[i0]);
}

float TubeCompressor::delayDry (int channel, float input) noexcept
{
    if (dryDelaySamples <= 0)
        return input;

    auto& line = dryDelayLines[static_cast<size_t> (channel)];
    auto& position = dryDelayPositions[static_cast<size_t> (channel)];
    const auto delayed = line[static_cast<size_t> (position)];
    line[static_cast<size_t> (position)] = input;
    position = position + 1 < dryDelaySamples ? position + 1 : 0;
    return delayed;
}

void TubeCompressor::process (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto capacity = workBuffer.getNumSamples();

    if (currentTable == nullptr || capacity <= 0)
        return;

    const auto numCh = std::clamp (std::min (numChannels, buffer.getNumChannels()), 0, maxChannels);
    const auto onTarget = onSmoother.getTargetValue();
    const auto fs = static_cast<float> (sampleRate);
    const auto totalSamples = buffer.getNumSamples();

    // The caller keeps within the prepared size; should it not, the block still goes in pieces.
    jassert (totalSamples <= capacity);

    for (auto start = 0; start < totalSamples; start += capacity)
    {
        const auto numSamples = std::min (totalSamples - start, capacity);
        std::array<float*, maxChannels> io {};
        std::array<float*, maxChannels> work {};

        for (auto c = 0; c < numCh; ++c)
        {
            io[static_cast<size_t> (c)] = buffer.getWritePointer (c, start);
            work[static_cast<size_t> (c)] = workBuffer.getWritePointer (c);
        }

        // Pass A: side chain, gain computer, gain applied to the working copy.
        for (auto i = 0; i < numSamples; ++i)
        {
            auto peak = 0.0f;

            for (auto c = 0; c < numCh; ++c)
            {
                const auto hp = detectorFilters[static_cast<size_t> (c)].step (io[static_cast<size_t> (c)][i]).highPass;
                peak = std::max (peak, std::abs (hp));
            }

            const auto level = peak > 0.0f ? std::max (20.0f * std::log10 (peak), levelFloorDb) : levelFloorDb;
            const auto target = computeGainTarget (level, thresholdDb, ratio);

            const auto depth = std::clamp (-gainDb / 10.0f, 0.0f, 1.0f);
            releaseMemory = (releaseMemory - depth) * releaseMemoryCoeff + depth;

            const auto coefficient = gainDb > target
                                         ? attackCoeff
                                         : std::exp (-1.0f / (std::max ((3.0f * releaseMemory + 1.0f) * releaseMs, 0.01f) * 0.001f * fs));

            gainDb = (gainDb - target) * coefficient + target;
            const auto gain = std::pow (10.0f, gainDb * 0.05f);

            for (auto c = 0; c < numCh; ++c)
                work[static_cast<size_t> (c)][i] = io[static_cast<size_t> (c)][i] * gain;

            blockMinGainDb = std::min (onTarget * gainDb, blockMinGainDb);
        }

        // Pass B: the tube stage at twice the rate.
        auto workBlock = juce::dsp::AudioBlock<float> (workBuffer)
                             .getSubsetChannelBlock (0, static_cast<size_t> (numCh))
                             .getSubBlock (0, static_cast<size_t> (numSamples));

        auto upBlock = oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (workBlock));
        const auto numUp = static_cast<int> (upBlock.getNumSamples());
        const auto numUpChannels = std::min (static_cast<int> (upBlock.getNumChannels()), numCh);
        const auto scale = currentTable->outputScale;
        const auto refBias = static_cast<float> (-currentTable->bias);

        std::array<float*, maxChannels> up {};

        for (auto c = 0; c < numUpChannels; ++c)
            up[static_cast<size_t> (c)] = upBlock.getChannelPointer (static_cast<size_t> (c));

        for (auto j = 0; j < numUp; ++j)
        {
            const auto d = driveSmoother.getNextValue() * scale;
            const auto fading = previousTable != nullptr && crossfade < 1.0f;

            for (auto c = 0; c < numUpChannels; ++c)
            {
                const auto ch = static_cast<size_t> (c);
                auto& sample = up[ch][j];

                const auto m = millerFilters[ch].step (sample);
                const auto v = m * d;

                auto out = lookUp (*currentTable, v);

                if (fading)
                {
                    const auto prev = lookUp (*previousTable, v);
                    out = prev + (out - prev) * crossfade;
                }

                // A drive factor of 0 (a drive of -100 dB or less) gives silence, not 0 / 0.
                const auto y = d > 0.0f ? out / d : 0.0f;
                const auto lf = lowBandFilters[ch].step (y);
                const auto y2 = y + std::tanh (lowBandDrive * lf) / lowBandDrive - lf;

                sample = outputFilters[ch].step (y2).lowPass;
                blockMaxTubeLevel = std::max (std::abs (v) / refBias * onTarget, blockMaxTubeLevel);
            }

            if (crossfade < 1.0f)
                crossfade = std::min (1.0f, crossfade + crossfadeStep);
        }

        oversampler.processSamplesDown (workBlock);

        // Pass C: DC blocker, makeup, and the mix with the input delayed by the reported latency.
        for (auto i = 0; i < numSamples; ++i)
        {
            const auto mk = makeupSmoother.getNextValue();
            const auto on = onSmoother.getNextValue();

            for (auto c = 0; c < numCh; ++c)
            {
                const auto ch = static_cast<size_t> (c);
                const auto w = work[ch][i];
                const auto y = dcCoeff * dcLastOutput[ch] + (w - dcLastInput[ch]);
                dcLastInput[ch] = w;
                dcLastOutput[ch] = y;

                auto& sample = io[ch][i];
                const auto dry = delayDry (c, sample);
                sample = dry + (y * mk - dry) * on;
            }
        }
    }
}
