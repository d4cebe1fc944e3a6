#include <gtest/gtest.h>

#include "dsp/DeEsser.h"

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

juce::AudioBuffer<float> makeTone (int numChannels, int numSamples, double frequency, float amplitude)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (auto c = 0; c < numChannels; ++c)
        for (auto i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

    return buffer;
}

/** A de-esser at 48 kHz and 6.5 kHz, on, with its fade-in already over. */
struct DeEsserFixture : public ::testing::Test
{
    void SetUp() override
    {
        deEsser.prepare (rate);
        deEsser.setFrequency (6500.0f);
        deEsser.setAmount (35.0f);
        deEsser.setEnabled (true);
        deEsser.onSmoother.setCurrentAndTargetValue (1.0f);
    }

    /** Runs the buffer through in blocks; returns the reduction after each block. */
    std::vector<float> run (juce::AudioBuffer<float>& buffer)
    {
        std::vector<float> reductions;

        for (auto start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            deEsser.process (block, buffer.getNumChannels());
            reductions.push_back (deEsser.reductionDb);
        }

        return reductions;
    }

    DeEsser deEsser;
};

float rmsDb (const juce::AudioBuffer<float>& buffer, int start, int length)
{
    return juce::Decibels::gainToDecibels (buffer.getRMSLevel (0, start, length), -200.0f);
}
} // namespace

TEST (DeEsser, AmountSetsThresholdAndDepth)
{
    struct Case
    {
        float amount, thresholdDb, depthDb;
    };

    for (const auto& c : { Case { 0.0f, -4.0f, 4.0f }, Case { 35.0f, -8.9f, 8.2f }, Case { 100.0f, -18.0f, 16.0f } })
    {
        DeEsser deEsser;
        deEsser.setAmount (c.amount);
        EXPECT_NEAR (deEsser.thresholdDb, c.thresholdDb, 1.0e-5f) << c.amount;
        EXPECT_NEAR (deEsser.depthDb, c.depthDb, 1.0e-5f) << c.amount;
    }
}

TEST_F (DeEsserFixture, LeavesToneWellBelowTheFrequencyAlone)
{
    deEsser.setAmount (100.0f);
    auto buffer = makeTone (1, 48000, 200.0, 0.5f);
    const auto input = buffer;

    const auto reductions = run (buffer);

    // After the onset the band holds about -60 dB of the energy, far below any threshold.
    EXPECT_GT (reductions.back(), -0.01f);
    EXPECT_NEAR (rmsDb (buffer, 24000, 24000), rmsDb (input, 24000, 24000), 0.01f);
}

TEST_F (DeEsserFixture, CutsToneWellAboveTheFrequencyByTheFullDepth)
{
    for (const auto amount : { 0.0f, 35.0f, 100.0f })
    {
        SetUp();
        deEsser.setAmount (amount);
        auto buffer = makeTone (1, 48000, 16000.0, 0.5f);
        const auto input = buffer;

        const auto reductions = run (buffer);

        EXPECT_NEAR (reductions.back(), -deEsser.depthDb, 0.01f) << amount;
        EXPECT_NEAR (rmsDb (buffer, 24000, 24000) - rmsDb (input, 24000, 24000), -deEsser.depthDb, 0.5f) << amount;
    }
}

TEST_F (DeEsserFixture, ReducesTwoDecibelsPerDecibelOverTheThreshold)
{
    // A voice-like mix whose band share sits well above both thresholds, with a depth that
    // never caps: one more decibel of excess must deepen the cut by exactly two.
    auto voice = makeTone (1, 48000, 300.0, 0.5f);
    voice.addFrom (0, 0, makeTone (1, 48000, 9000.0, 0.1f), 0, 0, 48000);
    auto sameVoice = voice;

    DeEsser other;
    other.prepare (rate);
    other.setFrequency (6500.0f);
    other.setEnabled (true);

    deEsser.thresholdDb = -30.0f;
    other.thresholdDb = -31.0f;
    deEsser.depthDb = other.depthDb = 100.0f;

    const auto reductions = run (voice);
    other.process (sameVoice, 1);

    EXPECT_LT (reductions.back(), -10.0f);
    EXPECT_NEAR (other.reductionDb - deEsser.reductionDb, -2.0f, 0.01f);
}

TEST_F (DeEsserFixture, CapsTheFrequencyBelowNyquist)
{
    deEsser.prepare (22050.0);
    deEsser.setFrequency (12000.0f);

    const auto expected = (float) std::tan (9922.5 * juce::MathConstants<double>::pi / 22050.0);

    EXPECT_FLOAT_EQ (deEsser.detector.g, expected);
    EXPECT_FLOAT_EQ (deEsser.channelFilters[0].g, expected);
    EXPECT_FLOAT_EQ (deEsser.channelFilters[1].g, expected);

    auto buffer = makeTone (1, 22050, 10000.0, 0.5f);
    deEsser.process (buffer, 1);
    EXPECT_LT (buffer.getMagnitude (0, 0, 22050), 1.0f);
}

