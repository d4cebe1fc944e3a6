/*
 * Renders LedMeter and TubeWindow with solid dark and lit images, blue and red, so each sampled
 * pixel shows which image was drawn and, for the tube, at what opacity. The meter fixture sets a
 * peak level and a hold count and checks the centre of every LED; the tube fixture sets glow and
 * flicker and checks the lit image's fade, then the orange halo and the hot core, rendered with no
 * images so only those two show. A separate test checks which of the two widgets takes clicks
 * inside a parent panel.
 */
#include <set>

#include <gtest/gtest.h>

#include "support/WidgetTestHelpers.h"
#include "ui/LedMeter.h"
#include "ui/TubeWindow.h"

using namespace testing_helpers;

namespace
{
/** The panel's LED meter with a blue dark image and a red lit one. */
struct ColouredLedMeter : public ::testing::Test
{
    ColouredLedMeter()
    {
        meter.offImage = solidImage (220, 551, juce::Colours::blue);
        meter.onImage = solidImage (220, 551, juce::Colours::red);
        meter.setBounds (1748, 216, 82, 205);
    }

    // LedMeter::ledPositions holds centres as fractions of width and height; scaling by 82 and 205
    // gives pixel coordinates in the render.
    juce::Point<float> ledCentre (int led) const
    {
        const auto& position = LedMeter::ledPositions[static_cast<size_t> (led)];
        return { position.x * 82.0f, position.y * 205.0f };
    }

    LedMeter meter;
};
} // namespace

TEST_F (ColouredLedMeter, LightsEveryLedAtOrAboveItsThresholdAndTheTopOneWhileHeld)
{
    struct Case
    {
        float peakDb;
        int holdTicks;
        std::set<int> lit;
    };

    for (const auto& c : { Case { -80.0f, 0, {} },
                           Case { -48.0f, 0, { 0 } },
                           Case { -48.01f, 0, {} },
                           Case { -12.0f, 0, { 0, 1, 2, 3, 4, 5 } },
                           Case { -0.1f, 0, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 } },
                           Case { -30.0f, 5, { 0, 1, 10 } },
                           Case { -80.0f, 1, { 10 } } })
    {
        // Thresholds are inclusive: -48 lights LED 0 and -48.01 lights none. Any positive hold
        // adds the top LED, index 10, whatever the peak, as the cases at -30 and -80 show.
        meter.peakDb = c.peakDb;
        meter.holdTicks = c.holdTicks;
        const auto image = render (meter);

        for (int led = 0; led < LedMeter::numLeds; ++led)
        {
            const auto pixel = pixelAt (image, ledCentre (led));
            // Every LED is checked lit or dark, so an extra lit LED fails as well as a missing
            // one.
            EXPECT_TRUE (c.lit.count (led) > 0 ? isRed (pixel) : isBlue (pixel)) << c.peakDb << " dB, hold " << c.holdTicks << ", LED " << led;
        }
    }
}

TEST_F (ColouredLedMeter, ALitLedShowsTheLitImageOnlyInsideItsCircle)
{
    meter.peakDb = 0.0f;
    const auto image = render (meter);

    // Radius 1.05 x 0.1668 x 82 = 14.4 around each centre.
    const auto centre = ledCentre (0);
    // 13 pixels out lies inside the 14.4 radius and shows the lit image; 16 pixels to either side
    // lies outside it and shows the dark one.
    EXPECT_TRUE (isRed (pixelAt (image, centre.translated (13.0f, 0.0f))));
    EXPECT_TRUE (isBlue (pixelAt (image, centre.translated (16.0f, 0.0f))));
    EXPECT_TRUE (isBlue (pixelAt (image, centre.translated (-16.0f, 0.0f))));
    // A point the test expects off every LED's circle stays dark even with the whole meter at 0
    // dB.
    EXPECT_TRUE (isBlue (image.getPixelAt (70, 100)));
}

TEST (LedMeterAndTubeWindow, OnlyTheTubeWindowLetsClicksThroughToThePanel)
{
    juce::Component panel;
    panel.setBounds (0, 0, 400, 400);
    panel.setVisible (true);
    LedMeter ledMeter;
    TubeWindow tubeWindow;
    panel.addAndMakeVisible (ledMeter);
    panel.addAndMakeVisible (tubeWindow);
    ledMeter.setBounds (0, 0, 82, 205);
    tubeWindow.setBounds (200, 0, 167, 315);

    // A point inside the meter hits the meter, while one inside the tube window's bounds falls
    // through to the panel, so the tube window does not take the click.
    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (40, 100)), &ledMeter);
    EXPECT_EQ (panel.getComponentAt (juce::Point<int> (280, 150)), &panel);
}

namespace
{
const juce::Colour orange { 0xffff8a2au };

/** The panel's tube window: the tube fills (40, 40, 87, 235). */
struct TubeWindowFixture : public ::testing::Test
{
    TubeWindowFixture()
    {
        // The window is 167 by 315; every pixel test indexes within that size.
        window.setBounds (108, 165, 167, 315);
    }

    void useColouredTubes()
    {
        window.offImage = solidImage (182, 480, juce::Colours::blue);
        window.onImage = solidImage (182, 480, juce::Colours::red);
    }

