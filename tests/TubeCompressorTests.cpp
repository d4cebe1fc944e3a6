#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "dsp/TubeCompressor.h"
#include "support/ImpulseSignals.h"

using testing_helpers::peakPosition;
using testing_helpers::bandLimitedClick;
using testing_helpers::energyCentroid;

namespace
{
constexpr double testRate = 48000.0;
constexpr int testBlock = 256;

CompressorSettings makeSettings (bool enabled = true)
{
    CompressorSettings settings;
    settings.enabled = enabled;
    return settings;
}

/** Runs a whole signal through the stage in blocks of at most `block` samples. */
void runStage (TubeCompressor& stage, std::vector<float>& left, std::vector<float>& right, int numChannels, int block = testBlock)
{
    const auto total = static_cast<int> (left.size());

    for (auto start = 0; start < total; start += block)
    {
        const auto length = std::min (block, total - start);
        float* channels[] = { left.data() + start, right.data() + start };
        juce::AudioBuffer<float> view (channels, 2, length);
        stage.process (view, numChannels);
    }
}

std::vector<float> noise (int length, float amplitude, int seed)
{
    juce::Random random (seed);
    std::vector<float> samples (static_cast<size_t> (length));

    for (auto& s : samples)
        s = (random.nextFloat() * 2.0f - 1.0f) * amplitude;

    return samples;
}

/** A tone at half the sample rate: the detector's high-pass passes it at unit gain, so its
    side-chain level is constant once the filter has settled. */
std::vector<float> nyquistTone (int length, float amplitude)
{
    std::vector<float> samples (static_cast<size_t> (length));

    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i % 2 == 0) ? amplitude : -amplitude;

    return samples;
}

float decibelsToAmplitude (float db) { return std::pow (10.0f, db / 20.0f); }


} // namespace

//==============================================================================
TEST (TubeCompressor, DefaultSettingsCompressFourToOneAboveMinusEighteenDecibels)
{
    // A steady tone 4 dB over -18 dB through a stage prepared with the record's defaults: 4:1
    // takes 3 dB off (the top of the knee), 10 ms of attack cover 1 - 1/e of the way there, the
    // meter shows the cut because the stage is on, and the gain recovers at the 150 ms release.
    TubeCompressor stage;
    stage.prepare (testRate, testBlock, CompressorSettings {});
    EXPECT_EQ (stage.currentTable, &getTubeTables()[0]);

    auto left = nyquistTone (480, decibelsToAmplitude (-14.0f));
    auto right = left;
    runStage (stage, left, right, 2);
    EXPECT_NEAR (stage.gainDb, -3.0f * (1.0f - std::exp (-1.0f)), 1.0e-3f);

    left = nyquistTone (23520, decibelsToAmplitude (-14.0f));
    right = left;
    runStage (stage, left, right, 2);
    EXPECT_NEAR (stage.gainDb, -3.0f, 1.0e-3f);
    EXPECT_NEAR (stage.blockMinGainDb, -3.0f, 1.0e-3f);

    // In silence the side chain falls far below the knee: one release step, whose time the
    // memory of the reduction stretches.
    const auto before = stage.gainDb;
    std::vector<float> silentLeft (1, 0.0f), silentRight (1, 0.0f);
    runStage (stage, silentLeft, silentRight, 2);
    EXPECT_FLOAT_EQ (stage.gainDb, before * std::exp (-1.0f / ((3.0f * stage.releaseMemory + 1.0f) * 150.0f * 0.001f * 48000.0f)));
}

