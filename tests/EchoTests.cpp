/*
 * Tests the echo stage of the processing chain through ChainHarness, one impulse at a time. The
 * fixture's constructor sets a baseline of 100 ms, no feedback, wet only, tone fully open and
 * ping-pong off. Each test changes only the parameters it needs before calling impulseResponse,
 * which prepares the chain and processes one impulse buffer. The checks cover repeat timing in
 * samples, the wet/dry law, feedback repeats, ping-pong alternation, a tone filter inside the
 * loop, gliding to a new time, and output once the echo is switched off.
 */
#include "ChainHarness.h"

namespace id = ParameterIds;

namespace
{
/** The echo alone at 48 kHz: no feedback, wet only, the tone filter wide open. */
struct EchoFixture : public ::testing::Test
{
    // The same count is used for input and output channels. The 100 ms baseline is the 4800-sample
    // repeat the tests index by.
    explicit EchoFixture (int numChannels = 2) : chain (numChannels, numChannels)
    {
        chain.setParameter (id::delayOn, 1.0f);
        chain.setParameter (id::delayTime, 100.0f);
        chain.setParameter (id::delayFeedback, 0.0f);
        chain.setParameter (id::delayTone, 20000.0f);
        chain.setParameter (id::delayPingPong, 0.0f);
        chain.setParameter (id::delayMix, 100.0f);
    }

    // Parameters must be set before this call, because the chain is prepared and the impulse
    // processed inside it.
    juce::AudioBuffer<float> impulseResponse (int numSamples, int numChannels = 2)
    {
        chain.prepare();
        auto buffer = makeImpulse (numChannels, numSamples);
        chain.process (buffer);
        return buffer;
    }

    ChainHarness chain;
};

// The range is half-open [start, end), so adjacent windows such as repeat to 2*repeat and 2*repeat
// to 3*repeat never count a sample twice.
float sumOf (const juce::AudioBuffer<float>& buffer, int channel, int start, int end)
{
    auto sum = 0.0f;

    for (auto i = start; i < end; ++i)
        sum += buffer.getSample (channel, i);

    return sum;
}

// With feedback on, 2 * repeat and 3 * repeat mark the second and third repeats.
constexpr int repeat = 4800; // 100 ms at 48 kHz
} // namespace

TEST_F (EchoFixture, DelaysByTheTimeInSamples)
{
    struct Case
    {
        float milliseconds;
        int samples;
    };

    // At 48 samples per millisecond, 350 ms gives 16800 samples and 2000 ms gives 96000; the 100
    // extra samples leave room after the repeat.
    for (const auto& c : { Case { 350.0f, 16800 }, Case { 2000.0f, 96000 } })
    {
        chain.setParameter (id::delayTime, c.milliseconds);
        const auto output = impulseResponse (c.samples + 100);

        // firstNonZero shows nothing leaks out before the delay, and peakIndex shows the repeat's
        // maximum lands on that same sample.
        EXPECT_EQ (firstNonZero (output, 0), c.samples) << c.milliseconds;
        EXPECT_EQ (peakIndex (output, 0, 0, output.getNumSamples()), c.samples) << c.milliseconds;
    }
}

TEST_F (EchoFixture, MixesWetAndDryByOneLaw)
{
    // With the baseline mix of 100 the output is wet only, so sample 0 must be silent and the echo
    // sample becomes the reference wet level.
    const auto wetOnly = impulseResponse (repeat + 10);
    const auto echo = wetOnly.getSample (0, repeat);
    ASSERT_GT (echo, 0.5f);
    ASSERT_EQ (wetOnly.getSample (0, 0), 0.0f);

    struct Case
    {
        float mix, dryGain, wetGain;
    };

    // The cases imply one law: below 50 the dry signal stays at 1 and the wet gain is mix / 50 (25
    // gives 0.5). Above 50 the wet gain stays at 1 and the dry gain is (100 - mix) / 50 (75 gives
    // 0.5).
    for (const auto& c : { Case { 25.0f, 1.0f, 0.5f }, Case { 50.0f, 1.0f, 1.0f }, Case { 75.0f, 0.5f, 1.0f } })
    {
        chain.setParameter (id::delayMix, c.mix);
        const auto output = impulseResponse (repeat + 10);

        for (auto channel = 0; channel < 2; ++channel)
        {
            EXPECT_FLOAT_EQ (output.getSample (channel, 0), c.dryGain) << c.mix;
            EXPECT_FLOAT_EQ (output.getSample (channel, repeat), c.wetGain * echo) << c.mix;
        }
    }
}

TEST_F (EchoFixture, RepeatsOnceWithoutFeedbackAndAgainWithIt)
{
    const auto single = impulseResponse (4 * repeat);
    // The window starts 100 samples after the first repeat and ends 100 before the third, so it
    // covers where a second repeat would fall.
    EXPECT_EQ (single.getMagnitude (0, repeat + 100, 3 * repeat - 100), 0.0f) << "no second repeat";

    chain.setParameter (id::delayFeedback, 50.0f);
    const auto repeated = impulseResponse (4 * repeat);
    EXPECT_EQ (peakIndex (repeated, 0, repeat + 100, 4 * repeat), 2 * repeat);
    // Each trip round the loop applies the single-pass gain again, scaled by the 50% feedback. A
    // first repeat of 0.8 would predict 0.5 × 0.8 × 0.8 = 0.32.
    EXPECT_NEAR (repeated.getSample (0, 2 * repeat), 0.5f * single.getSample (0, repeat) * single.getSample (0, repeat), 1.0e-3f);
}

