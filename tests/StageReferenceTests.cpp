// The stages' per-sample loops are written for speed: state held in locals, the two channels in
// one pass, libm calls made only where their result can change, JUCE's general-purpose delay
// lines and oversampler replaced by code that does the same arithmetic. Each is compared here
// with a plain implementation of the same arithmetic, one sample and one member at a time, on
// speech-like input and through the changes that take other paths (ramps, crossfades, silence,
// one channel, odd block sizes). They may differ only by float rounding.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/TanhBatch.h"
#include "dsp/TubeCompressor.h"

namespace
{
/** Syllables of a 140 Hz pulse and of hiss with pauses between them, a little different on the
    two channels, with a loud stretch that drives the compressor deep and a silent one. */
juce::AudioBuffer<float> makeSpeechLike (double sampleRate, double seconds)
{
    const auto numSamples = static_cast<int> (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (11);
    auto phase = 0.0;

    for (auto i = 0; i < numSamples; ++i)
    {
        const auto t = i / sampleRate;
        const auto syllable = std::fmod (t, 0.21) / 0.21;
        phase += 140.0 / sampleRate;
        const auto voiced = static_cast<float> (std::pow (std::abs (std::sin (juce::MathConstants<double>::pi * phase)), 8.0) - 0.2);
        const auto hiss = random.nextFloat() * 2.0f - 1.0f;
        const auto envelope = static_cast<float> (std::sin (juce::MathConstants<double>::pi * syllable));
        const auto loudness = t > 0.6 && t < 0.9 ? 4.0f : (t > 1.2 && t < 1.5 ? 0.0f : 1.0f);
        const auto sample = loudness * envelope * (syllable < 0.7 ? 0.4f * voiced : 0.1f * hiss);

        buffer.setSample (0, i, sample);
        buffer.setSample (1, i, 0.7f * sample + 0.01f * hiss * loudness);
    }

    return buffer;
}

/** The largest difference between two buffers, relative to the larger of 1 and the reference's
    own size, so that it reads in units of float rounding at unit level. */
float largestDifference (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected, int numChannels)
{
    auto largest = 0.0f;

    for (auto c = 0; c < numChannels; ++c)
        for (auto i = 0; i < actual.getNumSamples(); ++i)
        {
            const auto a = actual.getSample (c, i);
            const auto e = expected.getSample (c, i);

            if (std::isnan (a) != std::isnan (e))
                return std::numeric_limits<float>::infinity();

            largest = std::max (largest, std::abs (a - e) / std::max (1.0f, std::abs (e)));
        }

    return largest;
}

// A few units in the last place of a float at unit level.
constexpr float floatRounding = 4.0e-7f;

//==============================================================================
/** The float nearest to tanh x (the plain arithmetic's tanh, without libm's own rounding). */
float correctlyRoundedTanh (float x)
{
    return static_cast<float> (std::tanh (static_cast<long double> (x)));
}

float referenceLookUp (const TubeTable& table, float gridDrive)
{
    if (! std::isfinite (gridDrive))
        return 0.0f;

    const auto pos = std::clamp ((gridDrive + 80.0f) * 8192.0f / 160.0f, 0.0f, 8191.999f);
    const auto i0 = static_cast<int> (pos);
    return table.curve[static_cast<size_t> (i0)] + (pos - static_cast<float> (i0)) * (table.curve[static_cast<size_t> (i0) + 1] - table.curve[static_cast<size_t> (i0)]);
}

/** The compressor's three passes done the plain way on a stage's own members, with JUCE's
    oversampler; the stage is prepared and set by its own functions, which are not on trial. */
void referenceCompressorProcess (TubeCompressor& s, juce::AudioBuffer<float>& buffer, int numChannels)
{
    const auto numCh = std::clamp (std::min (numChannels, buffer.getNumChannels()), 0, 2);
    const auto numSamples = buffer.getNumSamples();
    const auto onTarget = s.onSmoother.getTargetValue();
    const auto fs = static_cast<float> (s.sampleRate);

    for (auto i = 0; i < numSamples; ++i)
    {
        auto peak = 0.0f;

        for (auto c = 0; c < numCh; ++c)
            peak = std::max (peak, std::abs (s.detectorFilters[(size_t) c].step (buffer.getSample (c, i)).highPass));

        const auto level = peak > 0.0f ? std::max (20.0f * std::log10 (peak), -120.0f) : -120.0f;
        const auto target = TubeCompressor::computeGainTarget (level, s.thresholdDb, s.ratio);
        const auto depth = std::clamp (-s.gainDb / 10.0f, 0.0f, 1.0f);
        s.releaseMemory = (s.releaseMemory - depth) * s.releaseMemoryCoeff + depth;
        const auto coefficient = s.gainDb > target
                                     ? s.attackCoeff
                                     : std::exp (-1.0f / (std::max ((3.0f * s.releaseMemory + 1.0f) * s.releaseMs, 0.01f) * 0.001f * fs));
        s.gainDb = (s.gainDb - target) * coefficient + target;
        const auto gain = std::pow (10.0f, s.gainDb * 0.05f);

        for (auto c = 0; c < numCh; ++c)
            s.workBuffer.setSample (c, i, buffer.getSample (c, i) * gain);

        s.blockMinGainDb = std::min (onTarget * s.gainDb, s.blockMinGainDb);
    }

    auto workBlock = juce::dsp::AudioBlock<float> (s.workBuffer).getSubsetChannelBlock (0, (size_t) numCh).getSubBlock (0, (size_t) numSamples);
    auto up = s.oversampler.processSamplesUp (juce::dsp::AudioBlock<const float> (workBlock));
    const auto scale = s.currentTable->outputScale;
    const auto refBias = static_cast<float> (-s.currentTable->bias);

    for (size_t j = 0; j < up.getNumSamples(); ++j)
    {
        const auto d = s.driveSmoother.getNextValue() * scale;
        const auto fading = s.previousTable != nullptr && s.crossfade < 1.0f;

        for (size_t c = 0; c < (size_t) numCh; ++c)
        {
            const auto v = s.millerFilters[c].step (up.getSample ((int) c, (int) j)) * d;
            auto out = referenceLookUp (*s.currentTable, v);

            if (fading)
            {
                const auto prev = referenceLookUp (*s.previousTable, v);
                out = prev + (out - prev) * s.crossfade;
            }

            const auto y = d > 0.0f ? out / d : 0.0f;
            const auto lf = s.lowBandFilters[c].step (y);
            const auto y2 = y + correctlyRoundedTanh (0.6f * lf) / 0.6f - lf;
            up.setSample ((int) c, (int) j, s.outputFilters[c].step (y2).lowPass);
            s.blockMaxTubeLevel = std::max (std::abs (v) / refBias * onTarget, s.blockMaxTubeLevel);
        }

        if (s.crossfade < 1.0f)
            s.crossfade = std::min (1.0f, s.crossfade + s.crossfadeStep);
    }

    s.oversampler.processSamplesDown (workBlock);

    for (auto i = 0; i < numSamples; ++i)
    {
        const auto mk = s.makeupSmoother.getNextValue();
        const auto on = s.onSmoother.getNextValue();

        for (size_t c = 0; c < (size_t) numCh; ++c)
        {
            const auto w = s.workBuffer.getSample ((int) c, i);
            const auto y = s.dcCoeff * s.dcLastOutput[c] + (w - s.dcLastInput[c]);
            s.dcLastInput[c] = w;
            s.dcLastOutput[c] = y;

            auto dry = buffer.getSample ((int) c, i);

            if (s.dryDelaySamples > 0)
            {
                auto& position = s.dryDelayPositions[c];
                std::swap (dry, s.dryDelayLines[c][(size_t) position]);
                position = position + 1 < s.dryDelaySamples ? position + 1 : 0;
            }

            buffer.setSample ((int) c, i, dry + (y * mk - dry) * on);
        }
    }
}

struct CompressorCase
{
    const char* name;
    int blockSize;
    int numChannels;
    float thresholdDb;
    float driveDb;
    // Mid-run changes: a tube change (crossfade), a drive change (ramp), switching off (ramp).
    bool changeTube, changeDrive, switchOff;
};
} // namespace

TEST (StageReference, CompressorMatchesThePlainArithmetic)
{
    const CompressorCase cases[] = {
        { "defaults, 512", 512, 2, -18.0f, 6.0f, false, false, false },
        { "deep compression, odd blocks", 300, 2, -36.0f, 6.0f, false, false, false },
        { "tube change while running", 64, 2, -24.0f, 12.0f, true, false, false },
        { "drive ramp and switching off", 2048, 2, -18.0f, 0.0f, false, true, true },
        { "one channel", 512, 1, -30.0f, 24.0f, true, true, false },
    };

    for (const auto& test : cases)
    {
        for (const auto rate : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (std::string (test.name) + " at " + std::to_string ((int) rate));
            const auto input = makeSpeechLike (rate, 2.0);
            auto fastOut = input;
            auto plainOut = input;

            CompressorSettings settings;
            settings.thresholdDb = test.thresholdDb;
            settings.driveDb = test.driveDb;
            settings.releaseMs = 80.0f;

            TubeCompressor fast, plain;
            fast.prepare (rate, test.blockSize, settings);
            plain.prepare (rate, test.blockSize, settings);

            const auto numSamples = input.getNumSamples();

            for (auto start = 0, block = 0; start < numSamples; start += test.blockSize, ++block)
            {
                const auto t = start / rate;
                settings.tubeIndex = test.changeTube ? (static_cast<int> (t / 0.05) % 3) * 3 : 0;
                settings.driveDb = test.changeDrive && t > 0.5 ? test.driveDb + 9.0f : test.driveDb;
                settings.enabled = ! (test.switchOff && t > 1.0 && t < 1.6);
                fast.setParameters (settings);
                plain.setParameters (settings);

                const auto length = std::min (test.blockSize, numSamples - start);
                juce::AudioBuffer<float> fastBlock (fastOut.getArrayOfWritePointers(), 2, start, length);
                juce::AudioBuffer<float> plainBlock (plainOut.getArrayOfWritePointers(), 2, start, length);
                fast.process (fastBlock, test.numChannels);
                referenceCompressorProcess (plain, plainBlock, test.numChannels);
            }

            EXPECT_LE (largestDifference (fastOut, plainOut, 2), floatRounding);
            EXPECT_NEAR (fast.gainDb, plain.gainDb, 1.0e-5f);
            EXPECT_NEAR (fast.blockMinGainDb, plain.blockMinGainDb, 1.0e-5f);
            EXPECT_NEAR (fast.blockMaxTubeLevel, plain.blockMaxTubeLevel, 1.0e-6f);
            EXPECT_NEAR (fast.crossfade, plain.crossfade, 1.0e-6f);
        }
    }
}

TEST (StageReference, BatchTanhIsTheCorrectlyRoundedTanhButForRareTies)
{
    // A sweep over every magnitude the saturation meets and beyond, both signs, with a count
    // that is no multiple of four so the plain tail runs as well as the paired path.
    std::vector<float> values;

    for (auto x = 1.0e-9f; x < 12.0f; x *= 1.0001f)
    {
        values.push_back (x);
        values.push_back (-x);
    }

    values.push_back (0.0f);
    ASSERT_NE (values.size() % 4, 0u);

    auto results = values;
    tanhbatch::tanhInPlace (results.data(), static_cast<int> (results.size()));

    auto offByOne = 0;

    for (size_t i = 0; i < values.size(); ++i)
    {
        const auto expected = correctlyRoundedTanh (values[i]);

        if (juce::exactlyEqual (results[i], expected))
            continue;

        ++offByOne;
        ASSERT_EQ (results[i], std::nextafter (expected, results[i])) << "tanh (" << values[i] << ")";
    }

    EXPECT_LT (offByOne, static_cast<int> (values.size() / 1000));
    EXPECT_EQ (results.back(), 0.0f);
}
