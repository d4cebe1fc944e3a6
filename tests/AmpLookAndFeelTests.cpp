/*
 * Tests the amp look-and-feel by rendering into images and checking pixels. Knob tests call
 * drawRotarySlider with solid faces, a pointer face or no face. They check face size, rotation,
 * the optional tick ring and the layered shadow, as set by the slider's knobDiameter, largeKnob
 * and drawTicks properties. Label tests check cream text over a translucent black shadow, the
 * disabled look, nothing drawn while editing, and one line for long text. A last test checks the
 * fonts of labels and menus.
 */
#include <numbers>

#include <gtest/gtest.h>

#include "support/WidgetTestHelpers.h"
#include "ui/AmpLookAndFeel.h"
#include "ui/DrawingHelpers.h"

using namespace testing_helpers;

namespace
{
constexpr auto pi = std::numbers::pi_v<float>;
// The sweep runs from 210° to 510°, 300° in all. Position 0.5 therefore lands on 7π/6 + 0.5 ×
// 10π/6 = 2π, straight up.
constexpr float startAngle = 7.0f * pi / 6.0f;
constexpr float endAngle = 17.0f * pi / 6.0f;

struct KnobDrawing : public ::testing::Test
{
    /** Draws a knob into the area (50, 50, width, height) of a 240 x 240 image. */
    juce::Image drawKnob (int width, int height, float position, float start = startAngle, float end = endAngle)
    {
        // At 140 × 140 the area's centre is (50 + 70, 50 + 70) = (120, 120), the centre that later
        // tests use.
        return draw (240, 240, [&] (juce::Graphics& g) { lookAndFeel.drawRotarySlider (g, 50, 50, width, height, position, start, end, slider); });
    }

    AmpLookAndFeel lookAndFeel;
    juce::Slider slider;
};
} // namespace

TEST_F (KnobDrawing, FaceIsDrawnAtTheKnobDiameterCentredInTheArea)
{
    lookAndFeel.smallKnobImage = solidImage (256, 256, juce::Colours::lime);
    lookAndFeel.largeKnobImage = solidImage (320, 320, juce::Colours::blue);

    struct Case
    {
        juce::var diameter;
        bool large;
        int width, height;
        float expectedDiameter;
    };

    // Without knobDiameter, the face takes the smaller side of the area, so 100 × 140 gives 100.
    // With it set, the property decides, and largeKnob picks the blue image.
    for (const auto& c : { Case { {}, false, 116, 116, 116.0f },
                           Case { {}, false, 100, 140, 100.0f },
                           Case { 80, false, 116, 116, 80.0f },
                           Case { 114, true, 160, 160, 114.0f } })
    {
        slider.getProperties().clear();

        if (! c.diameter.isVoid())
            slider.getProperties().set ("knobDiameter", c.diameter);

        slider.getProperties().set ("largeKnob", c.large);

        // A sweep of 0 leaves the square face unturned.
        const auto image = drawKnob (c.width, c.height, 0.0f, 0.0f, 0.0f);
        const juce::Point<float> centre (50.0f + 0.5f * static_cast<float> (c.width), 50.0f + 0.5f * static_cast<float> (c.height));
        const auto half = 0.5f * c.expectedDiameter;
        const auto& isFace = c.large ? isBlue : isGreen;

        SCOPED_TRACE (c.expectedDiameter);
        EXPECT_TRUE (isFace (pixelAt (image, centre)));
        // Points 1.5 inside the face's left edge and top right corner must be face, and points 1.5
        // outside must not. The corner check holds only because the face is left unturned.
        EXPECT_TRUE (isFace (pixelAt (image, centre.translated (-half + 1.5f, 0.0f))));
        EXPECT_TRUE (isFace (pixelAt (image, centre.translated (half - 1.5f, -half + 1.5f))));
        EXPECT_FALSE (isFace (pixelAt (image, centre.translated (-half - 1.5f, 0.0f))));
        EXPECT_FALSE (isFace (pixelAt (image, centre.translated (0.0f, -half - 1.5f))));
    }
}

