#include "TubeCompressor.h"

#include "FastExp.h"
#include "TanhBatch.h"

#include <algorithm>
#include <cmath>

namespace
{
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

float lookUpCurve (const float* curve, float gridDrive) noexcept
{
    if (! std::isfinite (gridDrive))
        return 0.0f;

    const auto pos = std::clamp ((gridDrive + 80.0f) * 8192.0f / 160.0f, 0.0f, curveLastPosition);
    const auto i0 = static_cast<int> (pos);
    return curve[i0] + (pos - static_cast<float> (i0)) * (curve[i0 + 1] - curve[i0]);
}

float decibelsToFactor (float decibels, double scale)
{
    return decibels > -100.0f ? static_cast<float> (scale * std::pow (10.0, static_cast<double> (decibels) / 20.0)) : 0.0f;
}
} // namespace

TubeCompressor::TubeCompressor()
    : oversampler (maxChannels, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false),
      halfBand (0.10f * 0.5f, -90.0f, 0.12f * 0.5f, -75.0f)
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
    halfBand.reset();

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
    return lookUpCurve (table.curve.data(), gridDrive);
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
    const auto totalSamples = buffer.getNumSamples();

    // The caller keeps within the prepared size; should it not, the block still goes in pieces.
    jassert (totalSamples <= capacity);

    for (auto start = 0; start < totalSamples; start += capacity)
    {
        const auto numSamples = std::min (totalSamples - start, capacity);
        std::array<float*, maxChannels> io {};

        for (auto c = 0; c < numCh; ++c)
            io[static_cast<size_t> (c)] = buffer.getWritePointer (c, start);

        if (numCh == 2)
            processPiece<2> (io, numSamples);
        else if (numCh == 1)
            processPiece<1> (io, numSamples);
        else
            processPiece<0> (io, numSamples);
    }
}

template <int numCh>
void TubeCompressor::processPiece (const std::array<float*, maxChannels>& io, int numSamples) noexcept
{
    const auto onTarget = onSmoother.getTargetValue();
    std::array<float*, maxChannels> work {};

    for (auto c = 0; c < numCh; ++c)
        work[static_cast<size_t> (c)] = workBuffer.getWritePointer (c);

    gainPass<numCh> (io, work, numSamples, onTarget);

    // Pass B: the tube stage at twice the rate, the up- and down-sampler stepped in its loops.
    halfBand.withRunner (numCh, [&] (auto runner)
    {
        tubePass<numCh> (work, numSamples, onTarget, runner);
        runner.finishUp();
        runner.finishDown();
    });

    outputPass<numCh> (io, work, numSamples);
}

