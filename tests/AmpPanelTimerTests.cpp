/*
 * Calls the amp panel's timer callback by hand and checks what each tick reads from the processor
 * and what it shows. It covers meters taken with an exchange, where the needle takes its level and
 * how it moves, the tube glow and flicker, the LED peak decay and top-LED hold, which regions get
 * repainted, and the preset and tube choosers following changes made by the host. PanelTimerTest
 * opens the panel in SetUp, and tick() is the only thing that runs the timer, so every tick is
 * counted exactly. The tests write the processor's meter atomics directly before a tick, in place
 * of values that audio blocks would have left.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "support/PanelTestHelpers.h"
#include "support/ProcessorTestHelpers.h"
#include "support/WidgetTestHelpers.h"

using namespace testing_helpers;

namespace
{
// Converts decibels to linear gain: -18 dB gives 10^(-0.9), about 0.126.
float fromDecibels (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

/** A panel whose ticks the test drives itself. */
struct PanelTimerTest : public PanelTest
{
    void SetUp() override
    {
        PanelTest::SetUp();
        openPanel();
    }

    void tick()
    {
        // Calling timerCallback directly keeps the tick count exact, with no running timer
        // involved.
        panel->timerCallback();
    }
};
} // namespace

// In both meter modes a tick zeroes all four meter values, including the one the needle does not
// show. maxBlockSize is only read, so it keeps its 512.
TEST_F (PanelTimerTest, TakesEveryMeterWithAnExchangeSoEachValueIsShownOnce)
{
    for (const auto meterMode : { 0.0f, 1.0f })
    {
        setParameter (*processor, ParameterIds::meterMode, meterMode);
        processor->outputRms = 0.5f;
        processor->outputPeak = 0.9f;
        processor->gainReductionDb = -6.0f;
        processor->tubeLevel = 0.5f;
        processor->maxBlockSize = 512;

        tick();

        // The needle shows one of the two levels, but both are taken.
        EXPECT_EQ (processor->outputRms.load(), 0.0f) << meterMode;
        EXPECT_EQ (processor->gainReductionDb.load(), 0.0f) << meterMode;
        EXPECT_EQ (processor->tubeLevel.load(), 0.0f);
        EXPECT_EQ (processor->outputPeak.load(), 0.0f);
        EXPECT_EQ (processor->maxBlockSize.load(), 512) << "the block size is only read";
    }
}

// In OUTPUT mode the needle is given 20 log10(rms) + 18: rms 1 gives 18, -18 dB gives 0 and -30 dB
// gives -12. Both rms 0 and rms 1e-5 (which would give -82) are floored at -42. In GAIN REDUCTION
// mode the needle is given gainReductionDb unchanged.
TEST_F (PanelTimerTest, DrivesTheNeedleWithTheOutputLevelOrTheGainReduction)
{
    struct Case
    {
        int meterMode;
        float rms, gainReductionDb;
        const char* label;
        float given; // what the needle is asked to show, before its own clamping to -21 .. 3.4
    };

    for (const auto& c : { Case { 0, 0.0f, -6.0f, "OUTPUT", -42.0f },
                           Case { 0, 1.0f, 0.0f, "OUTPUT", 18.0f },
                           Case { 0, fromDecibels (-18.0f), -6.0f, "OUTPUT", 0.0f },
                           Case { 0, fromDecibels (-30.0f), 0.0f, "OUTPUT", -12.0f },
                           Case { 0, 1.0e-5f, 0.0f, "OUTPUT", -42.0f },
                           Case { 1, 0.5f, -6.0f, "GAIN REDUCTION", -6.0f },
                           Case { 1, 0.5f, 0.0f, "GAIN REDUCTION", 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.label) + " rms " + juce::String (c.rms) + " gr " + juce::String (c.gainReductionDb));
        setParameter (*processor, ParameterIds::meterMode, static_cast<float> (c.meterMode));
        processor->outputRms = c.rms;
        processor->gainReductionDb = c.gainReductionDb;
        // Starting every case from -20 makes the expected one-tick movement easy to compute.
        panel->vuMeter.levelDb = -20.0f;

        tick();

        EXPECT_EQ (panel->vuMeter.label, c.label);
        // One tick moves the needle 35% of the way to the clamped target. A target of 0 gives -20
        // + 0.35 x 20 = -13. A target of 18 is clamped to 3.4 and gives -20 + 0.35 x 23.4 =
        // -11.81.
        EXPECT_NEAR (panel->vuMeter.levelDb, -20.0f + 0.35f * (juce::jlimit (-21.0f, 3.4f, c.given) + 20.0f), 1.0e-4f);
    }
}

