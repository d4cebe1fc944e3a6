/*
 * Runs code on a guarded thread that reports heap allocations and frees, blocking lock waits and
 * system calls. The first test proves that the guard catches each kind, lets try-locks pass and
 * reports only the current run's calls. The second drives processBlock and processBlockBypassed
 * through every program, three channel layouts, six rates and block sizes, mid-stream parameter
 * changes, a NaN sample and blocks longer than announced, and requires an empty report from every
 * run. RealtimeThread::run executes a callable and returns a report whose any() and describe() the
 * assertions use. Both tests skip when the guard is unavailable.
 */
#include <cerrno>
#include <limits>
#include <mutex>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"
#include "support/RealtimeGuard.h"

using namespace testing_helpers;

namespace
{
// Linear search through the recorded system-call numbers.
bool contains (const std::vector<long>& calls, long number)
{
    return std::find (calls.begin(), calls.end(), number) != calls.end();
}

// The four stage on-switches, in the order the segments below turn them off.
const char* const stageSwitches[] = { ParameterIds::deessOn, ParameterIds::compOn, ParameterIds::delayOn, ParameterIds::reverbOn };

/** Block sizes from 1 to the prepared size (the small and boundary ones, then random ones), and
    the longer blocks hosts send although they announced less: one more, 3 and 8 times as many. */
std::vector<int> makeBlockSizes (int preparedSize, juce::Random& random)
{
    // For a prepared size of 64 this starts 1, 2, 3, 5, 17, 33, 63, 64.
    std::vector<int> sizes { 1, 2, 3, 5, 17, preparedSize / 2 + 1, preparedSize - 1, preparedSize };

    // nextInt (n) gives 0 to n − 1, so each random size lies between 1 and the prepared size.
    for (int i = 0; i < 8; ++i)
        sizes.push_back (1 + random.nextInt (preparedSize));

    // Pulls the fixed sizes into range when the prepared size is small; with a prepared size of 8,
    // 17 becomes 8. Duplicates are kept.
    for (auto& size : sizes)
        size = juce::jlimit (1, preparedSize, size);

    // Added after the clamp so they stay above the prepared size. For 64 they are 65, 192 and 512,
    // and the last fills the whole test buffer.
    for (auto size : { preparedSize + 1, 3 * preparedSize, 8 * preparedSize })
        sizes.push_back (size);

    return sizes;
}
} // namespace

TEST (RealtimeGuard, catchesADeliberateAllocationBlockingLockAndSystemCall)
{
    if (! RealtimeThread::isAvailable())
        GTEST_SKIP() << "the guard is compiled out of sanitizer builds";

    RealtimeThread audioThread;

    // volatile keeps the loop from being folded away, so the guard watches real work that makes no
    // forbidden call.
    volatile float sum = 0.0f;
    const auto clean = audioThread.run ([&] { for (int i = 0; i < 1000; ++i) sum = sum + 0.5f; });
    EXPECT_FALSE (clean.any()) << clean.describe();

    const auto allocation = audioThread.run ([]
    {
        // The volatile pointer keeps the allocation from being removed as unused. Exactly one
        // allocation and one free must be counted.
        void* volatile block = std::malloc (48);
        std::free (block);
    });
    EXPECT_EQ (allocation.allocations, 1u) << allocation.describe();
    EXPECT_EQ (allocation.frees, 1u) << allocation.describe();

    std::mutex mutex;
    juce::CriticalSection criticalSection;
    const auto tryLock = audioThread.run ([&]
    {
        if (mutex.try_lock())
            mutex.unlock();
    });
    EXPECT_FALSE (tryLock.any()) << "a try-lock never waits: " << tryLock.describe();

    const auto locks = audioThread.run ([&]
    {
        mutex.lock();
        mutex.unlock();
        const juce::ScopedLock scoped (criticalSection);
    });
    // std::mutex::lock and the JUCE ScopedLock each count as one blocking lock, two in all, while
    // the try_lock above counted none.
    EXPECT_EQ (locks.blockingLocks, 2u) << locks.describe();

    const auto devNull = ::open ("/dev/null", O_WRONLY);
    ASSERT_GE (devNull, 0);
    long pidResult = 0, writeResult = 0;
    int writeError = 0;

    const auto calls = audioThread.run ([&]
    {
        // errno is read inside the run, right after the write, because it is per thread and any
        // later call could overwrite it.
        pidResult = syscall (SYS_getpid);
        writeResult = ::write (devNull, "x", 1);
        writeError = errno;
    });
    ::close (devNull);

    EXPECT_TRUE (contains (calls.systemCalls, SYS_getpid)) << calls.describe();
    EXPECT_TRUE (contains (calls.systemCalls, SYS_write)) << calls.describe();
    EXPECT_EQ (writeResult, -1) << "a trapped call is refused, never made";
    EXPECT_EQ (writeError, EPERM);
    EXPECT_EQ (pidResult, -1);

    const auto afterwards = audioThread.run ([&] { sum = sum + 1.0f; });
    EXPECT_FALSE (afterwards.any()) << "each run reports only its own calls: " << afterwards.describe();
}

