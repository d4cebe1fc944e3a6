/*
 * Tests the frame that processBlock and processBlockBypassed put around the stages. Before
 * preparation the frame leaves blocks alone. It sanitises samples, passes audio through unchanged
 * for each bus layout when every stage is off, ramps the output gain, and tracks the largest block
 * size. It also accumulates meters that the editor takes with an exchange, avoids the heap, and
 * keeps a latency-long delay through bypassed stretches. PassThroughChain builds a prepared
 * processor with every stage off, and runStream feeds a stream through in blocks, processing or
 * bypassing each one by its index. Since the chain reports latency, output sample i + latency is
 * compared with input sample i.
 */
#include <cmath>
#include <limits>
#include <thread>

#include <gtest/gtest.h>

#include "support/AllocationCounter.h"
#include "support/BlockStream.h"
#include "support/ProcessorTestHelpers.h"

using namespace testing_helpers;

namespace
{
// memcmp compares bytes, so a NaN counts as equal to itself, which == would never allow for the
// unprepared NaN sample.
bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;

    for (int c = 0; c < a.getNumChannels(); ++c)
        if (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;

    return true;
}

/** A processor with every stage off and unity output, prepared for the given layout. */
struct PassThroughChain
{
    PassThroughChain (int numIns, int numOuts, double rate = 44100.0, int blockSize = 512)
    {
        EXPECT_TRUE (setLayout (processor, numIns, numOuts));
        switchAllStagesOff (processor);
        processor.prepareToPlay (rate, blockSize);
        // The latency is read after prepareToPlay so tests can line the output up against the
        // input.
        latency = processor.getLatencySamples();
    }

    MarnelAudioProcessor processor;
    int latency = 0;
};
} // namespace

// An unprepared processor returns the block bit for bit, NaN and 5000 included, even though
// prepared processing would sanitise both. It also leaves the peak meter at zero. After
// preparation, a zero-sample block does not change maxBlockSize and does not touch the peak.
TEST (BlockFrame, leavesBlocksUntouchedBeforePreparationAndForZeroSamples)
{
    MarnelAudioProcessor processor;
    auto buffer = makeNoise (2, 64, 0.5f);
    buffer.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
    buffer.setSample (1, 20, 5000.0f);
    const auto original = buffer;

    process (processor, buffer);
    EXPECT_TRUE (bitIdentical (buffer, original)) << "unprepared";
    EXPECT_EQ (processor.outputPeak.load(), 0.0f);

    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> empty (2, 0);
    process (processor, empty);
    EXPECT_EQ (processor.maxBlockSize.load(), 64);
    EXPECT_EQ (processor.outputPeak.load(), 0.0f);
}

// NaN and both infinities become 0, and finite values are clamped to ±1000, so 999.5 passes
// unchanged. Only channel 1 carries the inputs; channel 0 must come out silent.
TEST (BlockFrame, silencesNonFiniteSamplesAndClampsTheRestToAThousand)
{
    PassThroughChain chain (2, 2);
    const int n = 64;
    juce::AudioBuffer<float> buffer (2, n);
    buffer.clear();

    const float inputs[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), 5000.0f, -5000.0f, 999.5f, -0.25f };
    const float expected[] = { 0.0f, 0.0f, 0.0f, 1000.0f, -1000.0f, 999.5f, -0.25f };

    for (int i = 0; i < (int) std::size (inputs); ++i)
        buffer.setSample (1, i, inputs[i]);

    process (chain.processor, buffer);

    for (int i = 0; i < (int) std::size (inputs); ++i)
        EXPECT_EQ (buffer.getSample (1, i + chain.latency), expected[i]) << "input " << inputs[i];

    EXPECT_EQ (buffer.getMagnitude (0, 0, n), 0.0f);
}

TEST (BlockFrame, withEveryStageOffPassesTheInputThroughForEveryLayout)
{
    const struct { int ins, outs; } layouts[] = { { 1, 1 }, { 2, 2 }, { 1, 2 } };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (juce::String (layout.ins) + " in, " + juce::String (layout.outs) + " out");
        PassThroughChain chain (layout.ins, layout.outs);
        const int n = 512;

        auto input = makeNoise (juce::jmax (layout.ins, layout.outs), n, 0.8f, 7);
        // With mono in and stereo out, both output channels must match input channel 0, as source
        // shows below.
        if (layout.ins == 1 && layout.outs == 2)
            input.clear (1, 0, n); // the wrapper hands an empty second channel to a mono-in, stereo-out plug-in

        auto buffer = input;
        process (chain.processor, buffer);

        for (int c = 0; c < layout.outs; ++c)
        {
            const auto source = layout.ins == 1 ? 0 : c;

            // The loop ends where i + latency reaches n, because the last latency input samples
            // have not come out yet.
            for (int i = 0; i + chain.latency < n; ++i)
                ASSERT_EQ (buffer.getSample (c, i + chain.latency), input.getSample (source, i)) << "channel " << c << " sample " << i;
        }
    }
}

