/*
 * Renders LedButton, ImageToggle and PlateButton into images and checks chosen pixels. The checks
 * cover which image shows in each toggle and mouse state, the toggle's shadow, plate colours, when
 * a plate draws text, and hit testing. solidImage supplies single-colour images, so any pixel
 * shows which one was drawn. coloursNear allows small per-channel differences from scaling and
 * blending.
 */
#include <gtest/gtest.h>

#include "support/WidgetTestHelpers.h"
#include "ui/ImageToggle.h"
#include "ui/LedButton.h"
#include "ui/PlateButton.h"
#include "ui/VuMeter.h"

using namespace testing_helpers;

TEST (LedButton, ShowsTheLitOrDarkImageAndDimsUnderTheMouse)
{
    // The first image is the lit one (red) and the second the dark one (blue); both are scaled
    // from 96 down to 32.
    LedButton led (solidImage (96, 96, juce::Colours::red), solidImage (96, 96, juce::Colours::blue));
    led.setBounds (0, 0, 32, 32);

    struct Case
    {
        bool on;
        juce::Button::ButtonState state;
        juce::Colour expected;
    };

    // Hovered and pressed both draw at alpha 0.92; normal draws opaque.
    for (const auto& c : { Case { true, juce::Button::buttonNormal, juce::Colours::red },
                           Case { false, juce::Button::buttonNormal, juce::Colours::blue },
                           Case { true, juce::Button::buttonOver, juce::Colours::red.withAlpha (0.92f) },
                           Case { false, juce::Button::buttonDown, juce::Colours::blue.withAlpha (0.92f) } })
    {
        led.setToggleState (c.on, juce::dontSendNotification);
        led.setState (c.state);
        const auto image = render (led);

        SCOPED_TRACE (juce::String (c.on ? "on " : "off ") + juce::String (static_cast<int> (c.state)));
        EXPECT_TRUE (coloursNear (image.getPixelAt (16, 16), c.expected, 2));
        // The corner pixel shows that the image fills the whole 32 x 32 bounds.
        EXPECT_TRUE (coloursNear (image.getPixelAt (0, 31), c.expected, 2));
    }
}

TEST (LedButton, TakesClicksOnItsWholeSquareWhateverItsClickSettings)
{
    juce::Component parent;
    parent.setBounds (0, 0, 100, 100);
    parent.setVisible (true);
    LedButton led ({}, {});
    parent.addAndMakeVisible (led);
    led.setBounds (10, 10, 30, 30);
    // Mouse clicks are turned off for the LED and its children, yet getComponentAt below must
    // still return the LED.
    led.setInterceptsMouseClicks (false, false);

    for (const auto point : { juce::Point<int> (10, 10), juce::Point<int> (39, 39), juce::Point<int> (25, 11) })
        EXPECT_EQ (parent.getComponentAt (point), &led) << point.toString();

    // The bounds cover 10 to 39, so (40, 40) falls just outside and lands on the parent.
    EXPECT_EQ (parent.getComponentAt (juce::Point<int> (40, 40)), &parent);
}

TEST (ImageToggle, ShowsTheLeverUpWhenOnAndDownWhenOff)
{
    ImageToggle toggle;
    toggle.onImage = solidImage (190, 190, juce::Colours::red);
    toggle.offImage = solidImage (190, 190, juce::Colours::blue);
    toggle.setBounds (0, 0, 96, 96);

    for (const auto on : { true, false })
    {
        toggle.setToggleState (on, juce::dontSendNotification);
        const auto image = render (toggle);
        EXPECT_EQ (image.getPixelAt (48, 48), on ? juce::Colours::red : juce::Colours::blue);
        // The near-corner pixel shows the 190-pixel image scaled to fill the 96-pixel square.
        EXPECT_EQ (image.getPixelAt (1, 94), on ? juce::Colours::red : juce::Colours::blue);
    }
}

TEST (ImageToggle, DrawsItsShadowBelowAndRightOfCentre)
{
    ImageToggle toggle;
    // With empty images only the shadow is drawn.
    toggle.onImage = {};
    toggle.offImage = {};
    toggle.setBounds (0, 0, 100, 100);
    const auto image = render (toggle);

    // An ellipse 62 x 55 centred on (52, 54): x 21 to 83, y 26.5 to 81.5.
    EXPECT_TRUE (coloursNear (image.getPixelAt (52, 54), juce::Colour (0x59000000u), 1));
    EXPECT_TRUE (coloursNear (image.getPixelAt (22, 54), juce::Colour (0x59000000u), 1));
    EXPECT_EQ (image.getPixelAt (19, 54).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (52, 25).getAlpha(), 0);
    EXPECT_TRUE (coloursNear (image.getPixelAt (52, 80), juce::Colour (0x59000000u), 1));
}

