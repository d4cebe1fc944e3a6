/*
 * Checks ImageKnob, a slider bound by ID to a parameter of a real MarnelAudioProcessor, by
 * rendering it, driving mouse and text-editor events at it, and reading the parameter back.
 * KnobFixture builds each knob on the shared AmpLookAndFeel, whose face images the tests swap for
 * solid or pointer images so pixels can be classified by colour. Geometry checks use the panel's
 * bounds for each kind: a square knob area, with a 26-high text box below it for the small and
 * large kinds. Editor tests type into the label's editor, press Return and pump the message loop
 * until the editor closes before reading the parameter.
 */
#include <numbers>

#include <gtest/gtest.h>

#include "MessagePump.h"
#include "support/ProcessorTestHelpers.h"
#include "support/WidgetTestHelpers.h"
#include "processor/PluginProcessor.h"
#include "ui/AmpLookAndFeel.h"
#include "ui/ImageKnob.h"

using namespace testing_helpers;

namespace
{
constexpr auto pi = std::numbers::pi_v<float>;

// True for mostly opaque pixels that are light in all three channels, with the thresholds falling
// from red to blue; counting them in the text area tells whether any value text was drawn.
bool isCreamText (juce::Colour c)
{
    return c.getAlpha() > 0x80 && c.getRed() > 0xd0 && c.getGreen() > 0xb0 && c.getBlue() > 0x90;
}

// Returns the first Label among the slider's direct children, or nullptr when there is none, as
// for the tiny kind, which has no text box.
juce::Label* findTextBox (juce::Slider& slider)
{
    for (auto* child : slider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

struct KnobFixture : public ::testing::Test
{
    // Each knob lives in a unique_ptr, so the reference returned stays valid when later calls grow
    // the vector; the knob is bound to processor.parameters under parameterID.
    ImageKnob& makeKnob (const juce::String& parameterID, KnobKind kind, juce::Rectangle<int> bounds)
    {
        auto& knob = *knobs.emplace_back (std::make_unique<ImageKnob> (processor.parameters, parameterID, kind));
        knob.setLookAndFeel (&lookAndFeel);
        knob.setBounds (bounds);
        return knob;
    }

    // Detaches every knob from the fixture's look-and-feel before the members are destroyed.
    ~KnobFixture() override
    {
        for (auto& knob : knobs)
            knob->setLookAndFeel (nullptr);
    }

    /** Presses at the knob's centre and drags by (dx, dy). */
    static void drag (ImageKnob& knob, float dx, float dy)
    {
        const auto start = knob.getLocalBounds().toFloat().getCentre();
        knob.mouseDown (mouseEvent (knob, start, start));
        knob.mouseDrag (mouseEvent (knob, start.translated (dx, dy), start));
        knob.mouseUp (mouseEvent (knob, start.translated (dx, dy), start));
    }

    AmpLookAndFeel lookAndFeel;
    MarnelAudioProcessor processor;
    // Declared last so it is destroyed first, since every knob refers to the processor's
    // parameters and to lookAndFeel.
    std::vector<std::unique_ptr<ImageKnob>> knobs;
};
} // namespace

TEST_F (KnobFixture, EachKindDrawsItsFaceAtItsDiameterAboveItsTextBox)
{
    lookAndFeel.smallKnobImage = solidImage (256, 256, juce::Colours::lime);
    lookAndFeel.largeKnobImage = solidImage (320, 320, juce::Colours::blue);

    struct Case
    {
        const char* parameterID;
        KnobKind kind;
        juce::Rectangle<int> bounds;
        // Face diameter in pixels, e.g. 80 within the small kind's 116-wide knob square.
        float diameter;
        bool large, hasTextBox, hasTicks;
    };

    // The panel's bounds for each kind: the knob area is the square above a 26-high text box.
    for (const auto& c : { Case { ParameterIds::compThreshold, KnobKind::small, { 0, 0, 116, 142 }, 80.0f, false, true, false },
                           Case { ParameterIds::outputGain, KnobKind::large, { 0, 0, 160, 186 }, 114.0f, true, true, false },
                           Case { ParameterIds::deessAmount, KnobKind::tiny, { 0, 0, 72, 72 }, 50.0f, false, false, true } })
    {
        SCOPED_TRACE (c.parameterID);
        auto& knob = makeKnob (c.parameterID, c.kind, c.bounds);

        // Halfway the face has turned a whole circle, so the square face stands upright.
        knob.setValue (knob.proportionOfLengthToValue (0.5));
        const auto image = render (knob);

        // The knob area is the top square of the bounds, so its centre is half the width on both
        // axes: (58, 58) for the small kind, (36, 36) for the tiny one.
        const auto centre = juce::Point<float> (0.5f, 0.5f) * static_cast<float> (c.bounds.getWidth());
        const auto half = 0.5f * c.diameter;
        const auto& isFace = c.large ? isBlue : isGreen;
        // Two points 2 pixels inside the face, one at its left edge and one at its lower-right
        // corner, must show the face colour, and the corner does so only while the square image is
        // upright; two points 2 pixels beyond it, left and above, must not.
        EXPECT_TRUE (isFace (pixelAt (image, centre.translated (-half + 2.0f, 0.0f))));
        EXPECT_TRUE (isFace (pixelAt (image, centre.translated (half - 2.0f, half - 2.0f))));
        EXPECT_FALSE (isFace (pixelAt (image, centre.translated (-half - 2.0f, 0.0f))));
        EXPECT_FALSE (isFace (pixelAt (image, centre.translated (0.0f, -half - 2.0f))));

        const auto isTick = [] (juce::Colour col) { return col.getAlpha() > 0x60 && col.getRed() > 0xa0 && col.getBlue() < 0xa0 && col.getGreen() > 0x80; };
        // Looks for tick colour 0.68 diameters above the centre, outside the face; only the tiny
        // kind expects ticks, e.g. 34 pixels above (36, 36) at diameter 50.
        EXPECT_EQ (anyPixelNear (image, centre.translated (0.0f, -0.68f * c.diameter), isTick), c.hasTicks);

        // Trimming off a top as tall as the width leaves the text box: rows 116 to 142 for the
        // small kind, and an empty rectangle for the 72 by 72 tiny kind, where no cream pixels can
        // be counted.
        const auto textArea = c.bounds.withTrimmedTop (c.bounds.getWidth());
        EXPECT_EQ (findTextBox (knob) != nullptr, c.hasTextBox);
        EXPECT_EQ (countPixels (image, textArea, isCreamText) > 10, c.hasTextBox);
    }
}

TEST_F (KnobFixture, TurnsFromSevenOClockAtTheMinimumToFiveOClockAtTheMaximum)
{
    lookAndFeel.smallKnobImage = pointerKnobFace();

    auto& knob = makeKnob (ParameterIds::compThreshold, KnobKind::small, { 0, 0, 116, 142 });
    const juce::Point<float> centre (58.0f, 58.0f);

    // The pointer's middle lies 100 of 256 face pixels out: 31.25 at a diameter of 80.
    for (const auto& [value, angle] : { std::pair { -40.0, 7.0f * pi / 6.0f }, std::pair { 0.0, 17.0f * pi / 6.0f } })
    {
        // The ends -40 and 0 are compThreshold's range; the two angles are 10π/6 apart, so the
        // face turns 300 degrees across the range.
        knob.setValue (value);
        const auto image = render (knob);

        SCOPED_TRACE (value);
        // The pointer must show at the expected angle and be absent a quarter turn to either side,
        // so a face turned the wrong way or not at all fails.
        EXPECT_TRUE (isRed (pixelAt (image, polar (centre, angle, 31.25f))));
        EXPECT_FALSE (isRed (pixelAt (image, polar (centre, angle + 0.5f * pi, 31.25f))));
        EXPECT_FALSE (isRed (pixelAt (image, polar (centre, angle - 0.5f * pi, 31.25f))));
    }
}

TEST_F (KnobFixture, A260PixelDragUpOrRightCoversTheWholeRangeAndStopsAtTheEnds)
{
    // Every case restarts at the minimum, so the expected proportion is the upward plus rightward
    // distance over 260, capped at 1: 250 up gives 250/260, 130 up plus 130 right gives 1, and 100
    // down stays at 0.
    auto& knob = makeKnob (ParameterIds::compThreshold, KnobKind::small, { 0, 0, 116, 142 });

    struct Case
    {
        float dx, dy;
        double proportion;
    };

    for (const auto& c : { Case { 0.0f, -130.0f, 0.5 },
                           Case { 0.0f, -250.0f, 250.0 / 260.0 },
                           Case { 0.0f, -260.0f, 1.0 },
                           Case { 260.0f, 0.0f, 1.0 },
                           Case { 130.0f, -130.0f, 1.0 },
                           Case { 0.0f, -600.0f, 1.0 },
                           Case { 0.0f, 100.0f, 0.0 } })
    {
        // A synchronous notification lets the knob's listeners see the reset before the next drag
        // begins.
        knob.setValue (knob.getMinimum(), juce::sendNotificationSync);
        drag (knob, c.dx, c.dy);

        SCOPED_TRACE (juce::String (c.dx) + ", " + juce::String (c.dy));
        EXPECT_NEAR (knob.valueToProportionOfLength (knob.getValue()), c.proportion, 0.003);
        // The bound parameter must carry the knob's new value once the drag ends.
        EXPECT_NEAR (getParameter (processor, ParameterIds::compThreshold), knob.getValue(), 1.0e-4);
    }
}

TEST_F (KnobFixture, DoubleClickOrAltClickReturnsToTheParameterDefault)
{
    // Covers a kind with a text box and one without; -18 is compThreshold's default and -35 is any
    // other value.
    for (const auto kind : { KnobKind::small, KnobKind::tiny })
    {
        auto& knob = makeKnob (ParameterIds::compThreshold, kind, { 0, 0, 116, 142 });
        const juce::Point<float> centre (58.0f, 58.0f);

        knob.setValue (-35.0);
        knob.mouseDoubleClick (mouseEvent (knob, centre, centre, {}, 2));
        EXPECT_DOUBLE_EQ (knob.getValue(), -18.0);
        EXPECT_NEAR (getParameter (processor, ParameterIds::compThreshold), -18.0f, 1.0e-4f);

        knob.setValue (-35.0);
        // An Alt-modified left press alone, with no release, must already return the value to the
        // default.
        knob.mouseDown (mouseEvent (knob, centre, centre, juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier)));
        EXPECT_DOUBLE_EQ (knob.getValue(), -18.0);
    }
}

TEST_F (KnobFixture, TextBoxShowsTheParametersValueTextAndFollowsTheParameter)
{
    auto& knob = makeKnob (ParameterIds::compThreshold, KnobKind::small, { 0, 0, 116, 142 });
    auto* textBox = findTextBox (knob);
    ASSERT_NE (textBox, nullptr);
    // The default of -18 shows with one decimal and its unit.
    EXPECT_EQ (textBox->getText(), "-18.0 dB");
    EXPECT_TRUE (textBox->isEditable());

    // Setting the parameter directly must move the knob and rewrite its text.
    setParameter (processor, ParameterIds::compThreshold, -6.5f);
    EXPECT_DOUBLE_EQ (knob.getValue(), -6.5);
    EXPECT_EQ (textBox->getText(), "-6.5 dB");
}

TEST_F (KnobFixture, AValueTypedIntoTheTextBoxReadsAsTheBoxShowsIt)
{
    // delayTone's default of 6000 Hz shows in kilohertz.
    auto& knob = makeKnob (ParameterIds::delayTone, KnobKind::small, { 0, 0, 116, 142 });
    auto* textBox = findTextBox (knob);
    ASSERT_NE (textBox, nullptr);
    EXPECT_EQ (textBox->getText(), "6.0 kHz");

    // Typed over the selected text, as a user does, then Return.
    textBox->showEditor();
    auto* editor = textBox->getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->insertTextAtCaret ("3.0 kHz");
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Messages are pumped until the label has no editor, for at most 15 seconds; a false result
    // stops the test before the parameter is read.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return textBox->getCurrentTextEditor() == nullptr; }));

    // The typed kilohertz text reaches the parameter in hertz.
    EXPECT_NEAR (getParameter (processor, ParameterIds::delayTone), 3000.0f, 0.01f);
    EXPECT_EQ (textBox->getText(), "3.0 kHz");
}

TEST_F (KnobFixture, NanTypedIntoTheTextBoxLeavesTheKnobItsValueAndItsText)
{
    // A frequency, a time and a percentage parameter, each with its own value text.
    for (const auto* id : { ParameterIds::delayTone, ParameterIds::delayTime, ParameterIds::reverbMix })
    {
        SCOPED_TRACE (id);
        auto& knob = makeKnob (id, KnobKind::small, { 0, 0, 116, 142 });
        auto* textBox = findTextBox (knob);
        ASSERT_NE (textBox, nullptr);
        const auto textBefore = textBox->getText();
        const auto valueBefore = getParameter (processor, id);

        textBox->showEditor();
        auto* editor = textBox->getCurrentTextEditor();
        ASSERT_NE (editor, nullptr);
        editor->insertTextAtCaret ("nan");
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        ASSERT_TRUE (pumpMessagesUntil ([&] { return textBox->getCurrentTextEditor() == nullptr; }));

        // A knob at a NaN position is not drawn at all; this one stays where it was.
        EXPECT_EQ (getParameter (processor, id), valueBefore);
        EXPECT_EQ (knob.getValue(), (double) valueBefore);
        EXPECT_EQ (textBox->getText(), textBefore);
    }

    // After all three attempts the preset must still read as unmodified.
    EXPECT_FALSE (processor.presetModified.load());
}

TEST_F (KnobFixture, UnknownParameterLeavesAnUnboundKnobThatStillTurns)
{
    auto& knob = makeKnob ("noSuchParameter", KnobKind::small, { 0, 0, 116, 142 });
    // With no parameter bound there is no default, so double-click return is off.
    EXPECT_FALSE (knob.isDoubleClickReturnEnabled());

    const auto before = knob.getValue();
    drag (knob, 0.0f, -100.0f);
    EXPECT_GT (knob.getValue(), before);
}