// With a 4096-sample block the ramp fits inside one block. The first block fills the delay with
// 0.5, so the second block shows the ramp on a steady signal.
TEST (BlockFrame, theOutputGainRampReachesItsTargetAfterFiftyMilliseconds)
{
    PassThroughChain chain (2, 2, 44100.0, 4096);
    juce::AudioBuffer<float> buffer (2, 4096);

    // Fill the compressor's delay so the ramp is seen on a steady signal.
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 4096);
    process (chain.processor, buffer);

    setParameter (chain.processor, ParameterIds::outputGain, -24.0f);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5f, 4096);
    process (chain.processor, buffer);

    // The target is 0.5 x 10^(-1.2), about 0.0315. The step is (0.5 - 0.0315) / 2205, about
    // 0.000212 per sample. Sample i equals 0.5 - step x (i + 1), so the gain already moves on
    // sample 0 and reaches the target at index 2204.
    const auto target = 0.5f * std::pow (10.0f, -24.0f * 0.05f);
    const int rampLength = 2205; // floor (0.05 * 44100)
    const auto step = (0.5f - target) / rampLength;

    // Steps of 245 check 9 evenly spaced points across the 2205-sample ramp.
    for (int i = 0; i < rampLength; i += 245)
        EXPECT_NEAR (buffer.getSample (0, i), 0.5f - step * (float) (i + 1), 1.0e-4f) << "sample " << i;

    EXPECT_GT (buffer.getSample (0, rampLength - 2), target);
    EXPECT_NEAR (buffer.getSample (0, rampLength - 1), target, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (1, 4095), target, 1.0e-6f);
    // Both channels follow the same ramp.
    EXPECT_EQ (buffer.getSample (0, 3000), buffer.getSample (1, 3000));
}

// Preparing for 0 samples gives a block size of 1. A longer block raises the size to 512, and the
// next preparation sets it back to 128.
TEST (BlockFrame, preparingForZeroSamplesPreparesForOneAndLongerBlocksRaiseTheLargestSize)
{
    MarnelAudioProcessor processor;
    processor.prepareToPlay (44100.0, 0);
    EXPECT_EQ (processor.maxBlockSize.load(), 1);

    auto buffer = makeNoise (2, 512, 0.1f);
    process (processor, buffer);
    EXPECT_EQ (processor.maxBlockSize.load(), 512);

    processor.prepareToPlay (44100.0, 128);
    EXPECT_EQ (processor.maxBlockSize.load(), 128) << "a new preparation replaces the larger size seen before";
}