// Pass A: side chain, gain computer, gain applied to the working copy. The state lives in locals
// for the loop: as members, every write to the audio would force it back to memory. log10 is
// taken only where it can decide the target, the release coefficient's expf only for an
// argument other than the last, and the gain's power of ten inline.
template <int numCh>
void TubeCompressor::gainPass (const std::array<float*, maxChannels>& io, const std::array<float*, maxChannels>& work,
                               int numSamples, float onTarget) noexcept
{
    const auto fs = static_cast<float> (sampleRate);
    const auto threshold = thresholdDb;
    const auto compressionRatio = ratio;
    const auto attack = attackCoeff;
    const auto release = releaseMs;
    const auto memoryCoeff = releaseMemoryCoeff;

    // Below this side-chain peak the level lies more than 4.01 dB under the threshold, so the gain
    // computer's target is 0 whatever log10 returns: 0.01 dB is far wider than its rounding.
    const auto belowKneePeak = static_cast<float> (std::pow (10.0, (static_cast<double> (threshold) - 0.5 * kneeWidthDb - 0.01) / 20.0));

    std::array<SvfState, maxChannels> detectors = detectorFilters;
    auto gain = gainDb;
    auto memory = releaseMemory;
    auto lowest = blockMinGainDb;
    auto releaseExponent = lastReleaseExponent;
    auto releaseCoefficient = lastReleaseCoefficient;

    for (auto i = 0; i < numSamples; ++i)
    {
        auto peak = 0.0f;

        for (auto c = 0; c < numCh; ++c)
        {
            const auto hp = detectors[static_cast<size_t> (c)].step (io[static_cast<size_t> (c)][i]).highPass;
            peak = std::max (peak, std::abs (hp));
        }

        auto target = 0.0f;

        if (peak >= belowKneePeak)
        {
            const auto level = peak > 0.0f ? std::max (20.0f * std::log10 (peak), levelFloorDb) : levelFloorDb;
            target = computeGainTarget (level, threshold, compressionRatio);
        }

        const auto depth = std::clamp (-gain / 10.0f, 0.0f, 1.0f);
        memory = (memory - depth) * memoryCoeff + depth;

        float coefficient;

        if (gain > target)
        {
            coefficient = attack;
        }
        else
        {
            const auto exponent = -1.0f / (std::max ((3.0f * memory + 1.0f) * release, 0.01f) * 0.001f * fs);

            if (! juce::exactlyEqual (exponent, releaseExponent))
            {
                releaseExponent = exponent;
                releaseCoefficient = std::exp (exponent);
            }

            coefficient = releaseCoefficient;
        }

        gain = (gain - target) * coefficient + target;

        const auto gainFactor = fastexp::pow10 (gain * 0.05f);

        for (auto c = 0; c < numCh; ++c)
            work[static_cast<size_t> (c)][i] = io[static_cast<size_t> (c)][i] * gainFactor;

        lowest = std::min (onTarget * gain, lowest);
    }

    detectorFilters = detectors;
    gainDb = gain;
    releaseMemory = memory;
    blockMinGainDb = lowest;
    lastReleaseExponent = releaseExponent;
    lastReleaseCoefficient = releaseCoefficient;
}

