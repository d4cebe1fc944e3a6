#include "PlateReverb.h"

#include "SineBatch.h"

#include <cmath>
#include <tuple>

namespace
{
// The tank's lengths and taps are tuned at this rate and scaled to the running one.
constexpr double baseRate = 29761.0;

constexpr float modulatedAllpassCoefficient = 0.7f;
constexpr float outputLevel = 0.6f;
constexpr size_t tapsPerSide = 7;
constexpr float inputCoefficients[] = { 0.75f, 0.75f, 0.625f, 0.625f };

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

    // A piece may be no longer than the shortest reach of a feedback path through a line, so
    // that every value a stage reads in it was written before it began: an allpass or a delay
    // reads its own input length samples back (a delay after its write, so one less), a
    // modulated allpass at least the excursion and a rounding less, and a tap read after the
    // piece must find its sample not yet overwritten in the line's buffer.
    pieceLength = maxPieceLength;

    for (const auto& element : elements)
    {
        const auto& line = element.line;
        const auto reach = element.isModulated ? line.length - static_cast<int> (std::ceil (excursion)) - 2 : line.length - 1;
        pieceLength = std::min (pieceLength, reach);
    }

    for (const auto* taps : { &leftTaps, &rightTaps })
        for (const auto& t : *taps)
            pieceLength = std::min (pieceLength, t.line->mask + 2 - t.offset);

    pieceLength = std::max (1, pieceLength);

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
/** A line as a piece's loops see it: its memory and mask. Every line is written exactly once
    per sample and all start at index 0, so each one's write index is the shared sample count
    masked by its size, and one counter serves them all. */
struct LineView
{
    float* data;
    unsigned mask;
    int length;

    /** `ReverbDelayLine::read` with the line's write index at count. */
    float read (unsigned count, int offset) const noexcept { return data[(count + 1u - static_cast<unsigned> (offset)) & mask]; }
    void write (unsigned count, float sample) const noexcept { data[(count + 1u) & mask] = sample; }

    /** Where a run of reads of offset begins (as read (count, offset)) or a run of writes. */
    unsigned readIndex (unsigned count, int offset) const noexcept { return (count + 1u - static_cast<unsigned> (offset)) & mask; }
    unsigned writeIndex (unsigned count) const noexcept { return (count + 1u) & mask; }
};

LineView viewOf (ReverbDelayLine& line) noexcept
{
    return { line.buffer.data(), static_cast<unsigned> (line.mask), line.length };
}

/** A position in a line's memory that moves on by one per sample. */
struct Cursor
{
    float* data;
    unsigned mask;
    unsigned index;
};

/** Splits length samples into runs over which no cursor wraps, and calls
    body (first, runLength, pointer at each cursor...) for each, so the loop in the body sees
    plain contiguous memory. */
template <typename Body, typename... Cursors>
void forEachRun (int length, Body&& body, Cursors... cursors) noexcept
{
    for (auto first = 0; first < length;)
    {
        auto run = static_cast<unsigned> (length - first);
        ((run = std::min (run, cursors.mask + 1u - cursors.index)), ...);
        body (first, static_cast<int> (run), (cursors.data + cursors.index)...);
        ((cursors.index = (cursors.index + run) & cursors.mask), ...);
        first += static_cast<int> (run);
    }
}

/** forEachRun for a set of cursors given to the body as an array. */
template <size_t numCursors, typename Body>
void forEachRun (int length, std::array<Cursor, numCursors> cursors, Body&& body) noexcept
{
    for (auto first = 0; first < length;)
    {
        auto run = static_cast<unsigned> (length - first);
        std::array<float*, numCursors> sources {};

        for (size_t c = 0; c < numCursors; ++c)
        {
            run = std::min (run, cursors[c].mask + 1u - cursors[c].index);
            sources[c] = cursors[c].data + cursors[c].index;
        }

        body (first, static_cast<int> (run), sources);

        for (auto& cursor : cursors)
            cursor.index = (cursor.index + run) & cursor.mask;

        first += static_cast<int> (run);
    }
}

/** One modulated allpass step at a sample count: the line read at its length moved by the
    modulation (linearly between the two samples around it), then written. */
float modulatedAllpass (const LineView& line, unsigned at, float x, float modulation) noexcept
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
}

