/*
 * Tests the plug-in editor and its AmpPanel. The panel is laid out in a 1941×810 design space and
 * scaled uniformly into the window, whose resizing keeps the design ratio between fixed limits.
 * The tests check that controls follow host automation from other threads, repaint the panel areas
 * they affect, and ignore NaN values. They also cover the meter-mode click gesture, the rule for
 * when the automatic update check is due, and the lifetime of the update checker the editors
 * share. EditorTest builds a processor and editor for each test; PanelTest and the other helpers
 * come from the support headers.
 */
#include <thread>

#include <limits>

#include <gtest/gtest.h>

#include "MessagePump.h"
#include "support/HostCallRecorder.h"
#include "support/PanelTestHelpers.h"
#include "support/ProcessorTestHelpers.h"
#include "support/WidgetTestHelpers.h"
#include "ui/PluginEditor.h"

using namespace testing_helpers;

namespace
{
/** Delivers messages until condition holds or two seconds pass; returns condition. */
bool pumpUntil (const std::function<bool()>& condition)
{
    // Polls in 10 ms steps for up to 2000 ms. The last call to condition catches a change brought
    // by the final pump.
    for (int waited = 0; waited < 2000 && ! condition(); waited += 10)
        pumpMessages (10);

    return condition();
}

/** The panel's children in the order they were added (lowest first) with their design bounds. */
std::vector<std::pair<juce::Component*, juce::Rectangle<int>>> expectedLayout (AmpPanel& panel)
{
    // The order must match the panel's child indices, and the rectangles are in design
    // coordinates. Window size never changes them, because scaling lives in the panel's transform.
    return {
        { &panel.compThresholdKnob, { 767, 249, 116, 142 } },
        { &panel.compRatioKnob, { 897, 249, 116, 142 } },
        { &panel.compAttackKnob, { 1026, 249, 116, 142 } },
        { &panel.compReleaseKnob, { 1157, 249, 116, 142 } },
        { &panel.compDriveKnob, { 1287, 249, 116, 142 } },
        { &panel.compMakeupKnob, { 1417, 249, 116, 142 } },
        { &panel.outputGainKnob, { 1578, 239, 160, 186 } },
        { &panel.delayTimeKnob, { 138, 555, 116, 142 } },
        { &panel.delayFeedbackKnob, { 292, 555, 116, 142 } },
        { &panel.delayToneKnob, { 447, 555, 116, 142 } },
        { &panel.delayMixKnob, { 601, 555, 116, 142 } },
        { &panel.reverbSizeKnob, { 979, 555, 116, 142 } },
        { &panel.reverbDampingKnob, { 1122, 555, 116, 142 } },
        { &panel.reverbWidthKnob, { 1264, 555, 116, 142 } },
        { &panel.reverbPreDelayKnob, { 1405, 555, 116, 142 } },
        { &panel.reverbLowCutKnob, { 1543, 555, 116, 142 } },
        { &panel.reverbMixKnob, { 1684, 555, 116, 142 } },
        { &panel.deessAmountKnob, { 1134, 64, 72, 72 } },
        { &panel.deessFreqKnob, { 1354, 64, 72, 72 } },
        { &panel.tubeWindow, { 108, 165, 167, 315 } },
        { &panel.tubeSelector, { 152, 404, 80, 32 } },
        { &panel.presetSelector, { 150, 720, 470, 36 } },
        { &panel.vuMeter, { 300, 195, 420, 250 } },
        { &panel.ledMeter, { 1748, 216, 82, 205 } },
        { &panel.deessOnLed, { 1066, 84, 32, 32 } },
        { &panel.compOnLed, { 772, 391, 36, 36 } },
        { &panel.delayOnLed, { 269, 473, 30, 30 } },
        { &panel.reverbOnLed, { 1113, 473, 30, 30 } },
        { &panel.pingPongToggle, { 767, 574, 96, 96 } },
    };
}

struct EditorTest : public FreshSettingsFileTest
{
    void TearDown() override
    {
        // Destroys the editor before the base fixture's own teardown runs.
        editor.reset();
        FreshSettingsFileTest::TearDown();
    }

    MarnelAudioProcessor processor;
    // Members initialise in declaration order, so the processor exists before its editor, and the
    // cast and the panel reference come after both. Reordering these members would make them read
    // uninitialised members. The reference cast throws std::bad_cast if the editor is another
    // type.
    std::unique_ptr<juce::AudioProcessorEditor> editor { processor.createEditor() };
    MarnelAudioProcessorEditor& ourEditor = dynamic_cast<MarnelAudioProcessorEditor&> (*editor);
    AmpPanel& panel = ourEditor.ampPanel;
};
} // namespace

