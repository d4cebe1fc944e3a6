/*
 * Tests the plug-in's editor on a real display through the interfaces a screen reader or the
 * keyboard uses. Each test builds a fresh processor and editor, puts the editor on the desktop as
 * a window, and reaches the skinned knobs and switches through the editor's amp panel. The tests
 * then check each control's accessibility handler against the parameter it is paired with: its
 * role and title, its value, text and range, and how setting, toggling or arrow keys move it. The
 * program's main sets up a temporary home and an X error handler that ignores errors before JUCE
 * starts.
 */
#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "FreshSettingsFile.h"
#include "MessagePump.h"
#include "support/TemporaryHome.h"
#include "processor/PluginProcessor.h"
#include "ui/PluginEditor.h"

// The editor in a window of its own on a real display, where JUCE hands its components to the
// platform's accessibility clients: what a screen reader reads from the skinned controls and how
// it, or the keyboard, works them.
namespace
{
// The component is owned by the editor, so the pointer is only valid while the fixture's editor
// lives.
struct Control
{
    juce::Component* component;
    const char* parameterId;
};

struct EditorInAWindowTest : public FreshSettingsFileTest
{
    // The base fixture is set up first and torn down last, around the editor's lifetime.
    void SetUp() override
    {
        FreshSettingsFileTest::SetUp();
        // A failed assertion in SetUp skips the test body, so a machine without a display fails
        // every test here with this message.
        ASSERT_GT (juce::Desktop::getInstance().getDisplays().displays.size(), 0) << "these tests need a display";

        // createEditor returns a raw pointer, which the fixture takes ownership of.
        editor.reset (processor.createEditor());
        editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
        editor->setVisible (true);
        // A peer exists only once the window is on the desktop, and the accessibility handlers
        // read by the tests come through it.
        ASSERT_NE (editor->getPeer(), nullptr);
    }

    void TearDown() override
    {
        // The editor is destroyed before the base teardown and before the processor it was created
        // from.
        editor.reset();
        FreshSettingsFileTest::TearDown();
    }

    // The reference form of dynamic_cast throws std::bad_cast if the editor is of any other type.
    AmpPanel& panel() { return dynamic_cast<MarnelAudioProcessorEditor&> (*editor).ampPanel; }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameters.getParameter (id); }

    // Nineteen knobs, each paired with its parameter ID. The first test asserts this count.
    std::vector<Control> knobs()
    {
        auto& p = panel();
        return { { &p.compThresholdKnob, ParameterIds::compThreshold }, { &p.compRatioKnob, ParameterIds::compRatio },
                 { &p.compAttackKnob, ParameterIds::compAttack },       { &p.compReleaseKnob, ParameterIds::compRelease },
                 { &p.compDriveKnob, ParameterIds::compDrive },         { &p.compMakeupKnob, ParameterIds::compMakeup },
                 { &p.outputGainKnob, ParameterIds::outputGain },       { &p.delayTimeKnob, ParameterIds::delayTime },
                 { &p.delayFeedbackKnob, ParameterIds::delayFeedback }, { &p.delayToneKnob, ParameterIds::delayTone },
                 { &p.delayMixKnob, ParameterIds::delayMix },           { &p.reverbSizeKnob, ParameterIds::reverbSize },
                 { &p.reverbDampingKnob, ParameterIds::reverbDamping }, { &p.reverbWidthKnob, ParameterIds::reverbWidth },
                 { &p.reverbPreDelayKnob, ParameterIds::reverbPreDelay }, { &p.reverbLowCutKnob, ParameterIds::reverbLowCut },
                 { &p.reverbMixKnob, ParameterIds::reverbMix },         { &p.deessAmountKnob, ParameterIds::deessAmount },
                 { &p.deessFreqKnob, ParameterIds::deessFreq } };
    }

    // The four stage LEDs and the ping-pong toggle, each paired with its parameter ID.
    std::vector<Control> switches()
    {
        auto& p = panel();
        return { { &p.deessOnLed, ParameterIds::deessOn },
                 { &p.compOnLed, ParameterIds::compOn },
                 { &p.delayOnLed, ParameterIds::delayOn },
                 { &p.reverbOnLed, ParameterIds::reverbOn },
                 { &p.pingPongToggle, ParameterIds::delayPingPong } };
    }