TEST (TubeCompressor, APreparedStageProcessesAsAFreshOneWhateverItDidBefore)
{
    // A stage that has compressed hard at another rate and block size, and was switched off
    // during a tube crossfade, must process exactly as a newly constructed one once both are
    // prepared alike.
    CompressorSettings settings;
    settings.thresholdDb = -30.0f;
    settings.tubeIndex = 3;

    TubeCompressor fresh;
    fresh.prepare (testRate, testBlock, settings);

    TubeCompressor used;
    auto before = settings;
    before.tubeIndex = 7;
    before.driveDb = 18.0f;
    before.makeupDb = 6.0f;
    used.prepare (44100.0, 512, before);
    auto left = noise (20000, 0.9f, 31), right = noise (20000, 0.9f, 32);
    runStage (used, left, right, 2, 512);

    before.tubeIndex = 1;
    before.enabled = false;
    used.setParameters (before);
    left = noise (300, 0.9f, 33);
    right = noise (300, 0.9f, 34);
    runStage (used, left, right, 2, 512);
    ASSERT_LT (used.crossfade, 1.0f);

    used.prepare (testRate, testBlock, settings);

    auto freshLeft = noise (24000, 0.5f, 35), freshRight = noise (24000, 0.5f, 36);
    auto usedLeft = freshLeft, usedRight = freshRight;
    runStage (fresh, freshLeft, freshRight, 2);
    runStage (used, usedLeft, usedRight, 2);

    for (size_t i = 0; i < freshLeft.size(); ++i)
    {
        ASSERT_EQ (usedLeft[i], freshLeft[i]) << "sample " << i;
        ASSERT_EQ (usedRight[i], freshRight[i]) << "sample " << i;
    }
}

TEST (TubeCompressor, PreparedCoefficients)
{
    TubeCompressor stage;
    CompressorSettings settings;
    settings.tubeIndex = 2;
    stage.prepare (testRate, 300, settings);

    EXPECT_EQ (stage.dcCoeff, 1.0f - 62.831856f / 48000.0f);
    EXPECT_EQ (stage.releaseMemoryCoeff, static_cast<float> (std::exp (-1.0 / (48000.0 * 0.5))));
    EXPECT_EQ (stage.attackCoeff, std::exp (-1.0f / (10.0f * 0.001f * 48000.0f)));
    EXPECT_EQ (stage.crossfadeStep, 1.0f / static_cast<float> (96000.0 * 0.03));
    EXPECT_EQ (stage.outputFilters[0].k, 1.1111112f);
    EXPECT_EQ (stage.detectorFilters[0].g, static_cast<float> (std::tan (110.0 * juce::MathConstants<double>::pi / 48000.0)));
    EXPECT_EQ (stage.lowBandFilters[1].coeff, [] { OnePoleState s; s.setCutoff (90.0, 96000.0); return s.coeff; }());
    EXPECT_EQ (stage.millerFilters[1].coeff, [] { OnePoleState s; s.setCutoff (std::min (0.45 * 96000.0, getTubeTables()[2].cutoffHz), 96000.0); return s.coeff; }());
    EXPECT_EQ (stage.workBuffer.getNumChannels(), 2);
    EXPECT_EQ (stage.workBuffer.getNumSamples(), 300);
    EXPECT_EQ (stage.currentTable, &getTubeTables()[2]);
    EXPECT_EQ (stage.previousTable, nullptr);
    EXPECT_EQ (stage.crossfade, 1.0f);
    EXPECT_EQ (stage.dryDelaySamples, 3);

    // Smoothers snapped to their targets: drive 0.5 * 10^(6/20), makeup 1, on 1.
    EXPECT_FALSE (stage.driveSmoother.isSmoothing());
    EXPECT_NEAR (stage.driveSmoother.getCurrentValue(), 0.5f * std::pow (10.0f, 0.3f), 1.0e-6f);
    EXPECT_EQ (stage.makeupSmoother.getCurrentValue(), 1.0f);
    EXPECT_EQ (stage.onSmoother.getCurrentValue(), 1.0f);
}

TEST (TubeCompressor, LatencyIsThreePointOneFourSamplesAndRoundsToThree)
{
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        TubeCompressor stage;
        stage.prepare (rate, 512, makeSettings());
        EXPECT_NEAR (stage.getLatencyInSamples(), 3.137f, 0.001f);
        EXPECT_EQ (juce::roundToInt (stage.getLatencyInSamples()), 3);
    }
}

