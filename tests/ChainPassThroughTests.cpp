/*
 * Switches the de-esser, delay and reverb on for one-in-one-out, two-in-two-out and one-in-two-out
 * layouts. It prepares the chain, then gives those same three stages to the harness's switch-off
 * transparency check.
 */
#include "ChainHarness.h"

namespace id = ParameterIds;

TEST (ChainPassThrough, ReturnsToTheInputOnceTheStagesAreSwitchedOff)
{
    struct Layout
    {
        int inputs, outputs;
    };

    for (const auto layout : { Layout { 1, 1 }, Layout { 2, 2 }, Layout { 1, 2 } })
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
