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

TubeCompressor::ReleaseSpan TubeCompressor::releaseExponentSpan (float coefficient) noexcept
{
    if (! (std::isfinite (coefficient) && coefficient >= std::numeric_limits<float>::min()))
        return {};

    // Exp is increasing, so the span runs from the log of the lower rounding boundary (the
    // midpoint to the float below, moved in by a 64th of that gap) to the log of the upper one.
    // Doubles hold these points exactly and log's own error is far below the margin. The margin
    // is kept small because the exponent creeps: each time it crosses a margin, expf is called
    // every sample.
    const auto c = static_cast<double> (coefficient);
    const auto below = static_cast<double> (std::nextafter (coefficient, 0.0f));
    const auto above = static_cast<double> (std::nextafter (coefficient, std::numeric_limits<float>::infinity()));
    const auto lowest = c - 0.484375 * (c - below);
    const auto highest = c + 0.484375 * (above - c);
    return { std::log (lowest), std::log (highest) };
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
    halfBand.withRunner (numCh, [&] (auto runner)
    {
        runPasses<numCh> (io, numSamples, runner);
        runner.finishUp();
        runner.finishDown();
    });
}

// The three passes, each a step per base-rate sample, software-pipelined over pieces (see the
// loop at the end), so that one loop holds every recursion of the stage (detector, gain,
// up-sampler, Miller pole, low band, output low-pass, down-sampler, DC blocker) and the core
// overlaps their latencies. Both channels ride in lanes 0 and 1 of FloatLanes with each
// channel's arithmetic unchanged; with one channel lane 1 is computed and dropped. The state
// lives in locals for the loop: as members, every write to the audio would force it back to
// memory.
//
// Pass A, side chain and gain: log10 is taken only where it can decide the target, the release
// coefficient's expf only where the last one may not be its result, and the gain's power of ten
// for a whole piece at once. Pass B at twice the rate, per oversampled sample: Miller pole, tube
// curve (with the crossfade), low-band saturation, output low-pass. Pass C: DC blocker, makeup,
// and the mix with the input delayed by the reported latency.
template <int numCh, typename Oversampler>
void TubeCompressor::runPasses (const std::array<float*, maxChannels>& io, int numSamples, Oversampler& oversampling) noexcept
{
    const auto onTarget = onSmoother.getTargetValue();

    // Pass A's constants and state.
    const auto fs = static_cast<float> (sampleRate);
    const auto threshold = thresholdDb;
    const auto compressionRatio = ratio;
    const auto attack = attackCoeff;
    const auto release = releaseMs;
    const auto memoryCoeff = releaseMemoryCoeff;

    // Below this side-chain peak the level lies more than 4.01 dB under the threshold, so the gain
    // computer's target is 0 whatever log10 returns: 0.01 dB is far wider than its rounding.
    const auto belowKneePeak = static_cast<float> (std::pow (10.0, (static_cast<double> (threshold) - 0.5 * kneeWidthDb - 0.01) / 20.0));

    SvfLanes detectors (detectorFilters);
    auto gain = gainDb;
    auto memory = releaseMemory;
    auto lowest = blockMinGainDb;
    auto span = releaseSpan;
    auto releaseCoefficient = lastReleaseCoefficient;

    // Pass B's.
    const auto scale = currentTable->outputScale;
    const auto refBias = static_cast<float> (-currentTable->bias);
    const auto* curve = currentTable->curve.data();
    const auto* previousCurve = previousTable != nullptr ? previousTable->curve.data() : nullptr;

    OnePoleLanes miller (millerFilters);
    OnePoleLanes lowBand (lowBandFilters);
    SvfLanes output (outputFilters);
    auto fade = crossfade;
    const auto fadeStep = crossfadeStep;
    const auto driveRamps = driveSmoother.isSmoothing();
    const auto steadyDrive = driveSmoother.getTargetValue() * scale;

    // The block's largest |v| (per lane): dividing by the bias and weighting by the switch are
    // monotonic, so doing them once afterwards gives the same maximum as doing them per sample.
    auto largestDrive = FloatLanes::zero();

    // Pass C's.
    const auto dcLanes = FloatLanes::broadcast (dcCoeff);
    auto lastInput = FloatLanes::pair (dcLastInput[0], dcLastInput[1]);
    auto lastOutput = FloatLanes::pair (dcLastOutput[0], dcLastOutput[1]);
    const auto makeupRamps = makeupSmoother.isSmoothing();
    const auto onRamps = onSmoother.isSmoothing();
    const auto steadyMakeup = makeupSmoother.getTargetValue();
    const auto steadyOn = onSmoother.getTargetValue();

    const auto infinity = FloatLanes::broadcast (std::numeric_limits<float>::infinity());
    const auto lastPosition = FloatLanes::broadcast (curveLastPosition);

    // Curve point i and i + 1 for each lane that holds a channel: lanes 0 and 1 are channels 0
    // and 1 of one oversampled sample, lanes 2 and 3 of the next.
    const auto gather = [] (const float* table, const std::array<int, 4>& index, int offset) noexcept SELVANE_INLINE_LAMBDA
    {
        if constexpr (numCh == 2)
            return FloatLanes::of (table[index[0] + offset], table[index[1] + offset], table[index[2] + offset], table[index[3] + offset]);
        else if constexpr (numCh == 1)
            return FloatLanes::of (table[index[0] + offset], 0.0f, table[index[2] + offset], 0.0f);
        else
            return FloatLanes::zero();
    };

    // Pass A for sample k of a piece: side chain and gain; the input and the gain (in dB times
    // 0.05, made a factor for the whole piece afterwards) go to pass B.
    const auto gainStep = [&] (Piece& piece, int start, int k) noexcept SELVANE_INLINE_LAMBDA
    {
        const auto i = start + k;
        auto input = FloatLanes::zero();

        if constexpr (numCh == 2)
            input = FloatLanes::pair (io[0][i], io[1][i]);
        else if constexpr (numCh == 1)
            input = FloatLanes::pair (io[0][i], 0.0f);

        const auto hp = lanesAbs (detectors.step (input).highPass);
        auto peak = 0.0f;

        if constexpr (numCh > 0)
            peak = std::max (peak, hp.lane<0>());

        if constexpr (numCh > 1)
            peak = std::max (peak, hp.lane<1>());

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

            // The exponent moves every sample, the coefficient only now and then: expf is
            // called only when the exponent leaves the span known to give the last one. Until
            // then the gain's recursion need not wait for the exponent at all.
            if (! span.contains (static_cast<double> (exponent)))
            {
                releaseCoefficient = std::exp (exponent);
                span = releaseExponentSpan (releaseCoefficient);
            }

            coefficient = releaseCoefficient;
        }

        gain = (gain - target) * coefficient + target;
        lowest = std::min (onTarget * gain, lowest);
        piece.work[static_cast<size_t> (k)] = input;
        piece.gainFactors[static_cast<size_t> (k)] = gain * 0.05f;
    };

    // Pass B for base-rate sample k of a piece, in two stages a piece apart, so that neither
    // holds a long chain of dependent operations. The first: up-sampled into two, each through
    // the Miller pole in turn, then both oversampled samples at once (lanes 0 and 1 the first,
    // 2 and 3 the second) through the drive to their positions on the curve.
    const auto curveStep = [&] (Piece& piece, int k) noexcept SELVANE_INLINE_LAMBDA
    {
        const auto n = static_cast<size_t> (k);
        FloatLanes first, second;
        oversampling.upSample (piece.work[n] * FloatLanes::broadcast (piece.gainFactors[n]), first, second);

        const auto d1 = driveRamps ? driveSmoother.getNextValue() * scale : steadyDrive;
        const auto d2 = driveRamps ? driveSmoother.getNextValue() * scale : steadyDrive;
        const auto drive = driveRamps ? FloatLanes::of (d1, d1, d2, d2) : FloatLanes::broadcast (steadyDrive);

        const auto firstPole = miller.step (first);
        const auto v = FloatLanes::lowHalves (firstPole, miller.step (second)) * drive;
        const auto magnitude = lanesAbs (v);

        // The crossfade's position for each of the two, moved on as it was per sample; fade2 >=
        // fade1, so the second fades only if the first does.
        const auto fade1 = fade;
        const auto fade2 = fade1 < 1.0f ? std::min (1.0f, fade1 + fadeStep) : fade1;
        fade = fade2 < 1.0f ? std::min (1.0f, fade2 + fadeStep) : fade2;
        auto& at = piece.curvePositions[n];
        at.drive = drive;
        at.fades = FloatLanes::of (fade1, fade1, fade2, fade2);
        at.fading = previousCurve == nullptr ? 0 : (fade2 < 1.0f ? 2 : (fade1 < 1.0f ? 1 : 0));

        // The position as lookUpCurve finds it; a drive that is not finite gives 0.
        if constexpr (numCh > 0)
        {
            at.finite = lanesLess (magnitude, infinity);
            const auto scaled = (lanesAnd (at.finite, v) + FloatLanes::broadcast (80.0f)) * FloatLanes::broadcast (8192.0f) / FloatLanes::broadcast (160.0f);
            const auto pos = lanesMin (lastPosition, lanesMax (FloatLanes::zero(), scaled));
            at.fraction = pos - pos.truncate (at.index);
        }

        if constexpr (numCh == 2)
            largestDrive = lanesMax (magnitude, largestDrive);
        else if constexpr (numCh == 1)
            largestDrive = lanesMax (FloatLanes::pairOfEven (magnitude), largestDrive);
    };

    // The second: the curve (with the crossfade) and the division by the drive for both
    // oversampled samples at once, then each in turn through the low band, up to the
    // saturation's input.
    const auto frontStep = [&] (Piece& piece, int k) noexcept SELVANE_INLINE_LAMBDA
    {
        const auto n = static_cast<size_t> (k);
        const auto& at = piece.curvePositions[n];
        auto out = FloatLanes::zero();

        if constexpr (numCh > 0)
        {
            const auto c0 = gather (curve, at.index, 0);
            out = c0 + at.fraction * (gather (curve, at.index, 1) - c0);

            if (at.fading != 0)
            {
                const auto p0 = gather (previousCurve, at.index, 0);
                const auto prev = p0 + at.fraction * (gather (previousCurve, at.index, 1) - p0);
                const auto blended = prev + (out - prev) * at.fades;
                out = at.fading == 2 ? blended : FloatLanes::lowHalves (blended, out.highHalf());
            }

            out = lanesAnd (at.finite, out);
        }

        // A drive factor of 0 (a drive of -100 dB or less) gives silence, not 0 / 0.
        const auto y = lanesAnd (lanesLess (FloatLanes::zero(), at.drive), out / at.drive);
        const auto firstLow = lowBand.step (y);
        const auto lf = FloatLanes::lowHalves (firstLow, lowBand.step (y.highHalf()));
        piece.tube[n] = y;
        piece.lowBand[n] = lf;
        const auto saturationInput = FloatLanes::broadcast (lowBandDrive) * lf;

        if constexpr (numCh == 2)
            saturationInput.storeAll (piece.saturation.data() + 4 * k);
        else if constexpr (numCh == 1)
            FloatLanes::pairOfEven (saturationInput).template storeLanes<2> (piece.saturation.data() + 2 * k);
    };

    // The rest of pass B and pass C for base-rate sample k of a piece: the low band replaced by
    // its saturated copy (both oversampled samples at once), the output low-pass (each in
    // turn), the down-sampler, DC blocker, makeup and the mix.
    const auto backStep = [&] (const Piece& piece, int start, int k) noexcept SELVANE_INLINE_LAMBDA
    {
        const auto n = static_cast<size_t> (k);
        auto saturated = FloatLanes::zero();

        if constexpr (numCh == 2)
            saturated = FloatLanes::loadAll (piece.saturation.data() + 4 * k);
        else if constexpr (numCh == 1)
            saturated = FloatLanes::of (piece.saturation[2 * n], 0.0f, piece.saturation[2 * n + 1], 0.0f);

        const auto y2 = piece.tube[n] + saturated / FloatLanes::broadcast (lowBandDrive) - piece.lowBand[n];
        const auto even = output.step (y2).lowPass;
        const auto odd = output.step (y2.highHalf()).lowPass;
        const FloatLanes tube = oversampling.downSample (even, odd);

        const auto mk = makeupRamps ? makeupSmoother.getNextValue() : steadyMakeup;
        const auto on = onRamps ? onSmoother.getNextValue() : steadyOn;
        const FloatLanes blocked = dcLanes * lastOutput + (tube - lastInput);
        lastInput = tube;
        lastOutput = blocked;
        const auto i = start + k;

        if constexpr (numCh > 0)
        {
            const auto dry = delayDry (0, io[0][i]);
            io[0][i] = dry + (blocked.lane<0>() * mk - dry) * on;
        }

        if constexpr (numCh > 1)
        {
            const auto dry = delayDry (1, io[1][i]);
            io[1][i] = dry + (blocked.lane<1>() * mk - dry) * on;
        }
    };

    // Software-pipelined over pieces: step s runs pass A on piece s, the first stage of pass B
    // on piece s - 1, its second on piece s - 2, and the back of pass B and pass C on piece
    // s - 3, in one loop, so that the stages' chains, which do not wait for one another,
    // overlap. Between steps the gains of a whole piece become factors, and the saturation's tanh
    // runs on a whole piece.
    const auto numPieces = (numSamples + pieceLength - 1) / pieceLength;
    const auto lengthOf = [&] (int p) noexcept { return p >= 0 && p < numPieces ? std::min (pieceLength, numSamples - p * pieceLength) : 0; };
    const auto pieceFor = [this] (int p) noexcept -> Piece& { return pieces[static_cast<size_t> (p) % pieces.size()]; };

    for (auto step = 0; step < numPieces + pipelineDepth - 1; ++step)
    {
        auto& gainPiece = pieceFor (step);
        auto& curvePiece = pieceFor (step - 1 + static_cast<int> (pieces.size()));
        auto& frontPiece = pieceFor (step - 2 + static_cast<int> (pieces.size()));
        const auto& backPiece = pieceFor (step - 3 + static_cast<int> (pieces.size()));
        const auto gainStart = step * pieceLength;
        const auto backStart = (step - 3) * pieceLength;
        const auto gainLength = lengthOf (step);
        const auto curveLength = lengthOf (step - 1);
        const auto frontLength = lengthOf (step - 2);
        const auto backLength = lengthOf (step - 3);
        auto k = 0;

        if (gainLength > 0 && backLength > 0)
        {
            for (const auto common = std::min ({ gainLength, curveLength, frontLength, backLength }); k < common; ++k)
            {
                gainStep (gainPiece, gainStart, k);
                curveStep (curvePiece, k);
                frontStep (frontPiece, k);
                backStep (backPiece, backStart, k);
            }
        }

        for (auto g = k; g < gainLength; ++g)
            gainStep (gainPiece, gainStart, g);

        // The gains in dB become factors for the whole piece at once, four at a time.
        if (gainLength > 0)
            fastexp::pow10InPlace (gainPiece.gainFactors.data(), gainLength);

        for (auto c = k; c < curveLength; ++c)
            curveStep (curvePiece, c);

        for (auto f = k; f < frontLength; ++f)
            frontStep (frontPiece, f);

        for (auto b = k; b < backLength; ++b)
            backStep (backPiece, backStart, b);

        if (frontLength > 0)
            tanhbatch::tanhInPlace (frontPiece.saturation.data(), numCh * 2 * frontLength);
    }

    detectors.store (detectorFilters, numCh);
    gainDb = gain;
    releaseMemory = memory;
    blockMinGainDb = lowest;
    releaseSpan = span;
    lastReleaseCoefficient = releaseCoefficient;

    miller.store (millerFilters, numCh);
    lowBand.store (lowBandFilters, numCh);
    output.store (outputFilters, numCh);
    crossfade = fade;

    if (numSamples > 0 && numCh > 0)
    {
        const auto largest = largestDrive.toArray();
        const auto drive = std::max ({ largest[0], largest[1], largest[2], largest[3] });
        blockMaxTubeLevel = std::max (drive / refBias * onTarget, blockMaxTubeLevel);
    }

    const auto lastInputs = lastInput.toArray();
    const auto lastOutputs = lastOutput.toArray();

    for (auto c = 0; c < numCh; ++c)
    {
        dcLastInput[static_cast<size_t> (c)] = lastInputs[static_cast<size_t> (c)];
        dcLastOutput[static_cast<size_t> (c)] = lastOutputs[static_cast<size_t> (c)];
    }
}