TEST_F (PanelTimerTest, TheTubeGlowRisesQuicklyFallsSlowlyAndFlickersWithItsDrive)
{
    struct Case
    {
        bool compOn;
        float tubeLevel, glowBefore, glowAfter, flickerLow, flickerHigh;
    };

    // Targets: 0.2 + 0.8 x drive while on, where drive spans -36 .. 0 dB; 0 while off.
    for (const auto& c : { Case { true, 0.0f, 0.2f, 0.2f, 0.97f, 1.0f },
                           Case { true, 0.0f, 0.0f, 0.12f, 0.97f, 1.0f },
                           Case { true, 1.0f, 0.2f, 0.68f, 0.87f, 1.0f },
                           Case { true, 2.0f, 0.2f, 0.68f, 0.87f, 1.0f },
                           Case { true, fromDecibels (-18.0f), 0.0f, 0.36f, 0.92f, 1.0f },
                           Case { true, fromDecibels (-50.0f), 0.9f, 0.774f, 0.97f, 1.0f },
                           Case { false, 1.0f, 0.2f, 0.188f, 1.0f, 1.0f },
                           Case { false, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f } })
    {
        SCOPED_TRACE (juce::String (c.compOn ? "on, level " : "off, level ") + juce::String (c.tubeLevel) + " from " + juce::String (c.glowBefore));
        setParameter (*processor, ParameterIds::compOn, c.compOn ? 1.0f : 0.0f);
        processor->tubeLevel = c.tubeLevel;
        panel->tubeWindow.glow = c.glowBefore;

        tick();

        EXPECT_NEAR (panel->tubeWindow.glow, c.glowAfter, 1.0e-5f);
        EXPECT_GE (panel->tubeWindow.flicker, c.flickerLow);
        EXPECT_LE (panel->tubeWindow.flicker, c.flickerHigh);
    }

    // With the compressor off the flicker is exactly 1 and no random number is drawn.
    setParameter (*processor, ParameterIds::compOn, 0.0f);
    // An unchanged seed shows that a tick with the compressor off draws no random number.
    const auto before = panel->tubeWindow.random.getSeed();
    tick();
    EXPECT_EQ (panel->tubeWindow.flicker, 1.0f);
    EXPECT_EQ (panel->tubeWindow.random.getSeed(), before);

    // With no drive on, the glow settles at 0.2 and the flicker stays within (0.97, 1].
    setParameter (*processor, ParameterIds::compOn, 1.0f);
    // Over 200 ticks the flicker has to stay above 0.97 and has to dip below 0.995 at least once.
    auto lowest = 1.0f;

    for (int i = 0; i < 200; ++i)
    {
        tick();
        lowest = juce::jmin (lowest, panel->tubeWindow.flicker);
        EXPECT_GT (panel->tubeWindow.flicker, 0.97f);
    }

    EXPECT_NEAR (panel->tubeWindow.glow, 0.2f, 1.0e-5f);
    EXPECT_LT (lowest, 0.995f) << "the flicker varies";
}

TEST_F (PanelTimerTest, TheLedLevelJumpsUpFallsBySevenTenthsOfADecibelAndHoldsTheTopLedAfterAFullPeak)
{
    // A peak at -10 dB is shown directly, and because it is not near full scale it starts no hold.
    processor->outputPeak = fromDecibels (-10.0f);
    tick();
    EXPECT_NEAR (panel->ledMeter.peakDb, -10.0f, 1.0e-4f);
    EXPECT_EQ (panel->ledMeter.holdTicks, 0);

    // Each tick takes the peak, so later ticks see none, and the level drops 0.7 dB per tick: -10
    // - 2 x 0.7 = -11.4.
    tick();
    tick();
    EXPECT_NEAR (panel->ledMeter.peakDb, -11.4f, 1.0e-4f);

    // 200 ticks would drop it 140 dB, but it stops at the -80 dB floor.
    for (int i = 0; i < 200; ++i)
        tick();

    EXPECT_EQ (panel->ledMeter.peakDb, -80.0f) << "rests at the floor";

    // A peak within 0.1 dB of full scale keeps the top LED lit for 30 ticks; another one restarts it.
    processor->outputPeak = 0.99f;
    tick();
    EXPECT_EQ (panel->ledMeter.holdTicks, 30);

    for (int i = 0; i < 10; ++i)
        tick();

    EXPECT_EQ (panel->ledMeter.holdTicks, 20);
    // A new full-scale peak resets the hold from 20 back to 30.
    processor->outputPeak = 1.0f;
    tick();
    EXPECT_EQ (panel->ledMeter.holdTicks, 30);

    for (int i = 0; i < 30; ++i)
        tick();

    // After 30 ticks the hold reaches 0 and stays there.
    EXPECT_EQ (panel->ledMeter.holdTicks, 0);
    tick();
    EXPECT_EQ (panel->ledMeter.holdTicks, 0);

    processor->outputPeak = 0.985f; // -0.13 dB
    tick();
    EXPECT_EQ (panel->ledMeter.holdTicks, 0);
}