namespace
{
// The expected gold of the primary plate's vertical gradient, with t = (y - 1.5) / bodyHeight
// clamped to 0..1. For y 22.5 and height 41, t = 21 / 41, about 0.51.
juce::Colour goldAt (float y, float bodyHeight)
{
    const auto t = juce::jlimit (0.0f, 1.0f, (y - 1.5f) / bodyHeight);
    return juce::Colour (0xfff6dc9au).interpolatedWith (juce::Colour (0xff9a7330u), t);
}
} // namespace

TEST (PlateButton, PrimaryPlateIsGoldAndLightensWhileHoveredMoreThanWhileHeld)
{
    PlateButton button ("DOWNLOAD", true);
    button.setBounds (0, 0, 200, 44);
    const auto gold = goldAt (22.5f, 41.0f);

    struct Case
    {
        juce::Button::ButtonState state;
        juce::Colour expected;
    };

    // Hovering overlays white at alpha 0x26 and pressing at 0x0d, so hovering lightens more.
    for (const auto& c : { Case { juce::Button::buttonNormal, gold },
                           Case { juce::Button::buttonOver, gold.overlaidWith (juce::Colour (0x26ffffffu)) },
                           Case { juce::Button::buttonDown, gold.overlaidWith (juce::Colour (0x0dffffffu)) } })
    {
        button.setState (c.state);
        const auto image = render (button);

        // Left of the text area, halfway down.
        SCOPED_TRACE (static_cast<int> (c.state));
        // A tolerance of 3 allows for rounding in the gradient.
        EXPECT_TRUE (coloursNear (image.getPixelAt (5, 22), c.expected, 3));
    }
}

TEST (PlateButton, SecondaryPlateIsDarkWithARimThatBrightensUnderTheMouse)
{
    PlateButton button ("CLOSE", false);
    button.setBounds (0, 0, 200, 44);

    button.setState (juce::Button::buttonNormal);
    const auto normal = render (button);
    button.setState (juce::Button::buttonOver);
    const auto over = render (button);

    const auto body = normal.getPixelAt (5, 22);
    // The body must be nearly opaque and close to black.
    EXPECT_GT (body.getAlpha(), 0xf0);
    EXPECT_LT (body.getBrightness(), 0.1f);

    // The rim runs along y = 2 with thickness 1.4.
    const auto rimNormal = normal.getPixelAt (100, 2);
    const auto rimOver = over.getPixelAt (100, 2);
    // The rim must be at least 40 red levels above the body, and hovering must add more than 10
    // more.
    EXPECT_GT (rimNormal.getRed(), body.getRed() + 40);
    EXPECT_GT (rimOver.getRed(), rimNormal.getRed() + 10);
}

TEST (PlateButton, TextIsDrawnOnlyWhenTheButtonIsWiderThan20)
{
    for (const auto primary : { true, false })
    {
        for (const auto& [width, showsText] : { std::pair { 20, false }, std::pair { 80, true } })
        {
            PlateButton labelled ("ABOUT", primary);
            PlateButton blank ("", primary);
            labelled.setBounds (0, 0, width, 40);
            blank.setBounds (0, 0, width, 40);

            const auto withText = render (labelled);
            const auto withoutText = render (blank);
            // Counts the pixels that differ between the labelled and blank renders. More than 10
            // counts as text, so a few stray differences do not.
            int changed = 0;

            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < width; ++x)
                    if (withText.getPixelAt (x, y) != withoutText.getPixelAt (x, y))
                        ++changed;

            EXPECT_EQ (changed > 10, showsText) << "width " << width << (primary ? " primary" : " secondary");
        }
    }
}

TEST (PlateButton, AButtonThreeWideOrLessDrawsNothing)
{
    PlateButton button ("OK", true);
    button.setBounds (0, 0, 3, 30);
    const auto image = render (button);
    // At a width of 3, not a single pixel may have any alpha.
    EXPECT_EQ (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST (ClickableWidgets, ShowThePointingHand)
{
    LedButton led ({}, {});
    ImageToggle toggle;
    PlateButton plate ("OK", true);
    VuMeter meter;

    // Each of the four widgets, the VuMeter included, must show the pointing-hand cursor.
    for (juce::Component* component : std::initializer_list<juce::Component*> { &led, &toggle, &plate, &meter })
        EXPECT_TRUE (component->getMouseCursor() == juce::MouseCursor::PointingHandCursor);
}