//==============================================================================
TEST (TubeCompressor, GainComputerBelowAboveAndOnTheKnee)
{
    for (const auto ratio : { 2.0f, 4.0f, 10.0f, 20.0f })
    {
        const auto threshold = -18.0f;
        const auto slope = 1.0f / ratio - 1.0f;

        EXPECT_EQ (TubeCompressor::computeGainTarget (threshold - 4.0f, threshold, ratio), 0.0f);
        EXPECT_EQ (TubeCompressor::computeGainTarget (threshold - 30.0f, threshold, ratio), 0.0f);
        EXPECT_FLOAT_EQ (TubeCompressor::computeGainTarget (threshold + 4.0f, threshold, ratio), slope * 4.0f);
        EXPECT_FLOAT_EQ (TubeCompressor::computeGainTarget (threshold + 20.0f, threshold, ratio), slope * 20.0f);
        EXPECT_FLOAT_EQ (TubeCompressor::computeGainTarget (threshold, threshold, ratio), slope * 1.0f);

        // Continuous: no step anywhere, in particular where the knee meets the straight parts.
        auto previous = TubeCompressor::computeGainTarget (threshold - 10.0f, threshold, ratio);

        for (auto level = threshold - 10.0f; level <= threshold + 10.0f; level += 0.001f)
        {
            const auto target = TubeCompressor::computeGainTarget (level, threshold, ratio);
            ASSERT_NEAR (target, previous, 0.002f) << "ratio " << ratio << " level " << level;
            ASSERT_LE (target, 0.0f);
            previous = target;
        }

        for (const auto edge : { -4.0f, 4.0f })
        {
            const auto below = TubeCompressor::computeGainTarget (threshold + edge - 1.0e-4f, threshold, ratio);
            const auto above = TubeCompressor::computeGainTarget (threshold + edge + 1.0e-4f, threshold, ratio);
            EXPECT_NEAR (below, above, 1.0e-3f) << "ratio " << ratio << " edge " << edge;
        }
    }

    for (auto level = -120.0f; level <= 20.0f; level += 0.25f)
        ASSERT_EQ (TubeCompressor::computeGainTarget (level, -18.0f, 1.0f), 0.0f);
}

TEST (TubeCompressor, StaticGainChangeThroughTheWholeStage)
{
    const auto runAtLevel = [] (float levelDb, float ratio)
    {
        TubeCompressor stage;
        CompressorSettings settings;
        settings.thresholdDb = -20.0f;
        settings.ratio = ratio;
        settings.attackMs = 1.0f;
        stage.prepare (testRate, testBlock, settings);

        auto left = nyquistTone (24000, decibelsToAmplitude (levelDb));
        auto right = left;
        auto lowest = 0.0f;

        for (auto start = 0; start < 24000; start += testBlock)
        {
            stage.blockMinGainDb = 0.0f;
            float* channels[] = { left.data() + start, right.data() + start };
            juce::AudioBuffer<float> view (channels, 2, std::min (testBlock, 24000 - start));
            stage.process (view, 2);
            lowest = std::min (lowest, stage.blockMinGainDb);
        }

        return std::pair { stage.gainDb, lowest };
    };

    // 4 dB below the threshold the knee begins: no change (to float rounding of the level), and
    // further below none at all.
    EXPECT_NEAR (runAtLevel (-24.0f, 4.0f).second, 0.0f, 1.0e-3f);
    EXPECT_EQ (runAtLevel (-24.5f, 4.0f).second, 0.0f);
    EXPECT_EQ (runAtLevel (-40.0f, 20.0f).second, 0.0f);

    // 4 dB above: (1/ratio - 1) x 4 dB.
    EXPECT_NEAR (runAtLevel (-16.0f, 4.0f).first, -3.0f, 0.02f);
    EXPECT_NEAR (runAtLevel (-16.0f, 10.0f).first, -3.6f, 0.02f);

    // Ratio 1: no change at any level.
    EXPECT_EQ (runAtLevel (-1.0f, 1.0f).second, 0.0f);
    EXPECT_EQ (runAtLevel (-1.0f, 0.5f).second, 0.0f); // clamped to 1
}

TEST (TubeCompressor, ReleaseStepUsesTheReleaseMemory)
{
    TubeCompressor stage;
    CompressorSettings settings;
    settings.releaseMs = 100.0f;
    stage.prepare (testRate, testBlock, settings);

    std::vector<float> left (1, 0.0f), right (1, 0.0f);

    // Deep reduction remembered: depth 1, the memory stays 1, the release runs four times slower.
    stage.gainDb = -20.0f;
    stage.releaseMemory = 1.0f;
    runStage (stage, left, right, 2);
    EXPECT_EQ (stage.releaseMemory, 1.0f);
    EXPECT_EQ (stage.gainDb, -20.0f * std::exp (-1.0f / (4.0f * 100.0f * 0.001f * 48000.0f)));

    // Shallow reduction and no memory: almost the set release time.
    stage.gainDb = -0.5f;
    stage.releaseMemory = 0.0f;
    runStage (stage, left, right, 2);
    const auto memory = (0.0f - 0.05f) * stage.releaseMemoryCoeff + 0.05f;
    EXPECT_EQ (stage.releaseMemory, memory);
    EXPECT_EQ (stage.gainDb, -0.5f * std::exp (-1.0f / ((3.0f * memory + 1.0f) * 100.0f * 0.001f * 48000.0f)));
}