TEST_F (EditorTest, OpensAtTheInitialSizeWithThePanelScaledUniformlyFromItsDesignSpace)
{
    // The opening size is about 0.7 of the 1941×810 design.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 1358, 567));
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1941, 810));
    EXPECT_EQ (panel.getParentComponent(), editor.get());
    EXPECT_TRUE (panel.isVisible());

    // The cases are the opening size, the full design size and the minimum size. The scale is
    // width / 1941, so 1358 gives about 0.6997.
    for (const auto [width, height] : { std::pair { 1358, 567 }, { 1941, 810 }, { 776, 324 } })
    {
        editor->setSize (width, height);
        const auto scale = static_cast<float> (width) / 1941.0f;
        const auto transform = panel.getTransform();

        EXPECT_FLOAT_EQ (transform.mat00, scale) << width;
        EXPECT_FLOAT_EQ (transform.mat11, scale) << width;
        EXPECT_EQ (transform.mat01, 0.0f);
        EXPECT_EQ (transform.mat10, 0.0f);
        EXPECT_EQ (transform.mat02, 0.0f);
        EXPECT_EQ (transform.mat12, 0.0f);
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1941, 810)) << "the panel keeps its design bounds";

        // A point of the design space lands at its scaled place in the window.
        const auto mapped = editor->getLocalPoint (&panel, juce::Point<float> (1941.0f, 810.0f));
        EXPECT_NEAR (mapped.x, static_cast<float> (width), 0.01f);
        EXPECT_NEAR (mapped.y, 810.0f * scale, 0.01f);
    }
}

TEST_F (EditorTest, KeepsItsRatioWithinItsLimitsWhenResized)
{
    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_TRUE (editor->isResizable());
    EXPECT_NE (editor->resizableCorner, nullptr);
    // The ratio is about 2.396. The minimum, 776×324, is about 0.4 of the design, and the maximum
    // is the design size itself.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1941.0 / 810.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 776);
    EXPECT_EQ (constrainer->getMinimumHeight(), 324);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1941);
    EXPECT_EQ (constrainer->getMaximumHeight(), 810);

    struct Case
    {
        juce::Rectangle<int> asked;
        int expectedWidth;
    };

    // An undersized request clamps to width 776, an oversized one to 1941, and 1500×626 already
    // lies on the ratio, so it is kept. The off-ratio 1000×900 has an expected width of −1, so
    // only the limits and the ratio are checked for it, not the width the constrainer picks.
    for (const auto& c : { Case { { 0, 0, 300, 100 }, 776 },
                           Case { { 0, 0, 5000, 3000 }, 1941 },
                           Case { { 0, 0, 1500, 626 }, 1500 },
                           Case { { 0, 0, 1000, 900 }, -1 } })
    {
        editor->setBoundsConstrained (c.asked);
        const auto width = editor->getWidth();
        const auto height = editor->getHeight();
        SCOPED_TRACE (c.asked.toString() + " gave " + editor->getBounds().toString());

        if (c.expectedWidth > 0)
            EXPECT_EQ (width, c.expectedWidth);

        EXPECT_GE (width, 776);
        EXPECT_LE (width, 1941);
        EXPECT_GE (height, 324);
        EXPECT_LE (height, 810);
        // The 0.01 tolerance absorbs rounding the height to whole pixels.
        EXPECT_NEAR (static_cast<double> (width) / height, 1941.0 / 810.0, 0.01);
    }
}