TEST_F (DeEsserFixture, CutsNothingBelowTheFloor)
{
    // A -70 dB RMS sibilant: loud enough in share, too quiet to measure.
    auto buffer = makeTone (2, 48000, 16000.0, 4.47e-4f);
    const auto input = buffer;

    const auto reductions = run (buffer);

    EXPECT_EQ (*std::min_element (reductions.begin(), reductions.end()), 0.0f);

    for (auto c = 0; c < 2; ++c)
        for (auto i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
}

TEST_F (DeEsserFixture, RecoversWhenTheSignalFallsBelowTheFloor)
{
    auto loud = makeTone (1, 24000, 16000.0, 0.5f);
    ASSERT_LT (run (loud).back(), -8.0f);

    juce::AudioBuffer<float> silence (1, 96000);
    silence.clear();

    EXPECT_GT (run (silence).back(), -0.01f);
}

TEST_F (DeEsserFixture, PassesTheInputExactlyOnceSwitchedOff)
{
    auto loud = makeTone (2, 12000, 16000.0, 0.5f);
    run (loud);
    deEsser.setEnabled (false);

    auto buffer = makeTone (2, 12000, 16000.0, 0.5f);
    const auto input = buffer;
    run (buffer);

    // The detector keeps running; only the cut is ramped away, over 2400 samples.
    EXPECT_LT (deEsser.reductionDb, -8.0f);
    EXPECT_LT (buffer.getSample (0, 1000), input.getSample (0, 1000) * 0.9f);

    for (auto c = 0; c < 2; ++c)
        for (auto i = 2400; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << i;
}

TEST (DeEsser, FadesInAfterTheFirstPreparationOnly)
{
    DeEsser deEsser;
    deEsser.prepare (rate);
    deEsser.setFrequency (6500.0f);
    deEsser.setEnabled (true);

    juce::AudioBuffer<float> buffer (1, 1200);
    buffer.clear();

    deEsser.process (buffer, 1);
    EXPECT_NEAR (deEsser.onSmoother.getCurrentValue(), 0.5f, 1.0e-4f);

    deEsser.process (buffer, 1);
    EXPECT_FLOAT_EQ (deEsser.onSmoother.getCurrentValue(), 1.0f);

    // A later preparation keeps the switch where it was instead of fading in again.
    deEsser.prepare (44100.0);
    EXPECT_FLOAT_EQ (deEsser.onSmoother.getCurrentValue(), 1.0f);
    EXPECT_FALSE (deEsser.onSmoother.isSmoothing());
}

TEST_F (DeEsserFixture, GivesBothChannelsTheCutOfTheirAverage)
{
    // The same voice in both channels, loudly sibilant on the left and hardly on the right: alone,
    // the left would be cut by the full depth and the right not at all; their average is cut in
    // between.
    constexpr int length = 24000;
    auto stereo = makeTone (2, length, 500.0, 0.3f);
    const auto sibilance = makeTone (1, length, 9000.0, 1.0f);
    stereo.addFrom (0, 0, sibilance, 0, 0, length, 0.6f);
    stereo.addFrom (1, 0, sibilance, 0, 0, length, 0.05f);

    // The detector's input, formed as the stage forms it, so its cut can be followed exactly.
    juce::AudioBuffer<float> average (1, length);

    for (auto i = 0; i < length; ++i)
        average.setSample (0, i, (stereo.getSample (0, i) + stereo.getSample (1, i)) / 2.0f);

    DeEsser monoDeEsser;
    monoDeEsser.prepare (rate);
    monoDeEsser.setFrequency (6500.0f);
    monoDeEsser.setAmount (35.0f);
    monoDeEsser.setEnabled (true);
    monoDeEsser.onSmoother.setCurrentAndTargetValue (1.0f);

    monoDeEsser.process (average, 1);
    deEsser.process (stereo, 2);

    ASSERT_LT (monoDeEsser.reductionDb, -1.0f);
    ASSERT_GT (monoDeEsser.reductionDb, 1.0f - deEsser.depthDb);
    EXPECT_EQ (deEsser.reductionDb, monoDeEsser.reductionDb);

    // For a given cut the shelf is linear, so the mean of the two cut channels is the cut
    // average, to float rounding.
    auto worst = 0.0f;

    for (auto i = 0; i < length; ++i)
        worst = juce::jmax (worst, std::abs ((stereo.getSample (0, i) + stereo.getSample (1, i)) / 2.0f - average.getSample (0, i)));

    EXPECT_LT (worst, 1.0e-6f);
}