TEST (TubeCompressor, ReleaseIsUpToFourTimesSlowerAfterDeepReduction)
{
    const auto releaseMs = 50.0f;

    // Holds a level for a while, then measures how long the gain takes to recover half its dB.
    const auto halfRecoveryMs = [releaseMs] (float levelDb, int holdSamples)
    {
        TubeCompressor stage;
        CompressorSettings settings;
        settings.thresholdDb = -30.0f;
        settings.ratio = 10.0f;
        settings.attackMs = 1.0f;
        settings.releaseMs = releaseMs;
        stage.prepare (testRate, testBlock, settings);

        auto left = nyquistTone (holdSamples, decibelsToAmplitude (levelDb));
        auto right = left;
        runStage (stage, left, right, 2);

        const auto start = stage.gainDb;
        std::vector<float> silentLeft (1, 0.0f), silentRight (1, 0.0f);
        auto samples = 0;

        while (stage.gainDb < start * 0.5f && samples < 48000 * 5)
        {
            runStage (stage, silentLeft, silentRight, 2);
            ++samples;
        }

        return std::pair { start, samples * 1000.0f / 48000.0f };
    };

    const auto nominal = std::log (2.0f) * releaseMs;
    const auto [shallowStart, shallow] = halfRecoveryMs (-29.0f, 48000);    // 1 dB into the knee: about -1.4 dB
    const auto [deepStart, deep] = halfRecoveryMs (-6.0f, 48000 * 4);        // about -21.6 dB for 4 s

    std::printf ("  half recovery: shallow (%.2f dB) %.1f ms, deep (%.2f dB) %.1f ms, release ln 2 x %.0f ms = %.1f ms\n",
                 shallowStart, shallow, deepStart, deep, releaseMs, nominal);

    EXPECT_GT (shallowStart, -2.0f);
    EXPECT_LT (deepStart, -20.0f);

    // Shallow: close to the set time (the memory of 1.4 dB adds less than half).
    EXPECT_GT (shallow, nominal * 0.95f);
    EXPECT_LT (shallow, nominal * 1.5f);

    // Deep (10 dB and more, held long): four times slower, never more.
    EXPECT_GT (deep, nominal * 3.8f);
    EXPECT_LT (deep, nominal * 4.0f + 0.1f);
    EXPECT_GT (deep, shallow * 2.5f);
}

//==============================================================================
TEST (TubeCompressor, TubeChangeCrossfadesOverThirtyMillisecondsAndRestarts)
{
    const auto& tables = getTubeTables();

    TubeCompressor stage;
    auto settings = makeSettings();
    stage.prepare (testRate, testBlock, settings);
    ASSERT_EQ (stage.currentTable, &tables[0]);

    settings.tubeIndex = 3;
    stage.setParameters (settings);
    EXPECT_EQ (stage.previousTable, &tables[0]);
    EXPECT_EQ (stage.currentTable, &tables[3]);
    EXPECT_EQ (stage.crossfade, 0.0f);

    // 15 ms of audio is 1440 oversampled steps: half way.
    auto left = noise (720, 0.1f, 1), right = noise (720, 0.1f, 2);
    runStage (stage, left, right, 2);
    EXPECT_NEAR (stage.crossfade, 0.5f, 0.001f);

    // The same index again changes nothing.
    stage.setParameters (settings);
    EXPECT_NEAR (stage.crossfade, 0.5f, 0.001f);

    // Another change half way restarts from the table that was being faded in.
    settings.tubeIndex = 5;
    stage.setParameters (settings);
    EXPECT_EQ (stage.previousTable, &tables[3]);
    EXPECT_EQ (stage.currentTable, &tables[5]);
    EXPECT_EQ (stage.crossfade, 0.0f);

    // 30 ms = 1440 base samples = 2880 oversampled steps from the restart.
    left = noise (1438, 0.1f, 3);
    right = noise (1438, 0.1f, 4);
    runStage (stage, left, right, 2);
    EXPECT_LT (stage.crossfade, 1.0f);

    left = noise (4, 0.1f, 5);
    right = noise (4, 0.1f, 6);
    runStage (stage, left, right, 2);
    EXPECT_EQ (stage.crossfade, 1.0f);
}

