#include "ChainHarness.h"

namespace id = ParameterIds;

namespace
{
struct Layout
{
    int inputs, outputs;
};

/** Noise with a NaN, an infinity and two out-of-range samples in it, as a host might send. */
juce::AudioBuffer<float> makeHostileInput (int numChannels, int numSamples)
{
    auto buffer = makeNoise (numChannels, numSamples, 11);

    for (auto c = 0; c < numChannels; ++c)
    {
        buffer.setSample (c, 10, std::numeric_limits<float>::quiet_NaN());
        buffer.setSample (c, 20, std::numeric_limits<float>::infinity());
        buffer.setSample (c, 30, 5000.0f);
        buffer.setSample (c, 40, -5000.0f);
    }

    return buffer;
}

/** What the frame makes of the input before the first stage: sanitised, mono copied to both
    sides when a mono input feeds a stereo output. */
juce::AudioBuffer<float> sanitised (const juce::AudioBuffer<float>& input, Layout layout)
{
    auto expected = input;

    if (layout.inputs == 1 && layout.outputs == 2)
        expected.copyFrom (1, 0, expected, 0, 0, expected.getNumSamples());

    for (auto c = 0; c < expected.getNumChannels(); ++c)
        for (auto i = 0; i < expected.getNumSamples(); ++i)
        {
            const auto x = expected.getSample (c, i);
            expected.setSample (c, i, std::isfinite (x) ? juce::jlimit (-1000.0f, 1000.0f, x) : 0.0f);
        }

    return expected;
}

constexpr Layout layouts[] = { { 1, 1 }, { 2, 2 }, { 1, 2 } };
} // namespace

TEST (ChainPassThrough, ReturnsTheSanitisedInputWithEveryStageOff)
{
    for (const auto layout : layouts)
    {
        SCOPED_TRACE (testing::Message() << layout.inputs << " in, " << layout.outputs << " out");

        ChainHarness chain (layout.inputs, layout.outputs);
        chain.prepare();

        auto buffer = makeHostileInput (layout.outputs, 4800);
        const auto expected = sanitised (buffer, layout);
        chain.process (buffer);

        expectIdentical (buffer, expected);
    }
}

TEST (ChainPassThrough, ReturnsToTheInputOnceTheStagesAreSwitchedOff)
{
    for (const auto layout : layouts)
    {
        SCOPED_TRACE (testing::Message() << layout.inputs << " in, " << layout.outputs << " out");

        ChainHarness chain (layout.inputs, layout.outputs);

        for (const auto* stage : { id::deessOn, id::delayOn, id::reverbOn })
            chain.setParameter (stage, 1.0f);

        chain.prepare();
        auto warmUp = makeNoise (layout.outputs, 24000, 5);
        const auto warmUpInput = sanitised (warmUp, layout);
        chain.process (warmUp);

        ASSERT_GT (std::abs (warmUp.getSample (0, 20000) - warmUpInput.getSample (0, 20000)), 1.0e-4f) << "stages were on";

        for (const auto* stage : { id::deessOn, id::delayOn, id::reverbOn })
            chain.setParameter (stage, 0.0f);

        // Every switch ramps over 50 ms (2400 samples); after that the stages are transparent
        // although the echo line and the plate still ring with the earlier input.
        auto buffer = makeNoise (layout.outputs, 9600, 6);
        const auto expected = sanitised (buffer, layout);
        chain.process (buffer);

        expectIdentical (buffer, expected, 2400);
    }
}