TEST_F (EditorTest, LaysEveryChildOutAtItsDesignBoundsInItsStackingOrderAtAnyWindowSize)
{
    for (const auto width : { 1941, 1358 })
    {
        // Integer division gives a height on the ratio, for example 1358 × 810 / 1941 = 566.
        editor->setSize (width, width * 810 / 1941);
        const auto layout = expectedLayout (panel);
        // An equal count means the panel has no child beyond those listed.
        ASSERT_EQ (panel.getNumChildComponents(), static_cast<int> (layout.size()));

        for (size_t i = 0; i < layout.size(); ++i)
        {
            EXPECT_EQ (panel.getChildComponent (static_cast<int> (i)), layout[i].first) << "child " << i;
            EXPECT_EQ (layout[i].first->getBounds(), layout[i].second) << "child " << i << " at width " << width;
            EXPECT_TRUE (layout[i].first->isVisible()) << "child " << i;
        }
    }

    // The needle's geometry in the meter's own coordinates: the panel's less the meter's origin.
    EXPECT_EQ (panel.vuMeter.pivot, juce::Point<float> (210.3f, 248.9f));
    EXPECT_FLOAT_EQ (panel.vuMeter.needleLength, 153.2f);
    EXPECT_EQ (panel.vuMeter.faceBounds, juce::Rectangle<float> (32.0f, 19.0f, 364.0f, 204.0f));
    EXPECT_FLOAT_EQ (panel.vuMeter.minAngleDegrees, -62.9f);
    EXPECT_FLOAT_EQ (panel.vuMeter.zeroAngleDegrees, 26.4f);
    EXPECT_FLOAT_EQ (panel.vuMeter.maxAngleDegrees, 62.6f);

    EXPECT_TRUE (static_cast<bool> (panel.outputGainKnob.getProperties()["drawTicks"]));
    EXPECT_TRUE (panel.isOpaque());
    EXPECT_EQ (&panel.getLookAndFeel(), &panel.ampLookAndFeel);
    EXPECT_EQ (&panel.reverbMixKnob.getLookAndFeel(), &panel.ampLookAndFeel);
}

TEST_F (PanelTest, HostAutomationMovesTheControlsAndRepaintsWhatThePanelPaintsForThem)
{
    auto& shown = openPanel();
    auto& repaints = RepaintCounter::installOn (shown);

    struct Case
    {
        const char* parameterId;
        float value;
        std::function<bool()> controlFollows;
        juce::Rectangle<int> paintedArea; // empty: the control paints itself
    };

    // Each lambda returns a closure that reads the control later, after messages have been pumped.
    // Knob values match within 1e-3.
    const auto knobAt = [] (juce::Slider& knob, double value) { return [&knob, value] { return std::abs (knob.getValue() - value) < 1.0e-3; }; };
    const auto switchIs = [] (juce::Button& button, bool on) { return [&button, on] { return button.getToggleState() == on; }; };

    const std::vector<Case> cases {
        { ParameterIds::deessAmount, 80.0f, knobAt (shown.deessAmountKnob, 80.0), AmpPanel::deEsserStripArea },
        { ParameterIds::deessFreq, 9000.0f, knobAt (shown.deessFreqKnob, 9000.0), AmpPanel::deEsserStripArea },
        { ParameterIds::delayPingPong, 1.0f, switchIs (shown.pingPongToggle, true), AmpPanel::pingPongLedArea },
        { ParameterIds::delayPingPong, 0.0f, switchIs (shown.pingPongToggle, false), AmpPanel::pingPongLedArea },
        { ParameterIds::compOn, 0.0f, switchIs (shown.compOnLed, false), {} },
        { ParameterIds::deessOn, 0.0f, switchIs (shown.deessOnLed, false), {} },
        { ParameterIds::delayOn, 0.0f, switchIs (shown.delayOnLed, false), {} },
        { ParameterIds::reverbOn, 0.0f, switchIs (shown.reverbOnLed, false), {} },
        { ParameterIds::outputGain, -12.0f, knobAt (shown.outputGainKnob, -12.0), {} },
        { ParameterIds::reverbMix, 70.0f, knobAt (shown.reverbMixKnob, 70.0), {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.parameterId) + " = " + juce::String (c.value));
        repaints.reset();

        // As a host would automate: from a thread of its own.
        std::thread host ([&] { setParameter (*processor, c.parameterId, c.value); });
        host.join();
        EXPECT_TRUE (pumpUntil (c.controlFollows));

        // Only cases where the panel itself paints for the control have an area; for the others,
        // the control's own repaint is not counted here.
        if (! c.paintedArea.isEmpty())
            EXPECT_GE (repaints.countOf (c.paintedArea), 1);
    }

    // Hovering or pressing the toggle changes its state too, and with it the LED under it.
    repaints.reset();
    shown.pingPongToggle.setState (juce::Button::buttonOver);
    shown.pingPongToggle.setState (juce::Button::buttonDown);
    // One repaint of the LED area for each of the two state changes.
    EXPECT_EQ (repaints.countOf (AmpPanel::pingPongLedArea), 2);
}