TEST (TubeCompressor, OutOfRangeTubeIndexIsClampedButRemembered)
{
    const auto& tables = getTubeTables();
    TubeCompressor stage;
    auto settings = makeSettings();
    settings.tubeIndex = 12;
    stage.prepare (testRate, testBlock, settings);
    EXPECT_EQ (stage.currentTable, &tables[8]);
    EXPECT_EQ (stage.currentTubeIndex, 12);

    settings.tubeIndex = -3;
    stage.setParameters (settings);
    EXPECT_EQ (stage.currentTable, &tables[0]);
    EXPECT_EQ (stage.crossfade, 0.0f);

    auto left = noise (100, 0.1f, 1), right = noise (100, 0.1f, 2);
    runStage (stage, left, right, 2);
    const auto position = stage.crossfade;
    stage.setParameters (settings);
    EXPECT_EQ (stage.crossfade, position);
}

TEST (TubeCompressor, PrepareCancelsACrossfade)
{
    TubeCompressor stage;
    auto settings = makeSettings();
    stage.prepare (testRate, testBlock, settings);
    settings.tubeIndex = 4;
    stage.setParameters (settings);
    ASSERT_EQ (stage.crossfade, 0.0f);

    stage.prepare (44100.0, testBlock, settings);
    EXPECT_EQ (stage.previousTable, nullptr);
    EXPECT_EQ (stage.crossfade, 1.0f);
    EXPECT_EQ (stage.currentTable, &getTubeTables()[4]);
}

TEST (TubeCompressor, CurveLookUp)
{
    for (const auto& table : getTubeTables())
    {
        EXPECT_EQ (TubeCompressor::lookUp (table, 0.0f), 0.0f);
        EXPECT_EQ (TubeCompressor::lookUp (table, std::numeric_limits<float>::quiet_NaN()), 0.0f);
        EXPECT_EQ (TubeCompressor::lookUp (table, std::numeric_limits<float>::infinity()), 0.0f);
        EXPECT_EQ (TubeCompressor::lookUp (table, -1000.0f), table.curve.front());
        EXPECT_NEAR (TubeCompressor::lookUp (table, 1000.0f), table.curve.back(), 1.0e-3f * std::abs (table.curve.back()));

        // Half way between two entries is half way between their values.
        const auto halfEntry = 80.0f / 8192.0f;
        EXPECT_FLOAT_EQ (TubeCompressor::lookUp (table, halfEntry), 0.5f * table.curve[4097]);
    }
}

//==============================================================================
TEST (TubeCompressor, SilenceStaysSilenceThroughEveryTube)
{
    for (auto tube = 0; tube < numTubeModels; ++tube)
    {
        TubeCompressor stage;
        auto settings = makeSettings();
        settings.tubeIndex = tube;
        settings.driveDb = 24.0f;
        settings.makeupDb = 12.0f;
        stage.prepare (testRate, testBlock, settings);

        std::vector<float> left (4096, 0.0f), right (4096, 0.0f);
        runStage (stage, left, right, 2);

        for (size_t i = 0; i < left.size(); ++i)
        {
            ASSERT_EQ (left[i], 0.0f) << "tube " << tube << " sample " << i;
            ASSERT_EQ (right[i], 0.0f) << "tube " << tube << " sample " << i;
        }

        EXPECT_EQ (stage.blockMaxTubeLevel, 0.0f);
        EXPECT_EQ (stage.blockMinGainDb, 0.0f);
    }
}