TEST (BlockFrame, metersHoldTheLargestRmsAndPeakUntilTheEditorTakesThem)
{
    PassThroughChain chain (2, 2, 48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    buffer.clear();

    // A square wave of 0.5 on the right channel: RMS 0.5, peak 0.5; a single spike of 0.75 on the left.
    for (int i = 0; i < 256; ++i)
        buffer.setSample (1, i, (i / 8) % 2 == 0 ? 0.5f : -0.5f);
    buffer.setSample (0, 100, 0.75f);

    process (chain.processor, buffer);
    auto quiet = makeNoise (2, 256, 0.01f);
    process (chain.processor, quiet);

    // The delayed tail of the first block may be in the second, so allow for the latency.
    EXPECT_NEAR (chain.processor.outputRms.exchange (0.0f), 0.5f, 0.5f * (float) chain.latency / 256.0f + 1.0e-6f);
    EXPECT_EQ (chain.processor.outputPeak.exchange (0.0f), 0.75f);
    EXPECT_EQ (chain.processor.outputRms.exchange (0.0f), 0.0f) << "a second take within one block gets nothing";
    EXPECT_EQ (chain.processor.outputPeak.exchange (0.0f), 0.0f);
}

TEST (BlockFrame, meterAccumulationNeverLosesAValueToAConcurrentTake)
{
    // Each round the audio side raises the meter to 1 and then to 2, and then offers it smaller
    // values, as quieter blocks do; the editor side keeps taking it. Whatever the interleaving,
    // every round's 2 must be taken exactly once: a store that lets a smaller value overwrite it
    // loses it, and one that writes back a value the editor has just taken shows it twice.
    std::atomic<float> meter { 0.0f };
    std::atomic<bool> done { false };
    constexpr int rounds = 20000;
    constexpr float quieter[] = { 1.5f, 1.0f, 0.5f, 1.5f, 1.0f, 0.5f, 1.5f, 1.0f };
    int twosTaken = 0;
    bool sawForeignValue = false;

    // The editor thread keeps taking the meter. It counts the twos it sees and flags any value the
    // audio side never offered.
    std::thread editor ([&]
    {
        while (! done.load())
        {
            const auto v = meter.exchange (0.0f);
            twosTaken += v == 2.0f ? 1 : 0;
            sawForeignValue |= (v != 0.0f && v != 0.5f && v != 1.0f && v != 1.5f && v != 2.0f);
        }
    });

    for (int round = 0; round < rounds; ++round)
    {
        MarnelAudioProcessor::accumulateMaximum (meter, 1.0f);
        MarnelAudioProcessor::accumulateMaximum (meter, 2.0f);

        for (const auto value : quieter)
            MarnelAudioProcessor::accumulateMaximum (meter, value);

        // Wait until the editor has emptied the meter, so each round's 2 is a separate event.
        while (meter.load() != 0.0f)
            std::this_thread::yield();
    }

    done = true;
    editor.join();
    // Counts a 2 still left in the meter after the editor thread has stopped.
    twosTaken += meter.exchange (0.0f) == 2.0f ? 1 : 0;

    EXPECT_FALSE (sawForeignValue);
    EXPECT_EQ (twosTaken, rounds);

    std::atomic<float> gainReduction { 0.0f };
    // accumulateMinimum keeps the more negative -3. accumulateMaximum with -5 leaves -3 in place
    // because -5 is smaller.
    MarnelAudioProcessor::accumulateMinimum (gainReduction, -3.0f);
    MarnelAudioProcessor::accumulateMinimum (gainReduction, -1.0f);
    EXPECT_EQ (gainReduction.load(), -3.0f);
    MarnelAudioProcessor::accumulateMaximum (gainReduction, -5.0f);
    EXPECT_EQ (gainReduction.load(), -3.0f);
}

TEST (BlockFrame, processBlockNeverTouchesTheHeap)
{
    if (! ScopedAllocationCounter::isAvailable())
        GTEST_SKIP() << "the allocator cannot be observed in sanitizer builds";

    MarnelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);
    auto buffer = makeNoise (2, 512, 0.5f);
    juce::MidiBuffer midi;

    // Only the processBlock calls run inside the counter's scope; the preparation and the buffers
    // are made before it.
    const ScopedAllocationCounter counter;

    for (int block = 0; block < 20; ++block)
    {
        processor.processBlock (buffer, midi);
        // A 37-sample block that refers to buffer's own sample memory, so each round also covers a
        // block shorter than the prepared size.
        juce::AudioBuffer<float> shortBlock (buffer.getArrayOfWritePointers(), 2, 0, 37);
        processor.processBlock (shortBlock, midi);
    }

    EXPECT_EQ (counter.getAllocations(), 0u);
    EXPECT_EQ (counter.getFrees(), 0u);
}

namespace
{
/** Runs a stream through the processor in blocks of the given sizes (repeated), each block
    processed or bypassed as `bypassedAt` says for its index; the processed stream comes back. */
template <typename BypassedAt>
juce::AudioBuffer<float> runStream (MarnelAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                    std::initializer_list<int> blockSizes, BypassedAt&& bypassedAt)
{
    juce::MidiBuffer midi;

    // processInBlocks gives each block its index, and bypassedAt uses that index to choose between
    // the bypassed and the normal call.
    return processInBlocks (input, blockSizes, [&] (int index, juce::AudioBuffer<float>& block)
    {
        if (bypassedAt (index))
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
    });
}
} // namespace

