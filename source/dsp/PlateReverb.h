#pragma once

#include <algorithm>
#include <array>
#include <vector>

#include <juce_core/juce_core.h>

#include "SineBatch.h"

/** A circular delay memory whose size is a power of two, so every index is a bitwise and. */
struct ReverbDelayLine
{
    std::vector<float> buffer;
    int mask = 0;
    int writeIndex = 0;
    int length = 1;
    float modulationMargin = 0.0f;   // extra room for the modulated allpasses' excursion

    /** Allocates the smallest power of two of at least minimumSize + 4 samples, zeroed. */
    void setSize (int minimumSize);

    /** Before the next write: the sample that will then be offset samples old. After a write:
        the sample written offset - 1 samples before the newest. */
    float read (int offset) const noexcept { return buffer[(size_t) ((writeIndex + 1 - offset) & mask)]; }

    void write (float sample) noexcept
    {
        writeIndex = (writeIndex + 1) & mask;
        buffer[(size_t) writeIndex] = sample;
    }
};

/** One signed output tap into a tank element. */
struct ReverbTap
{
    const ReverbDelayLine* line = nullptr;
    int offset = 1;
    int sign = 1;
};

/** Figure-of-eight plate: input band limit and diffusers feeding a tank of two cross-coupled
    halves, read out through seven taps per side. Lengths are given at 29761 Hz and scaled. */
class PlateReverb
{
public:
    PlateReverb() = default;

    /** Rebuilds every length, tap and buffer for the rate and clears all state. */
    void prepare (double newSampleRate);

    /** Size, damping and width as fractions; each is clamped to 0 ... 1. */
    void setParameters (float size, float dampingAmount, float stereoWidth) noexcept;

    /** The right input and output may be null (mono); inputs and outputs may share memory. */
    void process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
    {
        if (inRight != nullptr)
            processFrom ([inLeft, inRight] (int j) noexcept { return (inLeft[j] + inRight[j]) * 0.5f; }, outLeft, outRight, numSamples);
        else
            processFrom ([inLeft] (int j) noexcept { return inLeft[j]; }, outLeft, outRight, numSamples);
    }

    /** As process, with the mono input given sample by sample: monoInput (j) is called once for
        each j in order, before output j is written. Whatever recursion feeds the input then runs
        in the same loop as the plate's own short recursions (the input band limit, the LFO
        phase and the tank's damping), so all these chains overlap. */
    template <typename MonoInput>
    void processFrom (MonoInput&& monoInput, float* outLeft, float* outRight, int numSamples) noexcept
    {
        if (numSamples <= 0 || leftDelay1.buffer.empty())
            return;

        beginBlock();
        auto filter = bandwidthState;
        auto phase = lfoPhase;
        auto leftDamp = leftDampState, rightDamp = rightDampState;
        const auto increment = lfoIncrement, feed = 1.0f - damping, tankDecay = decay;
        const auto leftFirst = outputReader (leftDelay1), rightFirst = outputReader (rightDelay1);

        for (auto start = 0; start < numSamples; start += pieceLength)
        {
            const auto length = std::min (pieceLength, numSamples - start);
            const auto count = sampleCount;

            // One sample of the input, the LFO phase and the damping (which reads the first
            // delays' outputs, never reached by the piece's own writes); gives the phase.
            const auto step = [&] (int k) noexcept
            {
                const auto i = static_cast<size_t> (k);
                const auto at = count + static_cast<unsigned> (k);
                filter = (monoInput (start + k) - filter) * bandwidthCoefficient + filter;
                diffusedScratch[i] = filter;

                phase += increment;

                if (phase > lfoPeriod)
                    phase -= lfoPeriod;

                leftDamp = (leftFirst.at (at) - leftDamp) * feed + leftDamp;
                rightDamp = (rightFirst.at (at) - rightDamp) * feed + rightDamp;
                leftScratch[i] = leftDamp * tankDecay;
                rightScratch[i] = rightDamp * tankDecay;
                return phase;
            };

            auto k = 0;

           #if SELVANE_DOUBLE_BATCH_SSE2
            // Two samples at a time, with the sines of their LFO phases taken as pairs: that work
            // has the time the input's recursion leaves free.
            for (; k + 2 <= length; k += 2)
            {
                const auto first = step (k);
                const auto second = step (k + 1);
                const auto left = _mm_cvtpd_ps (sinebatch::detail::sinTwo (_mm_setr_pd (first, second)));
                const auto right = _mm_cvtpd_ps (sinebatch::detail::sinTwo (_mm_setr_pd (first + lfoQuarterTurn, second + lfoQuarterTurn)));
                _mm_storel_pi (reinterpret_cast<__m64*> (lfoScratch.data() + k), left);
                _mm_storel_pi (reinterpret_cast<__m64*> (lfoScratch.data() + maxPieceLength + k), right);
            }

            if (k < length)
            {
                const auto last = step (k);
                lfoScratch[static_cast<size_t> (k)] = static_cast<float> (sinebatch::detail::sinOne (last));
                lfoScratch[static_cast<size_t> (maxPieceLength + k)] = static_cast<float> (sinebatch::detail::sinOne (last + lfoQuarterTurn));
            }
           #else
            // The phases; their sines are taken at once for the piece.
            for (; k < length; ++k)
            {
                const auto current = step (k);
                lfoScratch[static_cast<size_t> (k)] = current;
                lfoScratch[static_cast<size_t> (maxPieceLength + k)] = current + lfoQuarterTurn;
            }
           #endif

            processPiece (outLeft + start, outRight != nullptr ? outRight + start : nullptr, length);
        }

        bandwidthState = filter;
        lfoPhase = phase;
        leftDampState = leftDamp;
        rightDampState = rightDamp;
        endBlock();
    }

