#include "DeEsser.h"

#include "FastExp.h"
#include "FastLog.h"
#include "FloatLanes.h"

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
// back to memory). Each sample goes through three recursions in turn: the detector's filter and
// envelopes, the smoothed reduction, and the shelf. Between them lies work that no later sample
// depends on, done for a whole piece at once, four at a time: the logarithms of the energy
// ratios, then the shelf's gains, square roots, coefficients and output mix. The three
// recursions are software-pipelined over pieces: one loop steps the detector on piece p, the
// reduction on piece p - 1 and the shelf on piece p - 2, so their latencies overlap.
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

    // The detector's filter and envelopes for sample k of a piece, and the energy ratio
    // wherever it can matter (0 stands for a ratio below the threshold whatever it is).
    const auto detectStep = [&] (Piece& piece, int start, int k) noexcept SELVANE_INLINE_LAMBDA
    {
        const auto i = start + k;
        auto sum = 0.0f;

        for (auto c = 0; c < numCh; ++c)
            sum += samples[c][i];

        const auto mono = sum / static_cast<float> (numCh);
        const auto hp = band.step (mono).highPass;

        bandEnergy = follow (bandEnergy, hp * hp, envAttack, envRelease);
        fullEnergy = follow (fullEnergy, mono * mono, envAttack, envRelease);
        piece.ratios[(size_t) k] = fullEnergy > fullEnergyFloor ? bandEnergy / fullEnergy : 0.0f;
    };

    // The target and the smoothed reduction, weighted by the on/off ramp, for sample k.
    const auto reduceStep = [&] (Piece& piece, int k) noexcept SELVANE_INLINE_LAMBDA
    {
        const auto n = (size_t) k;
        // Worked out whatever the ratio, then chosen without a branch: speech flips between
        // cutting and not too often for one to be predicted. The logarithm of a ratio below the
        // threshold may be anything, even NaN, and is never chosen.
        const auto excess = 10.0f * piece.levels[n] - threshold;
        const auto cut = -juce::jmin (2.0f * excess, depth);
        const auto cutting = (piece.ratios[n] >= belowThresholdRatio) & (excess > 0.0f);
        const auto target = cutting ? cut : 0.0f;

        // Deepening is the "attack" here: the reduction falls towards a lower target.
        const auto coeff = reduction > target ? gainAttack : gainRelease;
        reduction = (reduction - target) * coeff + target;
        piece.amplitudes[n] = reduction * (onRamps ? onSmoother.getNextValue() : steadyOn);
    };

    // The shelf's gain, its square root, its coefficients and its output mix for a piece.
    const auto prepareShelf = [&] (Piece& piece, int length) noexcept SELVANE_INLINE_LAMBDA
    {
        for (auto k = 0; k < length; ++k)
            piece.amplitudes[(size_t) k] /= 40.0f;

        fastexp::pow10InPlace (piece.amplitudes.data(), length);
        squareRoots (piece.amplitudes.data(), piece.sqrtAmplitudes.data(), length);

        if (! sharedShelf)
            return;

        const auto g = filters[0].g;

        for (auto k = 0; k < length; ++k)
        {
            const auto n = (size_t) k;
            const auto coefficients = ShelfState::coefficientsFor (g, piece.sqrtAmplitudes[n]);
            piece.a1[n] = coefficients.a1;
            piece.a2[n] = coefficients.a2;
            piece.a3[n] = coefficients.a3;

            // The weights of the shelf's output mix, as ShelfState::process forms them.
            const auto amplitude = piece.amplitudes[n];
            const auto squared = amplitude * amplitude;
            piece.mixDirect[n] = squared;
            piece.mixBand[n] = sqrt2 * amplitude * (1.0f - amplitude);
            piece.mixLow[n] = 1.0f - squared;
        }
    };

    // The shelf for sample k of both channels in the lanes of one register, each with
    // ShelfState::process's arithmetic (with one channel, lane 1 is worked out and dropped).
    auto s1 = FloatLanes::pair (filters[0].s1, filters[1].s1);
    auto s2 = FloatLanes::pair (filters[0].s2, filters[1].s2);
    const auto two = FloatLanes::broadcast (2.0f);

    const auto sharedShelfStep = [&] (const Piece& piece, int start, int k) noexcept SELVANE_INLINE_LAMBDA
    {
        const auto i = start + k;
        const auto n = (size_t) k;
        const auto x = FloatLanes::pair (samples[0][i], numCh == 2 ? samples[numCh - 1][i] : 0.0f);
        const auto a2 = FloatLanes::broadcast (piece.a2[n]);
        const auto d = x - s2;
        const auto bp = FloatLanes::broadcast (piece.a1[n]) * s1 + a2 * d;
        const auto lp = s2 + a2 * s1 + FloatLanes::broadcast (piece.a3[n]) * d;
        s1 = two * bp - s1;
        s2 = two * lp - s2;

        const auto out = FloatLanes::broadcast (piece.mixDirect[n]) * x + FloatLanes::broadcast (piece.mixBand[n]) * bp + FloatLanes::broadcast (piece.mixLow[n]) * lp;
        samples[0][i] = out.lane<0>();

        if constexpr (numCh == 2)
            samples[1][i] = out.lane<1>();
    };

    // Channels whose frequencies differ each work out their own coefficients.
    const auto separateShelfStep = [&] (const Piece& piece, int start, int k) noexcept SELVANE_INLINE_LAMBDA
    {
        const auto i = start + k;

        for (auto c = 0; c < numCh; ++c)
        {
            const auto coefficients = ShelfState::coefficientsFor (filters[(size_t) c].g, piece.sqrtAmplitudes[(size_t) k]);
            samples[c][i] = filters[(size_t) c].process (samples[c][i], piece.amplitudes[(size_t) k], coefficients);
        }
    };

    // Step s runs the detector on piece s, the reduction on piece s - 1 and the shelf on piece
    // s - 2. The detector and the shelf's pieces share a buffer: they use different arrays.
    const auto numPieces = (numSamples + pieceLength - 1) / pieceLength;
    const auto lengthOf = [&] (int p) noexcept { return p >= 0 && p < numPieces ? std::min (pieceLength, numSamples - p * pieceLength) : 0; };

    const auto pipeline = [&] (auto&& shelfStep) noexcept SELVANE_INLINE_LAMBDA
    {
        for (auto step = 0; step < numPieces + 2; ++step)
        {
            auto& detectPiece = pieces[(size_t) (step & 1)];
            auto& reducePiece = pieces[(size_t) ((step + 1) & 1)];
            const auto& shelfPiece = pieces[(size_t) (step & 1)];
            const auto detectStart = step * pieceLength;
            const auto shelfStart = (step - 2) * pieceLength;
            const auto detectLength = lengthOf (step);
            const auto reduceLength = lengthOf (step - 1);
            const auto shelfLength = lengthOf (step - 2);
            auto k = 0;

            if (detectLength > 0 && reduceLength > 0 && shelfLength > 0)
            {
                for (const auto common = std::min ({ detectLength, reduceLength, shelfLength }); k < common; ++k)
                {
                    detectStep (detectPiece, detectStart, k);
                    reduceStep (reducePiece, k);
                    shelfStep (shelfPiece, shelfStart, k);
                }
            }

            for (auto d = k; d < detectLength; ++d)
                detectStep (detectPiece, detectStart, d);

            for (auto r = k; r < reduceLength; ++r)
                reduceStep (reducePiece, r);

            for (auto h = k; h < shelfLength; ++h)
                shelfStep (shelfPiece, shelfStart, h);

            // The logarithms of every ratio, four at a time; only those at or above
            // belowThresholdRatio are used.
            std::copy_n (detectPiece.ratios.begin(), detectLength, detectPiece.levels.begin());
            fastlog::log10InPlace (detectPiece.levels.data(), detectLength);

            prepareShelf (reducePiece, reduceLength);
        }
    };

    if (sharedShelf)
    {
        pipeline (sharedShelfStep);
        const auto states1 = s1.toArray(), states2 = s2.toArray();

        for (auto c = 0; c < numCh; ++c)
        {
            filters[(size_t) c].s1 = states1[(size_t) c];
            filters[(size_t) c].s2 = states2[(size_t) c];
        }
    }
    else
    {
        pipeline (separateShelfStep);
    }

    channelFilters[0] = filters[0];
    channelFilters[1] = filters[1];
    detector = band;
    bandEnvelope = bandEnergy;
    fullEnvelope = fullEnergy;
    reductionDb = reduction;
}