/** A modulated allpass over a piece, from its input into the next line. Within a piece its
    reads never reach its own writes, so four samples go at once where there is SSE2: the
    arithmetic of each lane is that of modulatedAllpass, a zero modulation included. */
void modulatedAllpassRun (const LineView& line, const LineView& next, unsigned count, const float* input, const float* sines, float depth, int length) noexcept
{
    auto k = 0;

   #if SELVANE_DOUBLE_BATCH_SSE2
    const auto depths = _mm_set1_ps (depth);
    const auto lineLength = _mm_set1_ps (static_cast<float> (line.length));
    const auto coefficient = _mm_set1_ps (modulatedAllpassCoefficient);
    const auto mask = _mm_set1_epi32 (static_cast<int> (line.mask));
    const auto offsets = _mm_setr_epi32 (1, 2, 3, 4);

    for (; k + 4 <= length; k += 4)
    {
        const auto at = count + static_cast<unsigned> (k);
        const auto modulation = _mm_mul_ps (_mm_loadu_ps (sines + k), depths);
        const auto position = _mm_add_ps (lineLength, modulation);
        const auto whole = _mm_cvttps_epi32 (position);
        const auto fraction = _mm_sub_ps (position, _mm_cvtepi32_ps (whole));

        // read (at, whole): the index at + 1 - whole; read (at, whole + 1) is the one before.
        // The LFO is slow, so the four wholes are nearly always the same: then both reads are
        // four neighbours each, unless the line wraps among them.
        const auto indices = _mm_and_si128 (_mm_sub_epi32 (_mm_add_epi32 (_mm_set1_epi32 (static_cast<int> (at)), offsets), whole), mask);
        const auto firstIndex = static_cast<unsigned> (_mm_cvtsi128_si32 (indices));
        const auto sameWhole = _mm_movemask_ps (_mm_castsi128_ps (_mm_cmpeq_epi32 (whole, _mm_shuffle_epi32 (whole, 0)))) == 15;
        __m128 first, second;

        if (sameWhole && firstIndex >= 1u && firstIndex + 3u <= line.mask)
        {
            first = _mm_loadu_ps (line.data + firstIndex);
            second = _mm_loadu_ps (line.data + firstIndex - 1);
        }
        else
        {
            alignas (16) unsigned index[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (index), indices);
            alignas (16) float firstValues[4], secondValues[4];

            for (auto j = 0; j < 4; ++j)
            {
                firstValues[j] = line.data[index[j]];
                secondValues[j] = line.data[(index[j] - 1u) & line.mask];
            }

            first = _mm_load_ps (firstValues);
            second = _mm_load_ps (secondValues);
        }

        const auto interpolated = _mm_add_ps (first, _mm_mul_ps (_mm_sub_ps (second, first), fraction));

        // With no modulation the read is at the length itself, which is where first comes from.
        const auto still = _mm_cmpeq_ps (modulation, _mm_setzero_ps());
        const auto d = _mm_or_ps (_mm_and_ps (still, first), _mm_andnot_ps (still, interpolated));

        const auto v = _mm_add_ps (_mm_loadu_ps (input + k), _mm_mul_ps (coefficient, d));
        const auto y = _mm_sub_ps (d, _mm_mul_ps (coefficient, v));

        // The four writes, in one store where the line does not wrap among them.
        const auto store = [at] (const LineView& target, __m128 values) noexcept
        {
            const auto index = target.writeIndex (at);

            if (index + 3u <= target.mask)
            {
                _mm_storeu_ps (target.data + index, values);
                return;
            }

            alignas (16) float lanes[4];
            _mm_store_ps (lanes, values);

            for (auto j = 0u; j < 4u; ++j)
                target.write (at + j, lanes[j]);
        };

        store (line, v);
        store (next, y);
    }
   #endif

    for (; k < length; ++k)
    {
        const auto at = count + static_cast<unsigned> (k);
        next.write (at, modulatedAllpass (line, at, input[k], sines[k] * depth));
    }
}
} // namespace

