#include "PlateReverb.h"

#include "SineBatch.h"

#include <cmath>

namespace
{
// The tank's lengths and taps are tuned at this rate and scaled to the running one.
constexpr double baseRate = 29761.0;

constexpr float twoPi = 6.2831855f;
constexpr float quarterTurn = 1.5707964f;
constexpr float bandwidth = 0.9995f;
constexpr float modulatedAllpassCoefficient = 0.7f;
constexpr float outputLevel = 0.6f;

int scaled (double scale, int baseSamples)
{
    return juce::jmax (1, static_cast<int> (std::round (scale * baseSamples)));
}
} // namespace

void ReverbDelayLine::setSize (int minimumSize)
{
    auto size = 1;

    while (size < minimumSize + 4)
        size *= 2;

    buffer.assign ((size_t) size, 0.0f);
    mask = size - 1;
    writeIndex = 0;
}

void PlateReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto scale = sampleRate / baseRate;

    struct Element
    {
        ReverbDelayLine& line;
        int baseLength;
        bool isAllpass;
        bool isModulated;
    };

    const Element elements[] = {
        { inputDiffusers[0], 142, true, false },
        { inputDiffusers[1], 107, true, false },
        { inputDiffusers[2], 379, true, false },
        { inputDiffusers[3], 277, true, false },
        { leftModulatedAllpass, 672, true, true },
        { rightModulatedAllpass, 908, true, true },
        { leftAllpass, 1800, true, false },
        { rightAllpass, 2656, true, false },
        { leftDelay1, 4453, false, false },
        { leftDelay2, 3720, false, false },
        { rightDelay1, 4217, false, false },
        { rightDelay2, 3163, false, false },
    };

    excursion = static_cast<float> (16.0 * scale);

    for (const auto& element : elements)
    {
        auto& line = element.line;
        line.length = scaled (scale, element.baseLength);
        line.modulationMargin = element.isModulated ? excursion + 2.0f : 0.0f;

        if (element.isAllpass)
            line.setSize (line.length + 2 + static_cast<int> (std::ceil (line.modulationMargin)));
        else
            line.setSize (line.length + 1);
    }

    const auto tap = [scale] (const ReverbDelayLine& line, int baseOffset, int sign)
    {
        return ReverbTap { &line, scaled (scale, baseOffset), sign };
    };

    leftTaps = { tap (rightDelay1, 266, 1), tap (rightDelay1, 2974, 1), tap (rightAllpass, 1913, -1),
                 tap (rightDelay2, 1996, 1), tap (leftDelay1, 1990, -1), tap (leftAllpass, 187, -1),
                 tap (leftDelay2, 1066, -1) };

    rightTaps = { tap (leftDelay1, 353, 1), tap (leftDelay1, 3627, 1), tap (leftAllpass, 1228, -1),
                  tap (leftDelay2, 2673, 1), tap (rightDelay1, 2111, -1), tap (rightAllpass, 335, -1),
                  tap (rightDelay2, 121, -1) };

    // A 0.9 Hz sine moves the two modulated allpasses.
    lfoIncrement = static_cast<float> (5.654866776461628 / sampleRate);

    bandwidthState = leftDampState = rightDampState = 0.0f;
    leftTankOut = rightTankOut = 0.0f;
    lfoPhase = 0.0f;
}

void PlateReverb::setParameters (float size, float dampingAmount, float stereoWidth) noexcept
{
    decay = juce::jlimit (0.0f, 1.0f, size) * 0.72f + 0.2f;
    damping = juce::jlimit (0.0f, 1.0f, dampingAmount) * 0.85f + 0.0005f;
    width = juce::jlimit (0.0f, 1.0f, stereoWidth);
    decayDiffusion2 = juce::jlimit (0.25f, 0.5f, decay + 0.15f);
}

namespace
{
/** A line as the loop sees it: its memory and mask. Every line is written exactly once per
    sample and all start at index 0, so each one's write index is the shared sample count
    masked by its size, and one counter serves them all. */
struct LineView
{
    float* data;
    unsigned mask;
    int length;