TEST (BlockFrame, bypassedBlocksGiveTheSanitisedInputDelayedByTheLatencyAndLeaveTheMetersAtRest)
{
    const struct { int ins, outs; } layouts[] = { { 1, 1 }, { 2, 2 }, { 1, 2 } };

    for (const auto& layout : layouts)
    {
        SCOPED_TRACE (juce::String (layout.ins) + " in, " + juce::String (layout.outs) + " out");
        MarnelAudioProcessor processor;
        ASSERT_TRUE (setLayout (processor, layout.ins, layout.outs));
        processor.prepareToPlay (48000.0, 256);
        const auto latency = processor.getLatencySamples();
        // Bypassed output is delayed by the same latency as processed output, so the comparison
        // below uses 3 samples.
        ASSERT_EQ (latency, 3);

        auto input = makeNoise (juce::jmax (layout.ins, layout.outs), 2000, 0.9f, 11);
        if (layout.ins == 1 && layout.outs == 2)
            input.clear (1, 0, input.getNumSamples()); // the wrapper's empty second channel
        // The NaN and the 5000 must come out 3 samples later, as 0 and 1000.
        input.setSample (0, 700, std::numeric_limits<float>::quiet_NaN());
        input.setSample (0, 701, 5000.0f);

        // Blocks shorter than the delay as well as longer ones.
        const auto output = runStream (processor, input, { 1, 2, 256, 5, 3, 100 }, [] (int) { return true; });

        for (int c = 0; c < layout.outs; ++c)
        {
            const auto source = layout.ins == 1 ? 0 : c;

            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                // Before the delay fills, the expected output is silence.
                const auto in = i >= latency ? input.getSample (source, i - latency) : 0.0f;
                const auto expected = std::isfinite (in) ? juce::jlimit (-1000.0f, 1000.0f, in) : 0.0f;
                ASSERT_EQ (output.getSample (c, i), expected) << "channel " << c << " sample " << i;
            }
        }

        EXPECT_EQ (processor.outputRms.load(), 0.0f);
        EXPECT_EQ (processor.outputPeak.load(), 0.0f);
        EXPECT_EQ (processor.gainReductionDb.load(), 0.0f);
        EXPECT_EQ (processor.tubeLevel.load(), 0.0f);
    }
}

// straight processes the whole input. interrupted processes the first half, bypasses a louder
// stretch, and then processes the second half. Output that matches straight from sample 2048
// onwards shows that bypassing left every stage's state untouched.
TEST (BlockFrame, bypassTakesOverFromTheLastProcessedInputAndProcessingResumesFromTheStagesAsTheyWere)
{
    // Every stage on, so the stages hold state that a bypassed stretch must not disturb.
    auto input = makeNoise (2, 4096, 0.7f, 5);
    auto loud = makeNoise (2, 1024, 1.0f, 6);

    MarnelAudioProcessor straight, interrupted;

    for (auto* processor : { &straight, &interrupted })
        processor->prepareToPlay (44100.0, 512);

    const auto direct = runStream (straight, input, { 512 }, [] (int) { return false; });

    juce::AudioBuffer<float> first (input.getArrayOfWritePointers(), 2, 0, 2048);
    juce::AudioBuffer<float> second (input.getArrayOfWritePointers(), 2, 2048, 2048);
    runStream (interrupted, first, { 512 }, [] (int) { return false; });
    // Emptying the meters here means the peak check below sees only what the later blocks add.
    interrupted.outputRms.exchange (0.0f);
    interrupted.outputPeak.exchange (0.0f);
    interrupted.gainReductionDb.exchange (0.0f);
    interrupted.tubeLevel.exchange (0.0f);

    const auto bypassed = runStream (interrupted, loud, { 512 }, [] (int) { return true; });
    const auto after = runStream (interrupted, second, { 512 }, [] (int) { return false; });

    for (int c = 0; c < 2; ++c)
    {
        // The first bypassed samples are the last three processed inputs, 2045 to 2047, which were
        // still in the delay.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (bypassed.getSample (c, i), first.getSample (c, 2045 + i)) << "the bypass delay carries the last processed input";

        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (after.getSample (c, i), direct.getSample (c, 2048 + i)) << "channel " << c << " sample " << i;
    }

    // The peak must equal the direct output's magnitude over samples 2048 to 4095, so the loud
    // bypassed blocks added nothing to it.
    EXPECT_EQ (interrupted.outputPeak.load(), direct.getMagnitude (2048, 2048)) << "only the processed blocks reach the meters";

    // A reset or a new preparation forgets the delay's memory: a bypassed block starts from silence.
    for (const auto forget : { +[] (MarnelAudioProcessor& p) { p.reset(); }, +[] (MarnelAudioProcessor& p) { p.prepareToPlay (44100.0, 512); } })
    {
        runStream (interrupted, input, { 512 }, [] (int) { return false; });
        forget (interrupted);
        const auto fresh = runStream (interrupted, loud, { 512 }, [] (int) { return true; });

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ (fresh.getSample (c, i), 0.0f);
            EXPECT_EQ (fresh.getSample (c, 3), loud.getSample (c, 0));
        }
    }
}
