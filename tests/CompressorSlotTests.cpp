/*
 * Tests drive the compressor slot through the whole processor. The tube tables must be built once,
 * on first preparation, even when several threads prepare at once. Latency must stay at three
 * samples whether the slot is on or off. Settings must come from the parameters. A large block
 * must give the same output as the same signal in prepared-size pieces. When off, the slot must
 * pass the input exactly, three samples late. Helpers set parameters in real units, switch the
 * other stages off, make seeded noise and feed a buffer through in fixed-size blocks that share
 * its memory, so processing writes back into the signal in place.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "dsp/TubeTables.h"
#include "processor/PluginProcessor.h"
#include "support/ImpulseSignals.h"

using testing_helpers::peakPosition;
using testing_helpers::bandLimitedClick;
using testing_helpers::energyCentroid;

namespace
{
// The real-unit value (dB, ms, index) is mapped to 0..1 with the parameter's own range before the
// host is notified. A failed ASSERT_NE here only returns from this helper, so the calling test
// keeps running.
void setParameter (MarnelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Every stage but the compressor off, and the output at unity, so that the compressor slot
    alone decides the output. */
void isolateCompressor (MarnelAudioProcessor& processor, bool compressorOn)
{
    namespace id = ParameterIds;
    setParameter (processor, id::deessOn, 0.0f);
    setParameter (processor, id::delayOn, 0.0f);
    setParameter (processor, id::reverbOn, 0.0f);
    setParameter (processor, id::outputGain, 0.0f);
    setParameter (processor, id::compOn, compressorOn ? 1.0f : 0.0f);
}

// A seeded juce::Random gives the same samples for the same seed, so two processors can be fed
// identical input. nextFloat's [0, 1) is stretched to [-amplitude, amplitude). The buffer always
// has two channels.
juce::AudioBuffer<float> noiseBuffer (int numSamples, float amplitude, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (2, numSamples);

    for (auto c = 0; c < 2; ++c)
        for (auto i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);

    return buffer;
}

// Each block is a view onto the signal's own channel memory, so processBlock writes its output
// straight back into the signal. Two channels are always passed, so the signal needs at least two.
void processInBlocks (MarnelAudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize)
{
    juce::MidiBuffer midi;

    for (auto start = 0; start < signal.getNumSamples(); start += blockSize)
    {
        // The last block takes what is left: 1000 samples in 300-sample blocks go as 300, 300,
        // 300, 100.
        const auto length = std::min (blockSize, signal.getNumSamples() - start);
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, length);
        processor.processBlock (block, midi);
    }
}


} // namespace

TEST (CompressorSlot, TablesAreBuiltByTheFirstPreparationNotByConstruction)
{
    // The build count is process-wide, so an earlier test that prepared any processor would hide
    // the first build; skipping avoids a false failure.
    if (TubeTableBuild::getBuildCount() != 0)
        GTEST_SKIP() << "another test in this process built the tables already";

    MarnelAudioProcessor processor;
    // Construction alone selects no table and builds nothing.
    EXPECT_EQ (processor.tubeCompressor.currentTable, nullptr);
    EXPECT_EQ (TubeTableBuild::getBuildCount(), 0);

    processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (TubeTableBuild::getBuildCount(), 1);
    // With default parameters, the first preparation selects table 0.
    EXPECT_EQ (processor.tubeCompressor.currentTable, &getTubeTables()[0]);

    // A second processor at another rate and block size reuses the built tables, so the count
    // stays at 1.
    MarnelAudioProcessor another;
    another.prepareToPlay (44100.0, 128);
    EXPECT_EQ (TubeTableBuild::getBuildCount(), 1);
}

TEST (CompressorSlot, ManyProcessorsPreparingAtOnceBuildTheTablesOnce)
{
    // Eight processors are prepared on eight threads at 44100, 45100 … 51100 Hz. The count must
    // end at exactly 1 whether these threads or an earlier test built the tables.
    constexpr int count = 8;
    std::vector<std::unique_ptr<MarnelAudioProcessor>> processors;

    for (auto i = 0; i < count; ++i)
        processors.push_back (std::make_unique<MarnelAudioProcessor>());

    std::vector<std::thread> threads;

    for (auto i = 0; i < count; ++i)
        threads.emplace_back ([&processors, i] { processors[static_cast<size_t> (i)]->prepareToPlay (44100.0 + 1000.0 * i, 256); });

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (TubeTableBuild::getBuildCount(), 1);

    for (const auto& processor : processors)
    {
        EXPECT_EQ (processor->tubeCompressor.currentTable, &getTubeTables()[0]);
        EXPECT_EQ (processor->getLatencySamples(), 3);
    }
}

TEST (CompressorSlot, ReportsThreeSamplesOfLatencyAtEveryRateAndWhenOff)
{
    MarnelAudioProcessor processor;

    // Re-preparing the same processor at a new rate leaves the latency at 3.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        processor.prepareToPlay (rate, 512);
        EXPECT_EQ (processor.getLatencySamples(), 3) << rate;
    }

    MarnelAudioProcessor off;
    // The slot is switched off before preparation, yet the reported latency is unchanged.
    setParameter (off, ParameterIds::compOn, 0.0f);

    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        off.prepareToPlay (rate, 64);
        EXPECT_EQ (off.getLatencySamples(), 3) << rate;
    }
}