// Pass B at twice the rate, per oversampled sample and channel: Miller pole, tube curve (with
// the crossfade), low-band saturation, output low-pass. It runs in pieces of at most
// `tubePieceLength` oversampled samples and three steps: the up-sampler feeding the stage up to
// the low band, the saturation's tanh for the whole piece at once, then the output low-pass
// feeding the down-sampler. In each loop the filters' chains overlap.
template <int numCh, typename Oversampler>
void TubeCompressor::tubePass (const std::array<float*, maxChannels>& work, int numSamples, float onTarget, Oversampler& oversampling) noexcept
{
    const auto scale = currentTable->outputScale;
    const auto refBias = static_cast<float> (-currentTable->bias);
    const auto* curve = currentTable->curve.data();
    const auto* previousCurve = previousTable != nullptr ? previousTable->curve.data() : nullptr;

    std::array<OnePoleState, maxChannels> miller = millerFilters;
    std::array<OnePoleState, maxChannels> lowBand = lowBandFilters;
    std::array<SvfState, maxChannels> output = outputFilters;
    auto fade = crossfade;
    const auto fadeStep = crossfadeStep;
    const auto driveRamps = driveSmoother.isSmoothing();
    const auto steadyDrive = driveSmoother.getTargetValue() * scale;

    // The block's largest |v|: dividing by the bias and weighting by the switch are monotonic,
    // so doing them once afterwards gives the same maximum as doing them per sample.
    auto largestDrive = 0.0f;

    const auto numUp = 2 * numSamples;

    for (auto begin = 0; begin < numUp; begin += tubePieceLength)
    {
        const auto length = std::min (tubePieceLength, numUp - begin);

        // The grid drive, the curve and the low band of oversampled sample k of the piece.
        const auto tubeFront = [&] (const std::array<float, 2>& oversampled, int k) noexcept
        {
            const auto d = driveRamps ? driveSmoother.getNextValue() * scale : steadyDrive;
            const auto fading = previousCurve != nullptr && fade < 1.0f;

            for (auto c = 0; c < numCh; ++c)
            {
                const auto ch = static_cast<size_t> (c);
                const auto m = miller[ch].step (oversampled[ch]);
                const auto v = m * d;

                auto out = lookUpCurve (curve, v);

                if (fading)
                {
                    const auto prev = lookUpCurve (previousCurve, v);
                    out = prev + (out - prev) * fade;
                }

                // A drive factor of 0 (a drive of -100 dB or less) gives silence, not 0 / 0.
                const auto y = d > 0.0f ? out / d : 0.0f;
                const auto lf = lowBand[ch].step (y);

                tubeScratch[ch][static_cast<size_t> (k)] = y;
                lowBandScratch[ch][static_cast<size_t> (k)] = lf;
                saturationScratch[static_cast<size_t> (c * length + k)] = lowBandDrive * lf;
                largestDrive = std::max (std::abs (v), largestDrive);
            }

            if (fade < 1.0f)
                fade = std::min (1.0f, fade + fadeStep);
        };

        // Each working sample up-sampled into two, straight into the tube stage.
        for (auto k = 0; k + 1 < length; k += 2)
        {
            const auto i = (begin + k) / 2;
            std::array<float, 2> input {}, first {}, second {};

            for (auto c = 0; c < numCh; ++c)
                input[static_cast<size_t> (c)] = work[static_cast<size_t> (c)][i];

            oversampling.upSample (input, first, second);
            tubeFront (first, k);
            tubeFront (second, k + 1);
        }

        tanhbatch::tanhInPlace (saturationScratch.data(), numCh * length);

        // The low band replaced by its soft-saturated copy, the output low-pass, and every two
        // oversampled samples one down-sampled one into the working buffer.
        const auto outputStep = [&] (int k, std::array<float, 2>& out) noexcept
        {
            for (auto c = 0; c < numCh; ++c)
            {
                const auto ch = static_cast<size_t> (c);
                const auto lf = lowBandScratch[ch][static_cast<size_t> (k)];
                const auto y2 = tubeScratch[ch][static_cast<size_t> (k)] + saturationScratch[static_cast<size_t> (c * length + k)] / lowBandDrive - lf;
                out[ch] = output[ch].step (y2).lowPass;
            }
        };

        for (auto k = 0; k + 1 < length; k += 2)
        {
            std::array<float, 2> even {}, odd {}, downSampled {};
            outputStep (k, even);
            outputStep (k + 1, odd);
            oversampling.downSample (even, odd, downSampled);

            for (auto c = 0; c < numCh; ++c)
                work[static_cast<size_t> (c)][(begin + k) / 2] = downSampled[static_cast<size_t> (c)];
        }
    }

    millerFilters = miller;
    lowBandFilters = lowBand;
    outputFilters = output;
    crossfade = fade;

    if (numUp > 0 && numCh > 0)
        blockMaxTubeLevel = std::max (largestDrive / refBias * onTarget, blockMaxTubeLevel);
}

// Pass C: DC blocker, makeup, and the mix with the input delayed by the reported latency.
template <int numCh>
void TubeCompressor::outputPass (const std::array<float*, maxChannels>& io, const std::array<float*, maxChannels>& work, int numSamples) noexcept
{
    const auto coeff = dcCoeff;
    auto lastInput = dcLastInput;
    auto lastOutput = dcLastOutput;
    const auto makeupRamps = makeupSmoother.isSmoothing();
    const auto onRamps = onSmoother.isSmoothing();
    const auto steadyMakeup = makeupSmoother.getTargetValue();
    const auto steadyOn = onSmoother.getTargetValue();

    for (auto i = 0; i < numSamples; ++i)
    {
        const auto mk = makeupRamps ? makeupSmoother.getNextValue() : steadyMakeup;
        const auto on = onRamps ? onSmoother.getNextValue() : steadyOn;

        for (auto c = 0; c < numCh; ++c)
        {
            const auto ch = static_cast<size_t> (c);
            const auto w = work[ch][i];
            const auto y = coeff * lastOutput[ch] + (w - lastInput[ch]);
            lastInput[ch] = w;
            lastOutput[ch] = y;

            auto& sample = io[ch][i];
            const auto dry = delayDry (c, sample);
            sample = dry + (y * mk - dry) * on;
        }
    }

    dcLastInput = lastInput;
    dcLastOutput = lastOutput;
}