    // Sets both inputs and renders; the default flicker of 1 leaves the glow unscaled.
    juce::Image renderWith (float glow, float flicker = 1.0f)
    {
        window.glow = glow;
        window.flicker = flicker;
        return render (window);
    }

    TubeWindow window;
};
} // namespace

TEST_F (TubeWindowFixture, LitTubeFadesInAt135PercentOfTheGlow)
{
    useColouredTubes();

    struct Case
    {
        float glow, opacity;
    };

    // Opacity is 1.35 × glow capped at 1: 0.5 gives 0.675, and 1.0 or 1.5 give 1.
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { 0.01f, 0.0135f }, Case { 0.2f, 0.27f }, Case { 0.5f, 0.675f }, Case { 1.0f, 1.0f }, Case { 1.5f, 1.0f } })
    {
        const auto image = renderWith (c.glow);

        // Below the core, inside the tube.
        const auto pixel = image.getPixelAt (83, 255);
        // Blue at opacity 0 and red at 1, so the lit image is drawn over the dark one at that
        // opacity, within 3 levels.
        const auto expected = juce::Colours::blue.interpolatedWith (juce::Colours::red, c.opacity);
        EXPECT_TRUE (coloursNear (pixel, expected, 3)) << "glow " << c.glow;
    }
}

TEST_F (TubeWindowFixture, FlickerScalesTheGlowAndANegativeProductCountsAsNone)
{
    useColouredTubes();

    struct Case
    {
        float glow, flicker, sameAsGlow;
    };

    // Each case must equal a steady glow of glow × flicker, e.g. 0.8 × 0.97 = 0.776, and a
    // negative product from either factor must equal a glow of 0.
    for (const auto& c : { Case { 1.0f, 0.5f, 0.5f }, Case { 0.8f, 0.97f, 0.776f }, Case { -0.5f, 1.0f, 0.0f }, Case { 0.5f, -1.0f, 0.0f } })
    {
        const auto flickering = renderWith (c.glow, c.flicker);
        const auto steady = renderWith (c.sameAsGlow);
        int differing = 0;

        // Every pixel of the 167 by 315 render must match within 1 level.
        for (int y = 0; y < 315; ++y)
            for (int x = 0; x < 167; ++x)
                if (! coloursNear (flickering.getPixelAt (x, y), steady.getPixelAt (x, y), 1))
                    ++differing;

        EXPECT_EQ (differing, 0) << c.glow << " x " << c.flicker;
    }
}

TEST_F (TubeWindowFixture, HaloSpreadsAroundTheTubeOnlyAboveOnePercent)
{
    // Empty images leave only the halo and the core in the render.
    window.offImage = {};
    window.onImage = {};

    // Outside the tube, left of it: 63 from the halo's centre (83.5, 138.7) on a radius of
    // 100.2, between the stops 0.55 (0.5 g) and 0.8 (0.16 g).
    const auto haloAlphaAt = [] (float g) { return (0.5f - (63.0f / 100.2f - 0.55f) / 0.25f * 0.34f) * g; };

    // At the halo's centre a glow of 0.02 shows 0.9 x 0.02; 0.01 shows nothing.
    EXPECT_EQ (renderWith (0.01f).getPixelAt (83, 138).getAlpha(), 0);
    EXPECT_TRUE (premultipliedNear (renderWith (0.02f).getPixelAt (83, 138), orange.withAlpha (0.018f), 1));

    for (const auto g : { 0.5f, 1.0f })
    {
        // (20, 138) lies about 63 left of the halo's centre; the expected alpha falls linearly
        // between the stops, to about 0.393 g, so about 0.196 at g = 0.5.
        EXPECT_TRUE (premultipliedNear (renderWith (g).getPixelAt (20, 138), orange.withAlpha (haloAlphaAt (g)), 4)) << g;
    }

    // The corner is about 162 from the halo's centre, beyond its radius of 100.2, and stays
    // transparent even at full glow.
    EXPECT_EQ (renderWith (1.0f).getPixelAt (0, 0).getAlpha(), 0);
}

TEST_F (TubeWindowFixture, HotCoreFollowsTheSquareOfTheGlow)
{
    window.offImage = {};
    window.onImage = {};

    // At the core's centre (83.5, 143.4), 4.8 below the halo's own centre on its radius of 100.2.
    const auto haloShare = 0.9f - (4.8f / 100.2f) / 0.55f * 0.4f;

    struct Case
    {
        float glow;
        bool hasCore;
    };

    for (const auto& c : { Case { 0.05f, false }, Case { 0.5f, true }, Case { 1.0f, true } })
    {
        const auto halo = orange.withAlpha (haloShare * c.glow);
        // The core's alpha is 0.85 g², 0.2125 at g = 0.5; at 0.05 it would be about 0.002, and the
        // pixel is expected to hold the halo alone.
        const auto core = juce::Colour (0xffffe8c0u).withAlpha (0.85f * c.glow * c.glow);
        const auto expected = c.hasCore ? halo.overlaidWith (core) : halo;

        EXPECT_TRUE (premultipliedNear (renderWith (c.glow).getPixelAt (83, 143), expected, 4)) << c.glow;
    }
}
