#pragma once

#include <array>

#include <juce_audio_basics/juce_audio_basics.h>

#include "FilterStates.h"

/** One channel of the de-esser's second-order high shelf (Q = 1/sqrt 2). */
struct ShelfState
{
    float g = 0.5f;          // tan (pi * frequency / rate)
    float s1 = 0.0f;
    float s2 = 0.0f;

    /** The shelf's per-sample coefficients for its base coefficient and the square root of
        the amplitude (channels with the same frequency share them). */
    struct Coefficients
    {
        float a1, a2, a3;
    };

    static Coefficients coefficientsFor (float g, float sqrtAmplitude) noexcept;

    /** Filters one sample through the shelf whose high-frequency gain is amplitude squared. */
    float process (float x, float amplitude, const Coefficients& coefficients) noexcept;

    void reset() noexcept { s1 = s2 = 0.0f; }
};

/** Dynamic high shelf against sibilance. The detector compares the energy above the shelf
    frequency with the energy of the whole mono sum, so the cut follows the voice's spectral
    balance rather than its level. */
class DeEsser
{
public:
    /** Clears the filters and envelopes and sets the time constants for the rate. The on/off
        ramp keeps its last target: 0 before the first block ever, so the stage fades in. */
    void prepare (double newSampleRate) noexcept;

    /** Shelf and detector frequency in hertz, kept below 0.45 of the rate. */
    void setFrequency (float frequencyHz) noexcept;

    /** Maps the amount (0 to 100 %) to the threshold (-4 to -18 dB) and depth (4 to 16 dB). */
    void setAmount (float amountPercent) noexcept;

    void setEnabled (bool shouldBeOn) noexcept;

    /** Processes every sample of the first numChannels (at most 2) channels in place. */
    void process (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    double sampleRate = 44100.0;
    ShelfState channelFilters[2];
    SvfState detector;
    float bandEnvelope = 1.0e-9f;
    float fullEnvelope = 1.0e-9f;
    float reductionDb = 0.0f;
    float envAttackCoeff = 0.0f;
    float envReleaseCoeff = 0.0f;
    float gainAttackCoeff = 0.0f;
    float gainReleaseCoeff = 0.0f;
    float thresholdDb = -8.0f;
    float depthDb = 8.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> onSmoother;

private:
    template <int numCh>
    void run (float* const* samples, int numSamples) noexcept;

    // Per sample of a piece: the detector's energy ratio and its logarithm (from the detector
    // to the reduction), the reduction, then the shelf's amplitude, its square root, its
    // coefficients and its output mix (from the reduction to the shelf). Two: the detector's
    // piece and the shelf's share one (they use different arrays), the reduction's is the other.
    static constexpr int pieceLength = 32;

    struct Piece
    {
        std::array<float, pieceLength> ratios, levels;
        std::array<float, pieceLength> amplitudes, sqrtAmplitudes;
        std::array<float, pieceLength> a1, a2, a3;
        std::array<float, pieceLength> mixDirect, mixBand, mixLow;
    };

    std::array<Piece, 2> pieces {};
};