TEST_F (KnobDrawing, FaceTurnsFromTheStartAngleToTheEndAngle)
{
    lookAndFeel.smallKnobImage = pointerKnobFace();
    slider.getProperties().set ("knobDiameter", 128);

    // The pointer's middle sits 100 of 128 face pixels from the centre: 50 at a diameter of 128.
    for (const auto& [position, angle] : { std::pair { 0.0f, startAngle }, std::pair { 0.5f, 2.0f * pi }, std::pair { 1.0f, endAngle } })
    {
        const auto image = drawKnob (140, 140, position);
        const juce::Point<float> centre (120.0f, 120.0f);

        SCOPED_TRACE (position);
        // Only the pointer is red: a quarter turn or a half turn away from it, the face must not
        // be red.
        EXPECT_TRUE (isRed (pixelAt (image, polar (centre, angle, 50.0f))));
        EXPECT_FALSE (isRed (pixelAt (image, polar (centre, angle + 0.5f * pi, 50.0f))));
        EXPECT_FALSE (isRed (pixelAt (image, polar (centre, angle + pi, 50.0f))));
    }
}

TEST_F (KnobDrawing, ElevenTicksOnlyWhenAskedWithTheEndsAndMiddleThicker)
{
    // With no face image, only ticks and shadow are drawn.
    lookAndFeel.smallKnobImage = {};
    slider.getProperties().set ("knobDiameter", 100);
    const juce::Point<float> centre (120.0f, 120.0f);
    const auto tickAngle = [] (float i) { return startAngle + (i / 10.0f) * (endAngle - startAngle); };
    // Ticks are picked out by colour: alpha above 0x80, red above 0xa0 and blue below 0xa0, which
    // the black shadow never meets.
    const auto isTick = [] (juce::Colour c) { return c.getAlpha() > 0x80 && c.getRed() > 0xa0 && c.getBlue() < 0xa0; };

    const auto withoutTicks = drawKnob (140, 140, 0.3f);
    EXPECT_EQ (countPixels (withoutTicks, isTick), 0);

    slider.getProperties().set ("drawTicks", true);
    const auto image = drawKnob (140, 140, 0.3f);

    for (int i = 0; i <= 10; ++i)
    {
        SCOPED_TRACE (i);
        // Tick i sits at i tenths of the sweep, at radius 68, which is 18 beyond the face radius
        // of 50. Half-way between two ticks nothing may lie within 3.
        EXPECT_TRUE (anyPixelNear (image, polar (centre, tickAngle (static_cast<float> (i)), 68.0f), isTick));

        if (i < 10)
        {
            EXPECT_FALSE (anyPixelNear (image, polar (centre, tickAngle (static_cast<float> (i) + 0.5f), 68.0f), isTick, 3));
        }
    }

    // Ticks 4 to 6 lie clear of the shadow: the summed coverage of each, over its length of 12,
    // gives its thickness.
    for (const auto& [i, thickness] : { std::pair { 4, 1.6f }, std::pair { 5, 2.2f }, std::pair { 6, 1.6f } })
    {
        const auto middle = polar (centre, tickAngle (static_cast<float> (i)), 68.0f).toInt();
        float coverage = 0.0f;

        // The 19 × 19 window around a tick's middle takes in its whole length of 12 but no
        // neighbour, so the summed alpha over 12 approximates its width.
        for (int y = middle.y - 9; y <= middle.y + 9; ++y)
            for (int x = middle.x - 9; x <= middle.x + 9; ++x)
                coverage += image.getPixelAt (x, y).getFloatAlpha();

        EXPECT_NEAR (coverage / 12.0f, thickness, 0.2f) << "tick " << i;
    }
}

TEST_F (KnobDrawing, ShadowIsFourLayersFallingBelowTheKnob)
{
    lookAndFeel.smallKnobImage = {};
    slider.getProperties().set ("knobDiameter", 100);
    const auto image = drawKnob (140, 140, 0.0f);
    // Each layer is black at alpha 31, and n stacked layers give 255 × (1 − (1 − 31/255)^n): one
    // layer gives 31 and four give about 103.
    const auto layers = [] (int n) { return 255.0f * (1.0f - std::pow (1.0f - 31.0f / 255.0f, static_cast<float> (n))); };

    // Centre (120, 120). Layer n spans rows 74 + 0.6 n to 166 + 2.6 n.
    EXPECT_NEAR (image.getPixelAt (120, 120).getAlpha(), layers (4), 3.0f);
    EXPECT_EQ (image.getPixelAt (120, 73).getAlpha(), 0);
    // Row 175 lies only inside layer 4, which reaches 176.4, since layer 3 ends at 173.8. Row 177
    // is past all four layers.
    EXPECT_NEAR (image.getPixelAt (120, 175).getAlpha(), layers (1), 2.0f);
    EXPECT_EQ (image.getPixelAt (120, 177).getAlpha(), 0);
    // The shadow is pure black.
    EXPECT_EQ (image.getPixelAt (120, 120).getRed(), 0);
}