void PlateReverb::beginBlock() noexcept
{
    // The largest line's write index is the sample count modulo its size, and every other
    // size divides it.
    const ReverbDelayLine* lines[] = { &inputDiffusers[0], &inputDiffusers[1], &inputDiffusers[2], &inputDiffusers[3],
                                       &leftModulatedAllpass, &rightModulatedAllpass, &leftAllpass, &rightAllpass,
                                       &leftDelay1, &leftDelay2, &rightDelay1, &rightDelay2 };
    const auto* largest = lines[0];

    for (const auto* line : lines)
        if (line->mask > largest->mask)
            largest = line;

    sampleCount = static_cast<unsigned> (largest->writeIndex);
}

void PlateReverb::endBlock() noexcept
{
    ReverbDelayLine* lines[] = { &inputDiffusers[0], &inputDiffusers[1], &inputDiffusers[2], &inputDiffusers[3],
                                 &leftModulatedAllpass, &rightModulatedAllpass, &leftAllpass, &rightAllpass,
                                 &leftDelay1, &leftDelay2, &rightDelay1, &rightDelay2 };

    for (auto* line : lines)
        line->writeIndex = static_cast<int> (sampleCount & static_cast<unsigned> (line->mask));
}

// After the input loop, every stage runs over the whole piece in a loop of its own.
void PlateReverb::processPiece (float* outLeft, float* outRight, int length) noexcept
{
    const auto count = sampleCount;
    const auto n = static_cast<size_t> (length);

    // Without SSE2 the input loop leaves the LFO's phases, and their sines are taken here at once.
   #if ! SELVANE_DOUBLE_BATCH_SSE2
    sinebatch::sinInPlace (lfoScratch.data(), length);
    sinebatch::sinInPlace (lfoScratch.data() + maxPieceLength, length);
   #endif

    // The four diffusers in one pass over the piece, in place on the band-limited input: each
    // reads its line length samples back and writes its newest sample.
    auto* diffused = diffusedScratch.data();
    std::array<Cursor, 8> diffuserCursors {};

    for (size_t d = 0; d < 4; ++d)
    {
        const auto line = viewOf (inputDiffusers[d]);
        diffuserCursors[d] = { line.data, line.mask, line.readIndex (count, line.length) };
        diffuserCursors[4 + d] = { line.data, line.mask, line.writeIndex (count) };
    }

    forEachRun (length, diffuserCursors, [diffused] (int first, int run, const std::array<float*, 8>& at) noexcept
    {
        auto i = 0;

       #if SELVANE_DOUBLE_BATCH_SSE2
        for (; i + 4 <= run; i += 4)
        {
            auto x = _mm_loadu_ps (diffused + first + i);

            for (size_t d = 0; d < 4; ++d)
            {
                const auto coefficient = _mm_set1_ps (inputCoefficients[d]);
                const auto delayed = _mm_loadu_ps (at[d] + i);
                const auto v = _mm_sub_ps (x, _mm_mul_ps (coefficient, delayed));
                _mm_storeu_ps (at[4 + d] + i, v);
                x = _mm_add_ps (_mm_mul_ps (coefficient, v), delayed);
            }

            _mm_storeu_ps (diffused + first + i, x);
        }
       #endif

        for (; i < run; ++i)
        {
            auto x = diffused[first + i];

            for (size_t d = 0; d < 4; ++d)
            {
                const auto delayed = at[d][i];
                const auto v = x - inputCoefficients[d] * delayed;
                at[4 + d][i] = v;
                x = inputCoefficients[d] * v + delayed;
            }

            diffused[first + i] = x;
        }
    });

    const auto leftModulated = viewOf (leftModulatedAllpass), rightModulated = viewOf (rightModulatedAllpass);
    const auto l1 = viewOf (leftDelay1), l2 = viewOf (leftDelay2), r1 = viewOf (rightDelay1), r2 = viewOf (rightDelay2);
    const auto tankDecay = decay, depth = excursion;

    // Each half's input: the diffused input and the other half's output of the previous sample,
    // which its second delay still holds (for the first sample, the one kept from the last piece).
    auto* leftInput = leftInputScratch.data();
    auto* rightInput = rightInputScratch.data();

    forEachRun (length, std::array<Cursor, 2> { Cursor { l2.data, l2.mask, l2.readIndex (count, l2.length) }, Cursor { r2.data, r2.mask, r2.readIndex (count, r2.length) } },
                [&] (int first, int run, const std::array<float*, 2>& previous) noexcept
    {
        auto* __restrict xL = leftInput + first;
        auto* __restrict xR = rightInput + first;
        const auto* __restrict diffusedRun = diffused + first;
        const auto* __restrict leftPrevious = previous[0];
        const auto* __restrict rightPrevious = previous[1];

        for (auto i = 0; i < run; ++i)
        {
            xL[i] = tankDecay * rightPrevious[i] + diffusedRun[i];
            xR[i] = tankDecay * leftPrevious[i] + diffusedRun[i];
        }
    });

    leftInput[0] = tankDecay * rightTankOut + diffused[0];
    rightInput[0] = tankDecay * leftTankOut + diffused[0];

    // The second delays' last outputs: each writes first, then reads with the index moved on.
    const auto last = count + static_cast<unsigned> (length - 1);
    leftTankOut = l2.read (last + 1u, l2.length);
    rightTankOut = r2.read (last + 1u, r2.length);

    // The modulated allpasses, into the first delays.
    modulatedAllpassRun (leftModulated, l1, count, leftInput, lfoScratch.data(), depth, length);
    modulatedAllpassRun (rightModulated, r1, count, rightInput, lfoScratch.data() + maxPieceLength, depth, length);

    // The fixed allpasses, into the second delays.
    const auto diffusion2 = decayDiffusion2;

    for (auto [allpassLine, input, delayLine] : { std::tuple { &leftAllpass, leftScratch.data(), &l2 }, std::tuple { &rightAllpass, rightScratch.data(), &r2 } })
    {
        const auto line = viewOf (*allpassLine);

        forEachRun (length, [input = input, diffusion2] (int first, int run, float* delayed, float* written, float* next) noexcept
        {
            auto* __restrict x = input + first;
            const auto* __restrict d = delayed;
            auto* __restrict v = written;
            auto* __restrict y = next;

            for (auto i = 0; i < run; ++i)
            {
                v[i] = x[i] - diffusion2 * d[i];
                y[i] = diffusion2 * v[i] + d[i];
            }
        }, Cursor { line.data, line.mask, line.readIndex (count, line.length) }, Cursor { line.data, line.mask, line.writeIndex (count) },
           Cursor { delayLine->data, delayLine->mask, delayLine->writeIndex (count) });
    }

    // The taps, read after the piece's writes, summed in order for each sample, then the
    // output's mid and side.
    const auto stereoWidth = width;
    const auto tapCursor = [count] (const ReverbTap& tap) noexcept
    {
        const auto mask = static_cast<unsigned> (tap.line->mask);
        return Cursor { const_cast<float*> (tap.line->buffer.data()), mask, (count + 2u - static_cast<unsigned> (tap.offset)) & mask };
    };

    const auto mix = [stereoWidth] (float yL, float yR, float& left, float* right) noexcept
    {
        const auto mid = (yR * outputLevel + yL * outputLevel) * 0.5f;
        const auto side = (yL * outputLevel - yR * outputLevel) * 0.5f * stereoWidth;
        left = side + mid;

        if (right != nullptr)
            *right = mid - side;
    };

    const auto unitSigns = [] (const std::vector<ReverbTap>& taps) noexcept
    {
        return std::all_of (taps.begin(), taps.end(), [] (const ReverbTap& tap) { return tap.sign == 1 || tap.sign == -1; });
    };

    if (leftTaps.size() == tapsPerSide && rightTaps.size() == tapsPerSide && unitSigns (leftTaps) && unitSigns (rightTaps))
    {
        // Each side's sum in a pass of its own, into the scratch the allpasses are done with.
        for (auto [taps, sums] : { std::pair { &leftTaps, leftScratch.data() }, std::pair { &rightTaps, rightScratch.data() } })
        {
            std::array<Cursor, tapsPerSide> cursors {};
            std::array<float, tapsPerSide> signs {};

            for (size_t t = 0; t < tapsPerSide; ++t)
            {
                cursors[t] = tapCursor ((*taps)[t]);
                signs[t] = static_cast<float> ((*taps)[t].sign);
            }

            forEachRun (length, cursors, [sums = sums, &signs] (int first, int run, const std::array<float*, tapsPerSide>& sources) noexcept
            {
                auto i = 0;

               #if SELVANE_DOUBLE_BATCH_SSE2
                // A sign of -1 times a sample is that sample with its sign bit flipped.
                __m128 flips[tapsPerSide];

                for (size_t t = 0; t < tapsPerSide; ++t)
                    flips[t] = _mm_set1_ps (signs[t] < 0.0f ? -0.0f : 0.0f);

                for (; i + 4 <= run; i += 4)
                {
                    auto y = _mm_setzero_ps();

                    for (size_t t = 0; t < tapsPerSide; ++t)
                        y = _mm_add_ps (y, _mm_xor_ps (flips[t], _mm_loadu_ps (sources[t] + i)));

                    _mm_storeu_ps (sums + first + i, y);
                }
               #endif

                for (; i < run; ++i)
                {
                    auto y = 0.0f;

                    for (size_t t = 0; t < tapsPerSide; ++t)
                        y += signs[t] * sources[t][i];

                    sums[first + i] = y;
                }
            });
        }

        auto k = 0;

       #if SELVANE_DOUBLE_BATCH_SSE2
        const auto level = _mm_set1_ps (outputLevel), half = _mm_set1_ps (0.5f), spread = _mm_set1_ps (stereoWidth);

        for (; k + 4 <= length; k += 4)
        {
            const auto yL = _mm_loadu_ps (leftScratch.data() + k), yR = _mm_loadu_ps (rightScratch.data() + k);
            const auto mid = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (yR, level), _mm_mul_ps (yL, level)), half);
            const auto side = _mm_mul_ps (_mm_mul_ps (_mm_sub_ps (_mm_mul_ps (yL, level), _mm_mul_ps (yR, level)), half), spread);
            _mm_storeu_ps (outLeft + k, _mm_add_ps (side, mid));

            if (outRight != nullptr)
                _mm_storeu_ps (outRight + k, _mm_sub_ps (mid, side));
        }
       #endif

        for (; k < length; ++k)
        {
            const auto j = static_cast<size_t> (k);
            mix (leftScratch[j], rightScratch[j], outLeft[j], outRight != nullptr ? outRight + j : nullptr);
        }
    }
    else
    {
        const auto sum = [count] (const std::vector<ReverbTap>& taps, size_t k) noexcept
        {
            auto y = 0.0f;

            for (const auto& tap : taps)
                y += static_cast<float> (tap.sign) * tap.line->buffer[(count + 2u + static_cast<unsigned> (k) - static_cast<unsigned> (tap.offset)) & static_cast<unsigned> (tap.line->mask)];

            return y;
        };

        for (size_t k = 0; k < n; ++k)
        {
            const auto yL = sum (leftTaps, k), yR = sum (rightTaps, k);

            mix (yL, yR, outLeft[k], outRight != nullptr ? outRight + k : nullptr);
        }
    }

    sampleCount = count + static_cast<unsigned> (length);
}
