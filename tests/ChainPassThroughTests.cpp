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
        const auto expected = chain.frameInput (buffer);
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

        const auto stages = { id::deessOn, id::delayOn, id::reverbOn };

        for (const auto* stage : stages)
            chain.setParameter (stage, 1.0f);

        chain.prepare();
        chain.expectTransparentOnceSwitchedOff (stages);
    }
}