    /** `ReverbDelayLine::read` with the line's write index at count. */
    float read (unsigned count, int offset) const noexcept { return data[(count + 1u - static_cast<unsigned> (offset)) & mask]; }
    void write (unsigned count, float sample) const noexcept { data[(count + 1u) & mask] = sample; }
};

LineView viewOf (ReverbDelayLine& line) noexcept
{
    return { line.buffer.data(), static_cast<unsigned> (line.mask), line.length };
}
} // namespace

void PlateReverb::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    constexpr float inputCoefficients[] = { 0.75f, 0.75f, 0.625f, 0.625f };

    if (numSamples <= 0 || leftDelay1.buffer.empty())
        return;

    // The largest line's write index is the sample count modulo its size, and every other
    // size divides it.
    ReverbDelayLine* lines[] = { &inputDiffusers[0], &inputDiffusers[1], &inputDiffusers[2], &inputDiffusers[3],
                                 &leftModulatedAllpass, &rightModulatedAllpass, &leftAllpass, &rightAllpass,
                                 &leftDelay1, &leftDelay2, &rightDelay1, &rightDelay2 };
    const ReverbDelayLine* largest = lines[0];

    for (const auto* line : lines)
        if (line->mask > largest->mask)
            largest = line;

    auto count = static_cast<unsigned> (largest->writeIndex);

    const LineView diffusers[] = { viewOf (inputDiffusers[0]), viewOf (inputDiffusers[1]), viewOf (inputDiffusers[2]), viewOf (inputDiffusers[3]) };
    const auto leftModulated = viewOf (leftModulatedAllpass), rightModulated = viewOf (rightModulatedAllpass);
    const auto leftFixed = viewOf (leftAllpass), rightFixed = viewOf (rightAllpass);
    const auto l1 = viewOf (leftDelay1), l2 = viewOf (leftDelay2), r1 = viewOf (rightDelay1), r2 = viewOf (rightDelay2);

    struct TapView
    {
        LineView line;
        int offset;
        float sign;
    };

    const auto tapViews = [&lines] (const std::vector<ReverbTap>& taps, std::array<TapView, 7>& views)
    {
        for (size_t t = 0; t < views.size() && t < taps.size(); ++t)
            for (auto* line : lines)
                if (line == taps[t].line)
                    views[t] = { viewOf (*line), taps[t].offset, static_cast<float> (taps[t].sign) };
    };

    std::array<TapView, 7> leftReads {}, rightReads {};
    tapViews (leftTaps, leftReads);
    tapViews (rightTaps, rightReads);
    const auto numLeftTaps = std::min (leftTaps.size(), leftReads.size());
    const auto numRightTaps = std::min (rightTaps.size(), rightReads.size());

    auto bandwidthFilter = bandwidthState;
    auto leftDamp = leftDampState, rightDamp = rightDampState;
    auto leftOut = leftTankOut, rightOut = rightTankOut;
    auto phase = lfoPhase;
    const auto tankDecay = decay, tankDamping = damping, diffusion2 = decayDiffusion2, stereoWidth = width, depth = excursion;

    const auto allpass = [] (const LineView& line, unsigned at, float x, float coefficient) noexcept
    {
        const auto d = line.read (at, line.length);
        const auto v = x - coefficient * d;
        line.write (at, v);
        return coefficient * v + d;
    };

    const auto modulatedAllpass = [] (const LineView& line, unsigned at, float x, float modulation) noexcept
    {
        auto d = 0.0f;

        if (juce::exactlyEqual (modulation, 0.0f))
        {
            d = line.read (at, line.length);
        }
        else
        {
            const auto position = static_cast<float> (line.length) + modulation;
            const auto whole = static_cast<int> (position);
            const auto fraction = position - static_cast<float> (whole);
            const auto first = line.read (at, whole);
            d = first + (line.read (at, whole + 1) - first) * fraction;
        }

        const auto v = x + modulatedAllpassCoefficient * d;
        line.write (at, v);
        return d - modulatedAllpassCoefficient * v;
    };

    // The delay step writes first, then reads with the index already moved on.
    const auto delay = [] (const LineView& line, unsigned at, float x) noexcept
    {
        line.write (at, x);
        return line.read (at + 1u, line.length);
    };

    for (auto start = 0; start < numSamples; start += lfoPieceLength)
    {
        const auto length = std::min (lfoPieceLength, numSamples - start);

        // The LFO for the piece: the phases, then both sines of every sample at once.
        for (auto k = 0; k < length; ++k)
        {
            phase += lfoIncrement;

            if (phase > twoPi)
                phase -= twoPi;

            lfoScratch[static_cast<size_t> (k)] = phase;
            lfoScratch[static_cast<size_t> (lfoPieceLength + k)] = phase + quarterTurn;
        }

        sinebatch::sinInPlace (lfoScratch.data(), length);
        sinebatch::sinInPlace (lfoScratch.data() + lfoPieceLength, length);

        // The input band limit and the diffusers for the piece: nothing in them depends on the
        // tank, so they run first, in a loop of their own with a short chain per sample.
        for (auto k = 0; k < length; ++k)
        {
            const auto j = start + k;
            const auto x = inRight != nullptr ? (inLeft[j] + inRight[j]) * 0.5f : inLeft[j];

            bandwidthFilter = (x - bandwidthFilter) * bandwidth + bandwidthFilter;

            auto diffused = bandwidthFilter;

            for (auto d = 0; d < 4; ++d)
                diffused = allpass (diffusers[d], count + static_cast<unsigned> (k), diffused, inputCoefficients[d]);

            diffusedScratch[static_cast<size_t> (k)] = diffused;
        }

        for (auto k = 0; k < length; ++k, ++count)
        {
            const auto j = start + k;
            const auto diffused = diffusedScratch[static_cast<size_t> (k)];
            const auto modulationLeft = lfoScratch[static_cast<size_t> (k)] * depth;
            const auto modulationRight = lfoScratch[static_cast<size_t> (lfoPieceLength + k)] * depth;

            // Both halves are fed by the other half's output of the previous sample.
            auto left = modulatedAllpass (leftModulated, count, tankDecay * rightOut + diffused, modulationLeft);
            left = delay (l1, count, left);
            leftDamp = (left - leftDamp) * (1.0f - tankDamping) + leftDamp;
            left = allpass (leftFixed, count, leftDamp * tankDecay, diffusion2);
            left = delay (l2, count, left);

            auto right = modulatedAllpass (rightModulated, count, tankDecay * leftOut + diffused, modulationRight);
            right = delay (r1, count, right);
            rightDamp = (right - rightDamp) * (1.0f - tankDamping) + rightDamp;
            right = allpass (rightFixed, count, rightDamp * tankDecay, diffusion2);
            right = delay (r2, count, right);

            leftOut = left;
            rightOut = right;

            // The taps read after this sample's writes.
            auto yL = 0.0f;
            auto yR = 0.0f;

            for (size_t t = 0; t < numLeftTaps; ++t)
                yL += leftReads[t].sign * leftReads[t].line.read (count + 1u, leftReads[t].offset);

            for (size_t t = 0; t < numRightTaps; ++t)
                yR += rightReads[t].sign * rightReads[t].line.read (count + 1u, rightReads[t].offset);

            const auto mid = (yR * outputLevel + yL * outputLevel) * 0.5f;
            const auto side = (yL * outputLevel - yR * outputLevel) * 0.5f * stereoWidth;

            outLeft[j] = side + mid;

            if (outRight != nullptr)
                outRight[j] = mid - side;
        }
    }

    for (auto* line : lines)
        line->writeIndex = static_cast<int> (count & static_cast<unsigned> (line->mask));

    bandwidthState = bandwidthFilter;
    leftDampState = leftDamp;
    rightDampState = rightDamp;
    leftTankOut = leftOut;
    rightTankOut = rightOut;
    lfoPhase = phase;
}