TEST (TubeCompressor, OneChannelLeavesTheSecondAlone)
{
    TubeCompressor stage;
    stage.prepare (testRate, testBlock, makeSettings());

    auto left = noise (2000, 0.5f, 7);
    auto right = noise (2000, 0.5f, 8);
    const auto originalLeft = left;
    const auto originalRight = right;

    runStage (stage, left, right, 1);

    EXPECT_EQ (right, originalRight);
    EXPECT_NE (left, originalLeft);

    EXPECT_EQ (stage.detectorFilters[1].s1, 0.0f);
    EXPECT_EQ (stage.detectorFilters[1].s2, 0.0f);
    EXPECT_EQ (stage.millerFilters[1].state, 0.0f);
    EXPECT_EQ (stage.lowBandFilters[1].state, 0.0f);
    EXPECT_EQ (stage.outputFilters[1].s1, 0.0f);
    EXPECT_EQ (stage.outputFilters[1].s2, 0.0f);
    EXPECT_EQ (stage.dcLastInput[1], 0.0f);
    EXPECT_EQ (stage.dcLastOutput[1], 0.0f);
    EXPECT_EQ (stage.dryDelayPositions[1], 0);

    for (const auto s : stage.dryDelayLines[1])
        EXPECT_EQ (s, 0.0f);

    EXPECT_NE (stage.detectorFilters[0].s1, 0.0f);
    EXPECT_NE (stage.dcLastOutput[0], 0.0f);
}

TEST (TubeCompressor, OffFromThePreparationPassesTheInputDelayedByTheReportedLatency)
{
    TubeCompressor stage;
    stage.prepare (testRate, testBlock, makeSettings (false));
    const auto latency = juce::roundToInt (stage.getLatencyInSamples());
    ASSERT_EQ (latency, 3);

    const auto input = noise (5000, 0.8f, 11);
    auto left = input;
    auto right = noise (5000, 0.8f, 12);
    const auto inputRight = right;

    // Uneven pieces: the delay carries across calls.
    for (auto start = 0, length = 1; start < 5000; start += length, length = (length * 7) % testBlock + 1)
    {
        const auto n = std::min (length, 5000 - start);
        float* channels[] = { left.data() + start, right.data() + start };
        juce::AudioBuffer<float> view (channels, 2, n);
        stage.process (view, 2);
        EXPECT_EQ (stage.blockMinGainDb, 0.0f);
        EXPECT_EQ (stage.blockMaxTubeLevel, 0.0f);
    }

    for (size_t i = 0; i < input.size(); ++i)
    {
        const auto expectedLeft = i < 3 ? 0.0f : input[i - 3];
        const auto expectedRight = i < 3 ? 0.0f : inputRight[i - 3];
        ASSERT_EQ (left[i], expectedLeft) << "sample " << i;
        ASSERT_EQ (right[i], expectedRight) << "sample " << i;
    }
}

TEST (TubeCompressor, SwitchedOffPassesExactlyOnceTheRampHasEnded)
{
    TubeCompressor stage;
    auto settings = makeSettings (true);
    stage.prepare (testRate, testBlock, settings);

    const auto input = noise (48000, 0.8f, 21);
    auto left = input;
    auto right = input;

    // On for about 0.25 s, then off: the 50 ms ramp is 2400 samples.
    const auto switchAt = 47 * testBlock;

    for (auto start = 0; start < 48000; start += testBlock)
    {
        if (start == switchAt)
        {
            settings.enabled = false;
            stage.setParameters (settings);
        }

        stage.blockMinGainDb = 0.0f;
        stage.blockMaxTubeLevel = 0.0f;
        float* channels[] = { left.data() + start, right.data() + start };
        juce::AudioBuffer<float> view (channels, 2, std::min (testBlock, 48000 - start));
        stage.process (view, 2);

        // The block meters are weighted by the switch's target, so they read 0 at once.
        if (start >= switchAt)
        {
            EXPECT_EQ (stage.blockMinGainDb, 0.0f);
            EXPECT_EQ (stage.blockMaxTubeLevel, 0.0f);
        }
    }

    // While on, the stage changed the signal; from the ramp's end on it is the input, 3 samples late.
    EXPECT_NE (left[6000], input[5997]);

    for (size_t i = switchAt + 2400; i < input.size(); ++i)
    {
        ASSERT_EQ (left[i], input[i - 3]) << "sample " << i;
        ASSERT_EQ (right[i], input[i - 3]) << "sample " << i;
    }
}