namespace
{
bool isCreamHue (juce::Colour c)
{
    return c.getAlpha() > 0x40 && c.getRed() > 0xd0 && c.getGreen() > 0xb0 && c.getBlue() > 0x90;
}

/** Shadow with no text over it at all. */
bool isBlack (juce::Colour c)
{
    return c.getAlpha() > 0 && c.getRed() == 0 && c.getGreen() == 0 && c.getBlue() == 0;
}

struct LabelDrawing : public ::testing::Test
{
    LabelDrawing()
    {
        label.setLookAndFeel (&lookAndFeel);
        label.setBounds (0, 0, 220, 34);
        label.setJustificationType (juce::Justification::centred);
        label.setText ("OUTPUT", juce::dontSendNotification);
    }

    // The label drops its look-and-feel pointer before the members are destroyed.
    ~LabelDrawing() override { label.setLookAndFeel (nullptr); }

    AmpLookAndFeel lookAndFeel;
    juce::Label label;
};
} // namespace

TEST_F (LabelDrawing, TextIsOpaqueCreamOverAShadowAtAlpha0x8c)
{
    // Label colours of its own are ignored.
    label.setColour (juce::Label::textColourId, juce::Colours::blue);
    label.setColour (juce::Label::backgroundColourId, juce::Colours::blue);

    const auto image = render (label);

    // Over 20 fully opaque cream pixels show that the text itself is drawn at full alpha.
    EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getAlpha() == 255 && isCreamHue (c); }), 20);
    EXPECT_NEAR (maxAlpha (image, image.getBounds(), isBlack), 0x8c, 2);
    // The blue set on the label must not reach the image.
    EXPECT_EQ (countPixels (image, isBlue), 0);
    // The corner lies outside both text and shadow, so it stays transparent.
    EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);
}

TEST_F (LabelDrawing, DisabledTextIsHalfTransparentOverAnUndimmedShadow)
{
    label.setEnabled (false);
    const auto image = render (label);

    // The brightest pixel is half-cream over the full shadow: 0x80 + 0x8c / 2.
    EXPECT_NEAR (maxAlpha (image, image.getBounds(), [] (juce::Colour) { return true; }), 0x80 + 0x46, 3);
    EXPECT_GT (countPixels (image, isCreamHue), 10);
    // Where no text covers it, the shadow keeps its full 0x8c.
    EXPECT_NEAR (maxAlpha (image, image.getBounds(), isBlack), 0x8c, 2);
}

TEST_F (LabelDrawing, LabelBeingEditedDrawsNothing)
{
    label.setEditable (true);
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());

    // Drawing through drawLabel alone shows only what the look-and-feel paints.
    const auto image = draw (220, 34, [this] (juce::Graphics& g) { lookAndFeel.drawLabel (g, label); });
    EXPECT_EQ (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST_F (LabelDrawing, LongTextStaysOnOneLine)
{
    label.setBounds (0, 0, 120, 80);
    label.setText ("GAIN REDUCTION OUTPUT", juce::dontSendNotification);
    const auto image = render (label);

    // One line of 21-unit text centred in 80 rows leaves the top and bottom quarters empty.
    EXPECT_GT (countPixels (image, isCreamHue), 20);
    // Text 21 high, centred in 80 rows, spans roughly rows 29 to 51, which leaves rows 0 to 19 and
    // 60 to 79 clear.
    EXPECT_EQ (countPixels (image, { 0, 0, 120, 20 }, isVisible), 0);
    EXPECT_EQ (countPixels (image, { 0, 60, 120, 20 }, isVisible), 0);
}

TEST (AmpLookAndFeelFonts, LabelsAndMenusUseTheSerifFace)
{
    AmpLookAndFeel lookAndFeel;
    juce::Label label;
    const auto serifName = serifFont (10.0f, false, 0.0f).getTypefaceName();

    const auto labelFont = lookAndFeel.getLabelFont (label);
    EXPECT_EQ (labelFont.getTypefaceName(), serifName);
    // The label font is the serif face at 21 with extra kerning of 0.06 and not bold; the menu
    // font is the same face at 17 with 0.05.
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 21.0f);
    EXPECT_FLOAT_EQ (labelFont.getExtraKerningFactor(), 0.06f);
    EXPECT_FALSE (labelFont.isBold());

    const auto menuFont = lookAndFeel.getPopupMenuFont();
    EXPECT_EQ (menuFont.getTypefaceName(), serifName);
    EXPECT_FLOAT_EQ (menuFont.getHeight(), 17.0f);
    EXPECT_FLOAT_EQ (menuFont.getExtraKerningFactor(), 0.05f);
}