TEST_F (EchoFixture, PingPongAlternatesStartingOnTheLeft)
{
    chain.setParameter (id::delayPingPong, 1.0f);
    chain.setParameter (id::delayFeedback, 50.0f);
    const auto output = impulseResponse (4 * repeat);

    const auto left = [&] (int i) { return std::abs (output.getSample (0, i)); };
    const auto right = [&] (int i) { return std::abs (output.getSample (1, i)); };

    // The repeats go left, then right, then left, and each one leaves the other channel near
    // silent.
    EXPECT_GT (left (repeat), 0.5f);
    EXPECT_EQ (right (repeat), 0.0f);
    EXPECT_GT (right (2 * repeat), 0.2f);
    EXPECT_LT (left (2 * repeat), 1.0e-6f);
    EXPECT_GT (left (3 * repeat), 0.1f);
    EXPECT_LT (right (3 * repeat), 1.0e-6f);

    // Without feedback the single repeat stays on the left.
    chain.setParameter (id::delayFeedback, 0.0f);
    // With feedback at zero, the right channel stays silent over the whole buffer.
    const auto single = impulseResponse (4 * repeat);
    EXPECT_GT (std::abs (single.getSample (0, repeat)), 0.5f);
    EXPECT_EQ (single.getMagnitude (1, 0, single.getNumSamples()), 0.0f);
}

struct MonoEchoFixture : public EchoFixture
{
    // A one-channel chain, with the same baseline parameters.
    MonoEchoFixture() : EchoFixture (1) {}
};

TEST_F (MonoEchoFixture, IgnoresPingPongWithOneChannel)
{
    chain.setParameter (id::delayFeedback, 50.0f);
    const auto plain = impulseResponse (4 * repeat, 1);

    chain.setParameter (id::delayPingPong, 1.0f);
    const auto pingPong = impulseResponse (4 * repeat, 1);

    EXPECT_GT (plain.getSample (0, 2 * repeat), 0.2f);
    // Turning ping-pong on must leave a one-channel output unchanged, sample for sample.
    expectIdentical (pingPong, plain);
}

TEST_F (EchoFixture, DarkensEveryRepeatInTheLoop)
{
    chain.setParameter (id::delayTone, 500.0f);
    chain.setParameter (id::delayFeedback, 50.0f);
    const auto output = impulseResponse (3 * repeat);

    // One pass through the one-pole low-pass at 500 Hz.
    const auto firstPeak = output.getSample (0, repeat);
    // An impulse through a one-pole low-pass first yields its coefficient, 1 − exp(−2π·500/48000)
    // ≈ 1 − 0.9366 ≈ 0.063.
    EXPECT_NEAR (firstPeak, 1.0f - std::exp (-juce::MathConstants<float>::twoPi * 500.0f / 48000.0f), 1.0e-4f);

    // The low-pass keeps the area of each repeat but spreads the second one further: it went
    // through the filter twice. A filter outside the loop would give the same shape twice.
    const auto firstArea = sumOf (output, 0, repeat, 2 * repeat);
    const auto secondArea = sumOf (output, 0, 2 * repeat, 3 * repeat);
    const auto secondPeak = std::abs (output.getSample (0, peakIndex (output, 0, 2 * repeat, 3 * repeat)));

    EXPECT_NEAR (firstArea, 1.0f, 0.01f);
    EXPECT_NEAR (secondArea, 0.5f, 0.01f);
    // A repeat of the same shape at half the level would peak at 0.5 × firstPeak; the bound
    // requires a peak lower than half of that again.
    EXPECT_LT (secondPeak, 0.5f * 0.5f * firstPeak);
}

TEST_F (EchoFixture, GlidesToANewTimeOver250Milliseconds)
{
    // Running 20000 silent samples first means the delay runs at 100 ms before the time changes.
    chain.prepare();
    juce::AudioBuffer<float> buffer (2, 20000);
    buffer.clear();
    chain.process (buffer);

    // From 100 ms to 200 ms: the read position moves 0.4 samples per sample, so an impulse
    // written at the change comes back when i = 4800 + 0.4 (i + 1), near sample 8001. The
    // single-precision ramp drifts by a sample or two on the way.
    chain.setParameter (id::delayTime, 200.0f);
    auto glide = makeImpulse (2, 24000);
    chain.process (glide);
    const auto arrival = peakIndex (glide, 0, 0, 24000);
    EXPECT_GE (arrival, 7997);
    EXPECT_LE (arrival, 8004);

    // Once the ramp is over the new time holds exactly.
    auto settled = makeImpulse (2, 12000);
    chain.process (settled);
    // 200 ms at 48 kHz is 9600 samples. The 24000-sample glide buffer already covered the
    // 12000-sample ramp.
    EXPECT_EQ (firstNonZero (settled, 0), 9600);
}

TEST_F (EchoFixture, PassesTheInputExactlyOnceSwitchedOff)
{
    // High feedback gives the echo a long tail to leave behind when it is switched off.
    chain.setParameter (id::delayFeedback, 80.0f);
    chain.prepare();
    chain.expectTransparentOnceSwitchedOff ({ id::delayOn });
}
