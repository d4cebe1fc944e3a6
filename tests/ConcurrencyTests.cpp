/*
 * Checks that processor instances on separate threads leave each other alone, and that meters read
 * from another thread hold only whole-block values. A seeded script drives each instance through
 * preparation, blocks, state saves and restores, program changes, automation and a late
 * re-preparation. Every output block and saved state is folded into a byte hash. Hashes from a run
 * with all instances concurrent must equal those from solo reruns with the same seeds.
 */
#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"

using namespace testing_helpers;

namespace
{
/** A fingerprint of everything an instance produced: its output samples and its saved states. */
struct Fingerprint
{
    // Each byte is XORed in and the hash then multiplied, so the result depends on the bytes and
    // their order.
    juce::uint64 hash = 1469598103934665603ull;

    void add (const void* data, size_t numBytes)
    {
        for (auto* byte = static_cast<const juce::uint8*> (data); numBytes-- > 0; ++byte)
            hash = (hash ^ *byte) * 1099511628211ull;
    }

    // The raw float bytes of every channel are hashed, so even a sign-of-zero difference changes
    // the fingerprint.
    void add (const juce::AudioBuffer<float>& buffer)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            add (buffer.getReadPointer (c), sizeof (float) * (size_t) buffer.getNumSamples());
    }
};

/** One host's life with one instance, after its construction on the message thread: preparation
    at its own rate, then blocks mixed with state saves and restores, program changes, automation
    and a late re-preparation. The same seed always makes the same calls, so the fingerprint
    depends on nothing but the instance itself. */
juce::uint64 runInstanceScript (MarnelAudioProcessor& processor, int seed, std::atomic<int>* startLine = nullptr, int numInstances = 0)
{
    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    juce::Random random (seed);
    Fingerprint fingerprint;
    // Seeds 3 and 6 get one input channel; the other seeds get two. All seeds get two outputs.
    setLayout (processor, seed % 3 == 0 ? 1 : 2, 2);

    // Several instances reach their first preparation together.
    if (startLine != nullptr)
    {
        // A barrier: each thread checks in, then spins until all numInstances have arrived, so the
        // first preparations overlap. Solo reruns pass no counter and skip it.
        startLine->fetch_add (1);
        while (startLine->load() < numInstances)
            std::this_thread::yield();
    }

    // nextInt (448) returns 0..447, so block sizes run from 64 to 511. The re-preparation keeps
    // the same size, so the buffer stays large enough.
    const auto blockSize = 64 + random.nextInt (448);
    processor.prepareToPlay (rates[seed % 4], blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::MemoryBlock savedState;
    processor.getStateInformation (savedState);

    for (int step = 0; step < 160; ++step)
    {
        // Cases 0–3 each come up about one step in ten; the other six values of ten process a
        // block.
        switch (random.nextInt (10))
        {
            case 0:
                processor.setCurrentProgram (random.nextInt (processor.getNumPrograms()));
                break;
            case 1:
                processor.getStateInformation (savedState);
                fingerprint.add (savedState.getData(), savedState.getSize());
                break;
            case 2:
                // This restores the last snapshot taken: the one from just after preparation until
                // case 1 replaces it.
                processor.setStateInformation (savedState.getData(), (int) savedState.getSize());
                break;
            case 3:
            {
                auto* parameter = processor.getParameters()[random.nextInt (processor.getParameters().size())];
                parameter->setValueNotifyingHost (random.nextFloat());
                break;
            }
            default:
            {
                // The noise seed mixes instance and step, so inputs differ between instances but
                // repeat exactly in the solo rerun.
                buffer = makeNoise (2, blockSize, 0.6f, seed * 1000 + step);
                processor.processBlock (buffer, midi);
                fingerprint.add (buffer);
                break;
            }
        }

        // The re-preparation moves to the next rate in the list; seed 4 goes from 44100 to 48000.
        if (step == 120)
            processor.prepareToPlay (rates[(seed + 1) % 4], blockSize);
    }

    juce::MemoryBlock finalState;
    processor.getStateInformation (finalState);
    fingerprint.add (finalState.getData(), finalState.getSize());
    return fingerprint.hash;
}
} // namespace

TEST (Concurrency, instancesOnSeveralThreadsWorkAsIfEachWereAlone)
{
    constexpr int numInstances = 6;
    std::atomic<int> startLine { 0 };
    juce::uint64 together[numInstances] {};

    {
        // The processors are destroyed at the end of this scope, after every thread has joined.
        MarnelAudioProcessor processors[numInstances];
        std::vector<std::thread> threads;

        for (int i = 0; i < numInstances; ++i)
            threads.emplace_back ([&, i] { together[i] = runInstanceScript (processors[i], i + 1, &startLine, numInstances); });

        for (auto& thread : threads)
            thread.join();
    }

    for (int i = 0; i < numInstances; ++i)
    {
        MarnelAudioProcessor alone;
        // Only the barrier differs in the solo rerun, and it never touches the processor, so the
        // calls made are the same.
        EXPECT_EQ (together[i], runInstanceScript (alone, i + 1)) << "instance " << i + 1 << " was changed by its neighbours";
    }

    // Seeds 1 and 2 must give different hashes; otherwise the equality check above could pass even
    // if instances overwrote each other.
    EXPECT_NE (together[0], together[1]) << "the instances must do different things for the comparison to mean anything";
}

TEST (Concurrency, theEditorTakingMetersWhileBlocksRunSeesOnlyWholeBlockValues)
{
    // Every stage off and unity gain: each block's peak is exactly its square's level.
    MarnelAudioProcessor processor;
    switchAllStagesOff (processor);
    processor.prepareToPlay (48000.0, 256);

    constexpr int numBlocks = 4000;
    // Blocks alternate between constant levels 0.25 and 0.5 on both channels.
    const float levels[] = { 0.25f, 0.5f };
    std::atomic<bool> audioDone { false };
    std::vector<float> taken;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;

        for (int block = 0; block < numBlocks; ++block)
        {
            for (int c = 0; c < 2; ++c)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (c), levels[block % 2], 256);

            processor.processBlock (buffer, midi);
        }

        audioDone = true;
    });

    while (! audioDone.load())
    {
        // exchange reads and clears in one step, so each block's peak is taken at most once. A 0
        // means no block finished since the last take. The RMS meter is cleared the same way.
        taken.push_back (processor.outputPeak.exchange (0.0f));
        processor.outputRms.exchange (0.0f);
        std::this_thread::yield();
    }

    audio.join();
    // One last take after the join collects the final block's peak.
    taken.push_back (processor.outputPeak.exchange (0.0f));

    auto sawTheLouder = false;

    for (auto value : taken)
    {
        // Any value other than 0 or one of the two levels would mean a read caught a block halfway
        // through.
        ASSERT_TRUE (value == 0.0f || value == levels[0] || value == levels[1]) << value;
        sawTheLouder |= value == levels[1];
    }

    // Guards against a run in which the reading thread only ever saw zeros.
    EXPECT_TRUE (sawTheLouder);
}