TEST_F (PanelTest, ANanFromTheHostLeavesEveryControlShowingItsParameter)
{
    auto& shown = openPanel();

    const std::pair<const char*, juce::Slider*> knobs[] {
        { ParameterIds::deessAmount, &shown.deessAmountKnob }, { ParameterIds::deessFreq, &shown.deessFreqKnob },
        { ParameterIds::compThreshold, &shown.compThresholdKnob }, { ParameterIds::compRatio, &shown.compRatioKnob },
        { ParameterIds::compAttack, &shown.compAttackKnob }, { ParameterIds::compRelease, &shown.compReleaseKnob },
        { ParameterIds::compDrive, &shown.compDriveKnob }, { ParameterIds::compMakeup, &shown.compMakeupKnob },
        { ParameterIds::outputGain, &shown.outputGainKnob }, { ParameterIds::delayTime, &shown.delayTimeKnob },
        { ParameterIds::delayFeedback, &shown.delayFeedbackKnob }, { ParameterIds::delayTone, &shown.delayToneKnob },
        { ParameterIds::delayMix, &shown.delayMixKnob }, { ParameterIds::reverbSize, &shown.reverbSizeKnob },
        { ParameterIds::reverbDamping, &shown.reverbDampingKnob }, { ParameterIds::reverbWidth, &shown.reverbWidthKnob },
        { ParameterIds::reverbPreDelay, &shown.reverbPreDelayKnob }, { ParameterIds::reverbLowCut, &shown.reverbLowCutKnob },
        { ParameterIds::reverbMix, &shown.reverbMixKnob },
    };

    const std::pair<const char*, juce::Button*> switches[] {
        { ParameterIds::deessOn, &shown.deessOnLed }, { ParameterIds::compOn, &shown.compOnLed },
        { ParameterIds::delayOn, &shown.delayOnLed }, { ParameterIds::reverbOn, &shown.reverbOnLed },
        { ParameterIds::delayPingPong, &shown.pingPongToggle },
    };

    // A VST3 host's value reaches the parameter through setValueNotifyingHost, which hands the value
    // on to the listeners even when the parameter refuses it: from the message thread (the
    // controller) and from the audio thread (the changes in a block).
    const auto sendNan = [this] (const char* id, bool fromAudioThread)
    {
        auto* parameter = processor->parameters.getParameter (id);
        const auto send = [parameter] { parameter->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN()); };

        if (fromAudioThread)
            std::thread (send).join();
        else
            send();

        // Gives messages queued by the parameter's listeners time to be delivered before the
        // control is checked.
        pumpMessages (50);
    };

    for (const auto fromAudioThread : { false, true })
    {
        for (const auto& [id, knob] : knobs)
        {
            SCOPED_TRACE (juce::String (id) + (fromAudioThread ? ", from the audio thread" : ", from the message thread"));
            const auto textBefore = knob->getTextFromValue (knob->getValue());
            sendNan (id, fromAudioThread);

            // The knob still equals the parameter, and its text matches the text from before, so
            // the NaN reached neither the value nor the display.
            EXPECT_EQ (knob->getValue(), (double) getParameter (*processor, id));
            EXPECT_EQ (knob->getTextFromValue (knob->getValue()), textBefore);
        }

        for (const auto& [id, button] : switches)
        {
            SCOPED_TRACE (juce::String (id) + (fromAudioThread ? ", from the audio thread" : ", from the message thread"));
            // The switch is turned on first, so a NaN that turned it off would show.
            setParameter (*processor, id, 1.0f);
            pumpMessages (20);
            ASSERT_TRUE (button->getToggleState());
            sendNan (id, fromAudioThread);

            EXPECT_EQ (getParameter (*processor, id), 1.0f);
            EXPECT_TRUE (button->getToggleState());
        }
    }
}

TEST_F (PanelTest, AClickOnTheNeedleMeterSwitchesTheMeterModeInOneGesture)
{
    auto& shown = openPanel();
    auto* meterMode = processor->parameters.getParameter (ParameterIds::meterMode);

    // Starting from index 0 (OUTPUT), the clicks cycle 1, 0, 1. Each click gets a fresh recorder,
    // so each check sees only that click's host calls.
    for (const auto [expectedIndex, expectedLabel] : { std::pair { 1, "GAIN REDUCTION" }, { 0, "OUTPUT" }, { 1, "GAIN REDUCTION" } })
    {
        HostCallRecorder host (*processor);
        shown.vuMeter.mouseUp (mouseEvent (shown.vuMeter, { 200.0f, 100.0f }, { 200.0f, 100.0f }));

        EXPECT_EQ (shown.meterModeParam->getIndex(), expectedIndex);
        // The host must see one begin/set/end gesture carrying the normalised value of the new
        // index.
        EXPECT_TRUE (host.sawOneGesture (*meterMode, meterMode->convertTo0to1 (static_cast<float> (expectedIndex))));

        // The tick is called directly, because the label changes only on a tick, not on the click.
        shown.timerCallback();
        EXPECT_EQ (shown.vuMeter.label, expectedLabel) << "the needle follows on the next tick";
    }

    EXPECT_FALSE (processor->presetModified.load()) << "the meter mode is no part of a preset";
}