// Every tick repaints the three meters, but the status line is repainted only when its text
// changes. The separator between the rate and the block size is built from UTF-8 bytes.
TEST_F (PanelTimerTest, RepaintsTheMetersOnEveryTickAndTheStatusLineOnlyWhenItsTextChanges)
{
    auto& repaints = RepaintCounter::installOn (*panel);
    const juce::String separator (juce::CharPointer_UTF8 ("  \xc2\xb7  "));

    struct Step
    {
        std::function<void()> change;
        juce::String text;
        int statusRepaints;
    };

    // The first tick changes the status text to NO AUDIO and repaints it once; the second tick
    // leaves the same text unpainted. A rate set without prepareToPlay still shows NO AUDIO. A
    // processed 1024-sample block raises the block size shown, and preparing again replaces it
    // with 512.
    for (const auto& step : { Step { [] {}, "NO AUDIO", 1 },
                              Step { [] {}, "NO AUDIO", 0 },
                              // JUCE's standalone wrapper sets a rate long before an audio device
                              // prepares the processor, and without a device never does.
                              Step { [&] { processor->setRateAndBufferSizeDetails (44100.0, 512); }, "NO AUDIO", 0 },
                              Step { [&]
                                     {
                                         processor->setRateAndBufferSizeDetails (48000.0, 256);
                                         processor->prepareToPlay (48000.0, 256);
                                     },
                                     "48.0 kHz" + separator + "256",
                                     1 },
                              Step { [&]
                                     {
                                         juce::AudioBuffer<float> block (2, 1024);
                                         block.clear();
                                         process (*processor, block);
                                     },
                                     "48.0 kHz" + separator + "1024",
                                     1 },
                              Step { [&]
                                     {
                                         processor->setRateAndBufferSizeDetails (44100.0, 512);
                                         processor->prepareToPlay (44100.0, 512);
                                     },
                                     "44.1 kHz" + separator + "512",
                                     1 },
                              Step { [] {}, "44.1 kHz" + separator + "512", 0 } })
    {
        step.change();
        // Resetting after the change counts only the repaints made by the tick itself.
        repaints.reset();
        panel->timerCallback();

        EXPECT_EQ (panel->statusText, step.text);
        EXPECT_EQ (repaints.countOf (AmpPanel::statusTextArea), step.statusRepaints) << step.text;
        EXPECT_GE (repaints.countOf (panel->vuMeter.getBounds()), 1) << "with a label change, twice";
        EXPECT_EQ (repaints.countOf (panel->tubeWindow.getBounds()), 1);
        EXPECT_EQ (repaints.countOf (panel->ledMeter.getBounds()), 1);
    }
}

// A program change made by the host shows up in the preset chooser, and it also repaints the tube
// chooser because the preset sets the tube. A tick with nothing new repaints neither chooser.
// Changing the tube afterwards marks the preset name with " *".
TEST_F (PanelTimerTest, LetsTheChoosersFollowProgramAndTubeChangesMadeByTheHost)
{
    tick();
    EXPECT_EQ (panel->presetSelector.getShownName(), "Default");

    auto& repaints = RepaintCounter::installOn (*panel);
    processor->setCurrentProgram (3);
    tick();

    EXPECT_EQ (panel->presetSelector.getShownName(), processor->getProgramName (3));
    EXPECT_EQ (repaints.countOf (panel->presetSelector.getBounds()), 1);
    EXPECT_EQ (repaints.countOf (panel->tubeSelector.getBounds()), 1) << "the preset moved the tube";

    repaints.reset();
    tick();
    EXPECT_EQ (repaints.countOf (panel->presetSelector.getBounds()), 0);
    EXPECT_EQ (repaints.countOf (panel->tubeSelector.getBounds()), 0);

    setParameter (*processor, ParameterIds::tubeType, 4.0f);
    tick();
    EXPECT_EQ (repaints.countOf (panel->tubeSelector.getBounds()), 1);
    EXPECT_EQ (panel->presetSelector.getShownName(), processor->getProgramName (3) + " *");
}