TEST (CompressorSlot, SettingsComeFromTheParameters)
{
    namespace id = ParameterIds;
    MarnelAudioProcessor processor;
    setParameter (processor, id::compThreshold, -30.0f);
    setParameter (processor, id::compRatio, 8.0f);
    setParameter (processor, id::compAttack, 20.0f);
    setParameter (processor, id::compRelease, 400.0f);
    setParameter (processor, id::compDrive, 12.0f);
    setParameter (processor, id::compMakeup, 3.0f);
    setParameter (processor, id::compOn, 0.0f);
    // 6 is a real-unit index, converted through the parameter's range like the other values.
    setParameter (processor, id::tubeType, 6.0f);

    const auto settings = processor.makeCompressorSettings();
    EXPECT_NEAR (settings.thresholdDb, -30.0f, 1.0e-4f);
    EXPECT_NEAR (settings.ratio, 8.0f, 1.0e-3f);
    EXPECT_NEAR (settings.attackMs, 20.0f, 1.0e-3f);
    EXPECT_NEAR (settings.releaseMs, 400.0f, 1.0e-2f);
    EXPECT_NEAR (settings.driveDb, 12.0f, 1.0e-4f);
    EXPECT_NEAR (settings.makeupDb, 3.0f, 1.0e-4f);
    EXPECT_FALSE (settings.enabled);
    EXPECT_EQ (settings.tubeIndex, 6);

    // Preparation selects the table by tubeIndex. With the slot off, the on-smoother starts at 0
    // rather than fading.
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.tubeCompressor.currentTable, &getTubeTables()[6]);
    EXPECT_EQ (processor.tubeCompressor.onSmoother.getCurrentValue(), 0.0f);
}

TEST (CompressorSlot, ABlockOfThreeTimesThePreparedSizeGoesInThreeChunksWithStateCarried)
{
    constexpr int prepared = 256;
    // 3 × 256 × 4 = 3072 samples: four 768-sample blocks for whole, twelve 256-sample blocks for
    // pieces.
    const auto input = noiseBuffer (3 * prepared * 4, 0.7f, 5);

    MarnelAudioProcessor whole, pieces;

    for (auto* processor : { &whole, &pieces })
    {
        isolateCompressor (*processor, true);
        setParameter (*processor, ParameterIds::compThreshold, -30.0f);
        processor->prepareToPlay (48000.0, prepared);
    }

    auto wholeSignal = input;
    auto pieceSignal = input;
    processInBlocks (whole, wholeSignal, 3 * prepared);
    processInBlocks (pieces, pieceSignal, prepared);

    // maxBlockSize records the 768-sample blocks, while the work buffer stays at the prepared 256.
    // Each large block must therefore be handled in three chunks with state carried between them.
    EXPECT_EQ (whole.maxBlockSize.load(), 3 * prepared);
    EXPECT_EQ (whole.tubeCompressor.workBuffer.getNumSamples(), prepared);

    // Equality is exact, not approximate: chunking must not change a single bit of the output.
    for (auto c = 0; c < 2; ++c)
        for (auto i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (wholeSignal.getSample (c, i), pieceSignal.getSample (c, i)) << "channel " << c << " sample " << i;

    EXPECT_EQ (whole.tubeCompressor.gainDb, pieces.tubeCompressor.gainDb);
    EXPECT_EQ (whole.gainReductionDb.load(), pieces.gainReductionDb.load());
    EXPECT_EQ (whole.tubeLevel.load(), pieces.tubeLevel.load());
    // The -30 dB threshold on 0.7-amplitude noise makes the compressor actually reduce gain, so
    // the equal meters are not just two idle zeros.
    EXPECT_LT (whole.gainReductionDb.load(), 0.0f);
}

TEST (CompressorSlot, OffPassesTheInputDelayedByTheReportedLatency)
{
    MarnelAudioProcessor processor;
    isolateCompressor (processor, false);
    processor.prepareToPlay (44100.0, 200);
    const auto latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 3);

    const auto input = noiseBuffer (4000, 0.9f, 9);
    auto output = input;
    processInBlocks (processor, output, 200);

    for (auto c = 0; c < 2; ++c)
        for (auto i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), i < latency ? 0.0f : input.getSample (c, i - latency)) << "channel " << c << " sample " << i;

    EXPECT_EQ (processor.gainReductionDb.load(), 0.0f);
    EXPECT_EQ (processor.tubeLevel.load(), 0.0f);
}