TEST (AutomaticUpdateCheck, IsDueOnlyWhenOnAndMoreThanADayAfterTheLastCheckOrBeforeIt)
{
    // day is a day in milliseconds, and now is a fixed timestamp in milliseconds.
    constexpr juce::int64 day = 86400000;
    constexpr juce::int64 now = 1'800'000'000'000;

    struct Case
    {
        bool autoCheck;
        juce::int64 lastCheckMs;
        bool due;
    };

    // Exactly one day since the last check is not yet due; one millisecond more is due. A last
    // check of 0, or one later than now, counts as due. With autoCheck off, nothing is due.
    for (const auto& c : { Case { true, now - day, false },
                           Case { true, now - day - 1, true },
                           Case { true, now - day + 1, false },
                           Case { true, 0, true },
                           Case { false, 0, false },
                           Case { false, now - day - 1, false },
                           Case { true, now + day, true },
                           Case { true, now + 1, true },
                           Case { false, now + day, false } })
        EXPECT_EQ (isAutomaticCheckDue (c.autoCheck, c.lastCheckMs, now), c.due) << c.autoCheck << " " << now - c.lastCheckMs;
}

TEST_F (PanelTest, AnOpeningEditorStartsTheDailyCheckOnlyUnderAWrapperWithAutomaticChecksDue)
{
    const NoOutsideRequests offline;
    constexpr juce::int64 day = 86400000;
    const auto now = juce::Time::currentTimeMillis();

    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        bool autoCheck;
        juce::int64 lastCheckMs;
        bool starts;
    };

    // A standalone wrapper starts like VST3. A check 59 seconds short of a day starts nothing, and
    // an undefined wrapper starts nothing even when a check is due.
    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_VST3, true, now - day - 1, true },
                           Case { juce::AudioProcessor::wrapperType_Standalone, true, 0, true },
                           Case { juce::AudioProcessor::wrapperType_VST3, true, now - day + 60000, false },
                           Case { juce::AudioProcessor::wrapperType_VST3, false, 0, false },
                           Case { juce::AudioProcessor::wrapperType_Undefined, true, 0, false } })
    {
        SCOPED_TRACE (juce::String (static_cast<int> (c.wrapper)) + (c.autoCheck ? " auto " : " manual ") + juce::String (now - c.lastCheckMs));

        auto checker = getSharedUpdateChecker();
        checker->autoCheck = c.autoCheck;
        checker->lastCheckMs = c.lastCheckMs;
        // The case begins idle, so any status change can come only from the panel opened next.
        ASSERT_EQ (checker->getStatus(), UpdateStatus::idle);

        auto wrapped = makeProcessorUnder (c.wrapper);
        // Constructing the panel is what may start the check.
        auto opened = std::make_unique<AmpPanel> (*wrapped);

        // A started check is "checking" at once, and "failed" once the refused request returns.
        EXPECT_EQ (checker->getStatus() != UpdateStatus::idle, c.starts);

        // The panel goes first, so the reset below drops the last share.
        opened.reset();
        checker.reset(); // the last share: the next case gets a fresh checker
    }
}

TEST_F (PanelTest, TwoEditorsShareOneUpdateCheckerAndEachListensUntilItCloses)
{
    auto first = std::make_unique<AmpPanel> (*processor);
    MarnelAudioProcessor otherProcessor;
    auto second = std::make_unique<AmpPanel> (otherProcessor);

    // Both panels hold the same checker that the shared getter returns.
    EXPECT_EQ (first->updateChecker, second->updateChecker);
    EXPECT_EQ (first->updateChecker, getSharedUpdateChecker());

    std::weak_ptr<UpdateChecker> watched = first->updateChecker;
    // A count of 2 matches the two panels, so the getter itself keeps no owning share.
    EXPECT_EQ (watched.use_count(), 2);

    auto& secondRepaints = RepaintCounter::installOn (*second);
    first.reset();
    // Closing the first panel drops its share, leaving only the second panel's.
    EXPECT_EQ (watched.use_count(), 1);

    // A status change message still reaches the open editor, whose update notice follows it.
    secondRepaints.reset();
    second->updateChecker->sendChangeMessage();
    // The change message must lead to exactly one repaint of the update notice area.
    EXPECT_TRUE (pumpUntil ([&] { return secondRepaints.countOf (AmpPanel::updateNoticeArea) == 1; }));

    second.reset();
    EXPECT_TRUE (watched.expired()) << "the last editor to close releases the checker";
}