    // Declared before the editor, so it is destroyed after it.
    MarnelAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

TEST_F (EditorInAWindowTest, KnobsGiveAScreenReaderTheirParameterNameValueTextAndRangeAndTakeItsValues)
{
    const auto knobList = knobs();
    ASSERT_EQ (knobList.size(), 19u);

    for (const auto& [component, id] : knobList)
    {
        SCOPED_TRACE (id);
        auto& param = parameter (id);
        auto* handler = component->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::slider);
        EXPECT_EQ (handler->getTitle(), param.getName (128));

        auto* value = handler->getValueInterface();
        ASSERT_NE (value, nullptr);
        EXPECT_FALSE (value->isReadOnly());
        EXPECT_EQ (value->getCurrentValueAsString(), param.getCurrentValueAsText());
        EXPECT_DOUBLE_EQ (value->getRange().getMinimumValue(), param.getNormalisableRange().start);
        EXPECT_DOUBLE_EQ (value->getRange().getMaximumValue(), param.getNormalisableRange().end);

        // The client sets a quarter of the way up; the parameter and the text read back follow.
        const auto target = param.convertFrom0to1 (0.25f);
        value->setValue (target);
        // The expected value is snapped to what the parameter can hold, since a stepped range
        // moves the target. A tolerance of 1e-3 allows for the normalised round trip.
        EXPECT_NEAR (param.convertFrom0to1 (param.getValue()), param.getNormalisableRange().snapToLegalValue (target), 1.0e-3f);
        EXPECT_EQ (value->getCurrentValueAsString(), param.getCurrentValueAsText());
    }
}

TEST_F (EditorInAWindowTest, SwitchesGiveAScreenReaderTheirNameAndStateAndToggleThroughIt)
{
    for (const auto& [component, id] : switches())
    {
        SCOPED_TRACE (id);
        auto& param = parameter (id);
        auto* handler = component->getAccessibilityHandler();
        ASSERT_NE (handler, nullptr);
        EXPECT_EQ (handler->getRole(), juce::AccessibilityRole::toggleButton);
        EXPECT_EQ (handler->getTitle(), param.getName (128));

        // A normalised value above 0.5 counts as on, so the test works for any switch's default.
        const auto wasOn = param.getValue() > 0.5f;
        EXPECT_TRUE (handler->getCurrentState().isCheckable());
        EXPECT_EQ (handler->getCurrentState().isChecked(), wasOn);

        ASSERT_TRUE (handler->getActions().invoke (juce::AccessibilityActionType::toggle));
        // The change reaches the parameter through the message loop, so messages are pumped for up
        // to 2000 ms before giving up.
        EXPECT_TRUE (pumpMessagesUntil ([&] { return (param.getValue() > 0.5f) != wasOn; }, 2000)) << "the parameter follows";
        EXPECT_EQ (handler->getCurrentState().isChecked(), ! wasOn);
    }
}

TEST_F (EditorInAWindowTest, KnobsStepThroughTheirParameterWithTheArrowKeys)
{
    for (const auto& [component, id] : knobs())
    {
        SCOPED_TRACE (id);
        auto& param = parameter (id);
        auto& knob = dynamic_cast<juce::Slider&> (*component);
        // The step comes from the range the screen reader sees. A zero interval would let the
        // arrow checks pass with no movement, hence the assertion.
        const auto step = knob.getAccessibilityHandler()->getValueInterface()->getRange().getInterval();
        ASSERT_GT (step, 0.0);

        // From the middle of the range, so that no key meets an end.
        knob.setValue (param.convertFrom0to1 (0.5f), juce::sendNotificationSync);
        // The start is read back from the parameter after the set, so it is the snapped value and
        // not the requested one.
        const auto start = static_cast<double> (param.convertFrom0to1 (param.getValue()));

        for (const auto& [key, direction] : { std::pair { juce::KeyPress::upKey, 1 },
                                              { juce::KeyPress::downKey, -1 },
                                              { juce::KeyPress::rightKey, 1 },
                                              { juce::KeyPress::leftKey, -1 } })
        {
            const auto before = static_cast<double> (param.convertFrom0to1 (param.getValue()));
            EXPECT_TRUE (knob.keyPressed (juce::KeyPress (key)));
            const auto after = static_cast<double> (param.convertFrom0to1 (param.getValue()));
            // Each key must move by one step in its direction, within 1 % of a step plus 1e-4. The
            // knob's text must also follow the parameter.
            EXPECT_NEAR (after - before, direction * step, step * 0.01 + 1.0e-4) << "key " << key;
            EXPECT_EQ (knob.getTextFromValue (knob.getValue()), param.getCurrentValueAsText());
        }

        // Up, down, right and left cancel out, so after the four keys the knob must be back where
        // it started.
        EXPECT_NEAR (param.convertFrom0to1 (param.getValue()), start, step * 0.01 + 1.0e-4);
    }
}

// Xlib's error handler setter, declared here because Xlib's header defines names that clash with
// the test framework's.
extern "C"
{
// Xlib's display type stays opaque here; only pointers to it are passed.
struct _XDisplay;
using XErrorHandler = int (*) (_XDisplay*, void* errorEvent);
XErrorHandler XSetErrorHandler (XErrorHandler handler);
}

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Made before JUCE starts and kept for the whole run. If it cannot be made, the program
    // returns 1 before any test runs.
    const testing_helpers::TemporaryHome home ("selvane-tests-home");

    if (! home.isValid())
        return 1;

    // JUCE installs its forgiving X error handler only in its own applications; without it Xlib
    // ends the process on the first refused request, as a window property JUCE sets on a server
    // without a window manager is. A host installs a handler of its own, and so does this program.
    XSetErrorHandler ([] (_XDisplay*, void*) { return 0; });

    // JUCE starts after the error handler is installed, so the handler is in place before JUCE's
    // first request to the display.
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