TEST (CompressorSlot, SwitchingOffEndsInExactDelayedPassThroughAndQuietMeters)
{
    MarnelAudioProcessor processor;
    isolateCompressor (processor, true);
    setParameter (processor, ParameterIds::compThreshold, -30.0f);
    processor.prepareToPlay (48000.0, 480);

    const auto input = noiseBuffer (48000, 0.9f, 13);
    auto output = input;
    juce::MidiBuffer midi;

    for (auto start = 0; start < 48000; start += 480)
    {
        // Sample 9600 is after 20 blocks of 480. The exchange resets both meters, so the later
        // reads show only what was written after the switch-off.
        if (start == 9600)
        {
            // While on, the meters move.
            EXPECT_LT (processor.gainReductionDb.exchange (0.0f), 0.0f);
            EXPECT_GT (processor.tubeLevel.exchange (0.0f), 0.0f);
            setParameter (processor, ParameterIds::compOn, 0.0f);
        }

        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, 480);
        processor.processBlock (block, midi);
    }

    // While off, the meters stay 0, the ramp included.
    EXPECT_EQ (processor.gainReductionDb.load(), 0.0f);
    EXPECT_EQ (processor.tubeLevel.load(), 0.0f);

    for (auto c = 0; c < 2; ++c)
        for (auto i = 9600 + 2400; i < 48000; ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i - 3)) << "channel " << c << " sample " << i;
}

TEST (CompressorSlot, ImpulseArrivesWithinOneSampleOnAndOff)
{
    // The same click through the whole processor, on and off, at 44.1 kHz: the peak of a single-
    // sample impulse, and the energy centroid of a click band-limited to a fifth of the rate.
    const auto respond = [] (bool on, const std::vector<float>& input)
    {
        MarnelAudioProcessor processor;
        isolateCompressor (processor, on);
        processor.prepareToPlay (44100.0, 512);

        juce::AudioBuffer<float> signal (2, static_cast<int> (input.size()));

        for (auto c = 0; c < 2; ++c)
            for (size_t i = 0; i < input.size(); ++i)
                signal.setSample (c, static_cast<int> (i), input[i]);

        processInBlocks (processor, signal, 512);
        // Only channel 0 is returned; both channels carry the same input.
        return std::vector<float> (signal.getReadPointer (0), signal.getReadPointer (0) + signal.getNumSamples());
    };

    std::vector<float> impulse (4096, 0.0f);
    // With the impulse at sample 1000, the 3-sample latency puts the bypassed peak at 1003.
    impulse[1000] = 0.25f;
    const auto click = bandLimitedClick (4096, 1000);

    EXPECT_EQ (peakPosition (respond (false, impulse)), 1003u);
    EXPECT_LE (std::abs (static_cast<long> (peakPosition (respond (true, impulse))) - 1003L), 1L);

    const auto offCentroid = energyCentroid (respond (false, click));
    // Bypassed, the centroid moves by exactly the 3 samples of latency. Switched on, it must stay
    // within one sample of that.
    EXPECT_NEAR (offCentroid, energyCentroid (click) + 3.0, 1.0e-6);
    EXPECT_NEAR (energyCentroid (respond (true, click)), offCentroid, 1.0);
}

TEST (CompressorSlot, SilenceStaysSilence)
{
    MarnelAudioProcessor processor;
    isolateCompressor (processor, true);
    setParameter (processor, ParameterIds::compDrive, 24.0f);
    // Blocks of 1000 exceed the prepared 333, so silence also goes through the oversized-block
    // path, at a high drive.
    processor.prepareToPlay (96000.0, 333);

    juce::AudioBuffer<float> signal (2, 5000);
    signal.clear();
    processInBlocks (processor, signal, 1000);

    // Output must be exactly zero, not merely quiet.
    for (auto c = 0; c < 2; ++c)
        for (auto i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_EQ (signal.getSample (c, i), 0.0f);

    EXPECT_EQ (processor.gainReductionDb.load(), 0.0f);
    EXPECT_EQ (processor.tubeLevel.load(), 0.0f);
}

TEST (CompressorSlot, MonoProcessorLeavesTheSecondChannelStateAlone)
{
    MarnelAudioProcessor processor;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    // The processor must accept mono in and mono out before the test can go on.
    ASSERT_TRUE (processor.setBusesLayout (mono));

    isolateCompressor (processor, true);
    processor.prepareToPlay (48000.0, 256);

    // The buffer still has two channels, and processInBlocks passes both. The processor sees a
    // second channel it must neither read nor write.
    auto signal = noiseBuffer (2048, 0.5f, 3);
    const auto original = signal;
    processInBlocks (processor, signal, 256);

    // Only channel 0 belongs to the mono bus; the buffer's second channel is neither read nor written.
    for (auto i = 0; i < signal.getNumSamples(); ++i)
        ASSERT_EQ (signal.getSample (1, i), original.getSample (1, i));

    const auto& stage = processor.tubeCompressor;
    // Channel 1's filter, DC and Miller states stay at their initial zero. Channel 0's moved
    // detector state shows that the stage did run.
    EXPECT_EQ (stage.detectorFilters[1].s1, 0.0f);
    EXPECT_EQ (stage.dcLastOutput[1], 0.0f);
    EXPECT_EQ (stage.millerFilters[1].state, 0.0f);
    EXPECT_NE (stage.detectorFilters[0].s1, 0.0f);
}