    double sampleRate = 44100.0;
    float decayDiffusion2 = 0.5f;
    float decay = 0.5f;
    float damping = 0.0005f;
    float width = 1.0f;

    ReverbDelayLine inputDiffusers[4];
    ReverbDelayLine leftModulatedAllpass, rightModulatedAllpass;
    ReverbDelayLine leftAllpass, rightAllpass;
    ReverbDelayLine leftDelay1, leftDelay2, rightDelay1, rightDelay2;

    std::vector<ReverbTap> leftTaps, rightTaps;

    float bandwidthState = 0.0f;
    float leftDampState = 0.0f;
    float rightDampState = 0.0f;
    float leftTankOut = 0.0f;
    float rightTankOut = 0.0f;
    float excursion = 16.0f;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;

private:
    static constexpr float bandwidthCoefficient = 0.9995f;
    static constexpr int maxPieceLength = 256;

    static constexpr float lfoPeriod = 6.2831855f;
    static constexpr float lfoQuarterTurn = 1.5707964f;

    /** A delay's output (written first, then read length samples back) at a sample count. */
    struct OutputReader
    {
        const float* data;
        unsigned mask, start;

        float at (unsigned count) const noexcept { return data[(count + start) & mask]; }
    };

    static OutputReader outputReader (const ReverbDelayLine& line) noexcept
    {
        return { line.buffer.data(), static_cast<unsigned> (line.mask), 2u - static_cast<unsigned> (line.length) };
    }

    // The most samples a piece of a block takes at the prepared rate (at least 1): no stage of
    // a piece reads anything another stage writes in the same piece.
    int pieceLength = 1;
    unsigned sampleCount = 0;   // the largest line's write index; every line's is this masked

    // The LFO's two sines for a piece (without SSE2, their phases first): the left half's, then
    // the right half's.
    std::array<float, 2 * maxPieceLength> lfoScratch {};

    // The band-limited input of the piece, diffused in place, for the tank.
    std::array<float, maxPieceLength> diffusedScratch {};

    // Each half's damped signal, as its fixed allpass's input.
    std::array<float, maxPieceLength> leftScratch {}, rightScratch {};

    // Each half's input: the diffused input and the other half's output fed back.
    std::array<float, maxPieceLength> leftInputScratch {}, rightInputScratch {};

    void beginBlock() noexcept;
    void processPiece (float* outLeft, float* outRight, int length) noexcept;
    void endBlock() noexcept;

    // The taps point into this object's own lines.
    JUCE_DECLARE_NON_COPYABLE (PlateReverb)
};
