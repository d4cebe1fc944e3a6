#pragma once

#include <array>
#include <limits>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "FilterStates.h"
#include "TubeTables.h"
#include "TwoChannelOversampler.h"

/** The compressor's settings, as the processor reads them once per block. */
struct CompressorSettings
{
    float thresholdDb = -18.0f;
    float ratio = 4.0f;
    float attackMs = 10.0f;
    float releaseMs = 150.0f;
    float driveDb = 6.0f;
    float makeupDb = 0.0f;
    bool enabled = true;
    int tubeIndex = 0;
};

/** Feed-forward peak compressor whose gain feeds a simulated tube stage at twice the rate:
    pass A (base rate) side chain and gain, pass B (2x) Miller pole, tube curve, low-band
    saturation and output low-pass, pass C (base rate) DC blocker, makeup and the on/off mix
    with the input, which is delayed by the reported latency so that the stage's timing is the
    same whether it is on or off. */
class TubeCompressor
{
public:
    TubeCompressor();

    /** Resets and sizes everything for a rate and a largest block; call before `process`. */
    void prepare (double newSampleRate, int maximumBlockSize, const CompressorSettings& settings);

    /** Gain-computer constants, smoother targets, and the tube table when its index changed. */
    void setParameters (const CompressorSettings& settings);

    /** Processes every sample of the buffer in place, for 1 or 2 channels. The buffer must hold
        no more samples than the block size given to `prepare`. */
    void process (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    /** The oversampler's latency in base-rate samples (3.137 for its one 2x stage). */
    float getLatencyInSamples() const noexcept;

    /** The static gain change in dB of the soft-knee (8 dB) gain computer for a side-chain level. */
    static float computeGainTarget (float levelDb, float thresholdDb, float ratio) noexcept;

    /** The exponents x, as doubles, for which expf (x) is sure to be a given coefficient: exp of
        the whole span lies inside the coefficient's rounding interval with a 64th of a unit in
        the last place to spare on each side, more than the library's expf errs beyond half a
        unit (glibc's errs by at most 0.502 units). Empty (NaN bounds) for a coefficient that is
        not finite and positive. */
    struct ReleaseSpan
    {
        double low = std::numeric_limits<double>::quiet_NaN();
        double high = std::numeric_limits<double>::quiet_NaN();

        bool contains (double x) const noexcept { return x >= low && x <= high; }
    };

    static ReleaseSpan releaseExponentSpan (float coefficient) noexcept;

    /** The curve of a table at a grid drive relative to the bias, linearly interpolated; 0 for a
        drive that is not finite. */
    static float lookUp (const TubeTable& table, float gridDrive) noexcept;

    // The state, in the order the stage's Part lists it; public so that tests can look inside.
    double sampleRate = 44100.0;
    float thresholdDb = -18.0f;
    float ratio = 4.0f;
    float attackCoeff = 0.0f;
    float releaseMs = 150.0f;
    float gainDb = 0.0f;
    float releaseMemory = 0.0f;
    float releaseMemoryCoeff = 0.999f;
    float dcCoeff = 0.999f;
    std::array<float, 2> dcLastInput { 0.0f, 0.0f };
    std::array<float, 2> dcLastOutput { 0.0f, 0.0f };
    std::array<SvfState, 2> detectorFilters {};
    std::array<OnePoleState, 2> millerFilters {};
    std::array<OnePoleState, 2> lowBandFilters {};
    std::array<SvfState, 2> outputFilters {};
    juce::dsp::Oversampling<float> oversampler;
    juce::AudioBuffer<float> workBuffer;
    const TubeTable* currentTable = nullptr;
    const TubeTable* previousTable = nullptr;
    int currentTubeIndex = -1;
    float crossfade = 1.0f;
    float crossfadeStep = 0.001f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> driveSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> makeupSmoother;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> onSmoother;
    float blockMinGainDb = 0.0f;
    float blockMaxTubeLevel = 0.0f;

    // The dry side of the on/off mix, delayed by the reported (rounded) latency, per channel.
    static constexpr int maxDryDelaySamples = 8;
    int dryDelaySamples = 0;
    std::array<std::array<float, maxDryDelaySamples>, 2> dryDelayLines {};
    std::array<int, 2> dryDelayPositions { 0, 0 };

private:
    static constexpr int maxChannels = 2;

    template <int numCh>
    void processPiece (const std::array<float*, maxChannels>& io, int numSamples) noexcept;
    template <int numCh, typename Oversampler>
    void runPasses (const std::array<float*, maxChannels>& io, int numSamples, Oversampler& oversampling) noexcept;

    float delayDry (int channel, float input) noexcept;

    // Does what `oversampler`'s one stage does (its maximum-quality transition widths and
    // stop-band gains), both channels at once; `oversampler` still reports the latency.
    TwoChannelOversampler halfBand;

    // The last release coefficient and the span of exponents that give it (see
    // releaseExponentSpan); NaN bounds hold nothing.
    ReleaseSpan releaseSpan;
    float lastReleaseCoefficient = 0.0f;

    // What one piece of the block hands from one stage to the next: the input and its gain
    // factor (pass A to B); per base-rate sample, for both of its oversampled samples (lanes 0
    // and 1, then 2 and 3), their places on the curve (B's first stage to its second), the tube
    // stage's output before the low band is saturated and the low band, and the saturation's
    // input (numCh values per oversampled sample).
    static constexpr int pieceLength = 32;
    static constexpr int pipelineDepth = 4;

    struct CurvePosition
    {
        std::array<int, 4> index;
        FloatLanes fraction, finite, drive, fades;
        int fading;   // 0: neither of the two crossfades, 1: the first, 2: both
    };

    struct Piece
    {
        std::array<FloatLanes, pieceLength> work;
        std::array<float, pieceLength> gainFactors;
        std::array<CurvePosition, pieceLength> curvePositions;
        std::array<FloatLanes, pieceLength> tube, lowBand;
        std::array<float, maxChannels * 2 * pieceLength> saturation;
    };

    // One per stage: each piece stays in its buffer from pass A to pass C.
    std::array<Piece, pipelineDepth> pieces {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeCompressor)
};