TEST (TubeCompressor, OffPathImpulseArrivesExactlyAtTheReportedLatency)
{
    TubeCompressor stage;
    stage.prepare (testRate, testBlock, makeSettings (false));

    std::vector<float> left (2048, 0.0f), right (2048, 0.0f);
    left[100] = right[100] = 0.25f;
    runStage (stage, left, right, 2);

    EXPECT_EQ (energyCentroid (left), 103.0);
    EXPECT_EQ (peakPosition (left), 103u);
}

TEST (TubeCompressor, ImpulseArrivesWithinOneSampleOnAndOff)
{
    // The peak of a single-sample impulse, and the energy centroid of a click band-limited to a
    // fifth of the rate (no DC, so the 10 Hz blocker adds no tail), at 44.1 and 48 kHz, for every
    // tube at the highest drive.
    for (const auto rate : { 44100.0, 48000.0 })
    {
        for (auto tube = 0; tube < numTubeModels; ++tube)
        {
            const auto respond = [rate, tube] (bool enabled, std::vector<float> signal)
            {
                TubeCompressor stage;
                auto settings = makeSettings (enabled);
                settings.tubeIndex = tube;
                settings.driveDb = 24.0f;
                stage.prepare (rate, testBlock, settings);
                auto right = signal;
                runStage (stage, signal, right, 2);
                return signal;
            };

            std::vector<float> impulse (4096, 0.0f);
            impulse[400] = 0.25f;
            const auto click = bandLimitedClick (4096, 400);

            const auto offPeak = peakPosition (respond (false, impulse));
            const auto onPeak = peakPosition (respond (true, impulse));
            EXPECT_EQ (offPeak, 403u);
            EXPECT_LE (std::abs (static_cast<long> (onPeak) - static_cast<long> (offPeak)), 1) << "rate " << rate << " tube " << tube;

            const auto offCentroid = energyCentroid (respond (false, click));
            const auto onCentroid = energyCentroid (respond (true, click));
            EXPECT_NEAR (offCentroid, energyCentroid (click) + 3.0, 1.0e-6);
            EXPECT_NEAR (onCentroid, offCentroid, 1.0) << "rate " << rate << " tube " << tube;
        }
    }
}

TEST (TubeCompressor, FullBandImpulseCentroidLagIsTheOversamplersOwn)
{
    // A single-sample impulse spreads its energy up to half the rate, where the half-band IIR
    // filters' group delay is far above their low-frequency 3.137 samples: its energy centroid
    // comes about 4 samples after the dry path's. The stage's own filters add less than half a
    // sample to what the oversampler alone does to the same impulse.
    juce::dsp::Oversampling<float> alone (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    alone.initProcessing (4096);
    std::vector<float> through (4096, 0.0f);
    through[100] = 0.25f;
    float* channel[] = { through.data() };
    juce::dsp::AudioBlock<float> block (channel, 1, through.size());
    alone.processSamplesUp (block);
    alone.processSamplesDown (block);
    const auto oversamplerLag = energyCentroid (through) - 100.0 - 3.0;

    const auto respond = [] (bool enabled)
    {
        TubeCompressor stage;
        stage.prepare (testRate, testBlock, makeSettings (enabled));
        std::vector<float> left (4096, 0.0f), right (4096, 0.0f);
        left[100] = right[100] = 0.25f;
        runStage (stage, left, right, 2);
        return energyCentroid (left);
    };

    const auto lag = respond (true) - respond (false);
    std::printf ("  full-band impulse: centroid lag on against off %.3f samples, oversampler alone %.3f\n", lag, oversamplerLag);
    EXPECT_GT (lag, oversamplerLag);
    EXPECT_LT (lag, oversamplerLag + 0.5);
}

TEST (TubeCompressor, BlockMetersFollowTheSignalWhileOn)
{
    TubeCompressor stage;
    stage.prepare (testRate, testBlock, makeSettings (true));

    auto left = nyquistTone (testBlock, 0.9f);
    auto right = left;
    stage.blockMinGainDb = 0.0f;
    stage.blockMaxTubeLevel = 0.0f;

    for (auto repeat = 0; repeat < 20; ++repeat)
    {
        auto l = left, r = right;
        runStage (stage, l, r, 2);
    }

    EXPECT_LT (stage.blockMinGainDb, -5.0f);
    EXPECT_GT (stage.blockMaxTubeLevel, 0.0f);
}