TEST (RealtimeSafety, processBlockNeverAllocatesLocksOrCallsTheSystemAcrossPresetsLayoutsRatesAndBlockSizes)
{
    if (! RealtimeThread::isAvailable())
        GTEST_SKIP() << "the guard is compiled out of sanitizer builds";

    // Mono, stereo and mono into stereo: the three layouts the processor accepts.
    const struct { int ins, outs; } layouts[] = { { 1, 1 }, { 2, 2 }, { 1, 2 } };
    // Rates from 44.1 to 192 kHz, with block sizes from 64 to 2048, including 480, which is not a
    // power of two.
    const struct { double rate; int blockSize; } setups[] = {
        { 44100.0, 512 }, { 48000.0, 64 }, { 88200.0, 1024 }, { 96000.0, 480 }, { 176400.0, 2048 }, { 192000.0, 256 },
    };

    RealtimeThread audioThread;
    // A fixed seed makes the random block sizes the same on every run of the test.
    juce::Random random (8);
    juce::MidiBuffer midi;
    int runs = 0;

    for (const auto& layout : layouts)
    {
        for (const auto& setup : setups)
        {
            // A new processor for each layout and setup, so one setup's state cannot hide
            // another's.
            MarnelAudioProcessor processor;
            ASSERT_TRUE (setLayout (processor, layout.ins, layout.outs));
            processor.prepareToPlay (setup.rate, setup.blockSize);

            const auto numChannels = juce::jmax (layout.ins, layout.outs);
            // Allocated outside the guarded run and sized for the longest block in makeBlockSizes,
            // eight times the prepared size.
            const auto longestBlock = 8 * setup.blockSize;
            juce::AudioBuffer<float> buffer (numChannels, longestBlock);

            for (int program = 0; program < processor.getNumPrograms(); ++program)
            {
                processor.setCurrentProgram (program);

                // Between the runs the test plays the host's other threads: a new tube while audio
                // flows, and the stages switched off one by one, then all back on.
                for (int segment = 0; segment < 6; ++segment)
                {
                    // Tube types cycle through 0 to 8. For program 0, segments 1 to 5 give 4, 8,
                    // 3, 7 and 2.
                    if (segment > 0)
                        setParameter (processor, ParameterIds::tubeType, (float) ((program + segment * 4) % 9));

                    // Segments 1 to 4 each turn off one more stage, so segment 4 runs with all
                    // four off, and segment 5 turns them all back on.
                    if (segment >= 1 && segment <= 4)
                        setParameter (processor, stageSwitches[segment - 1], 0.0f);
                    else if (segment == 5)
                        for (auto* id : stageSwitches)
                            setParameter (processor, id, 1.0f);

                    // Refilled for each segment with an argument that changes on every run, since
                    // the previous run processed the buffer in place.
                    buffer = makeNoise (numChannels, longestBlock, 0.7f, runs + 1);
                    // A NaN in channel 0 at a third of the prepared size. Every block is a view
                    // starting at sample 0, so each block longer than that position reaches it.
                    buffer.setSample (0, setup.blockSize / 3, std::numeric_limits<float>::quiet_NaN());
                    const auto blockSizes = makeBlockSizes (setup.blockSize, random);

                    const auto violations = audioThread.run ([&]
                    {
                        for (size_t i = 0; i < blockSizes.size(); ++i)
                        {
                            // A view onto the start of the same buffer, so building it inside the
                            // run allocates no sample storage. Each block reprocesses the previous
                            // block's output.
                            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, 0, blockSizes[i]);

                            // The host's bypass switched on and off in mid-stream.
                            if (i % 3 == 2)
                                processor.processBlockBypassed (block, midi);
                            else
                                processor.processBlock (block, midi);
                        }
                    });
                    ++runs;

                    ASSERT_FALSE (violations.any())
                        << layout.ins << " in, " << layout.outs << " out, " << setup.rate << " Hz, prepared for "
                        << setup.blockSize << ", program " << program << ", segment " << segment << ": "
                        << violations.describe();
                }
            }
        }
    }

    // 3 layouts × 6 setups × 6 segments = 108, the count for a single program; more programs give
    // more runs.
    EXPECT_GE (runs, 3 * 6 * 6);
}
