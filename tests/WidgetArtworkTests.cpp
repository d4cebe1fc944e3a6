#include <gtest/gtest.h>

#include "support/WidgetTestHelpers.h"
#include "ui/AmpLookAndFeel.h"
#include "ui/ImageToggle.h"
#include "ui/LedMeter.h"
#include "ui/TubeWindow.h"
#include "ui/VuMeter.h"

using namespace testing_helpers;

TEST (WidgetArtwork, EachWidgetLoadsItsOwnEmbeddedImages)
{
    // Each image is told by its own content: its size, and a pixel known from its artwork (for
    // the pairs of one size, lit and dark or up and down, one where the two differ). A widget
    // that takes the wrong resource, or a resource that holds another file, fails.
    AmpLookAndFeel lookAndFeel;
    ImageToggle toggle;
    VuMeter vuMeter;
    LedMeter ledMeter;
    TubeWindow tubeWindow;

    const struct
    {
        const char* name;
        const juce::Image& image;
        int width, height;
        juce::Point<int> pixel;
        juce::uint32 argb;
    } cases[] = {
        { "small knob, the cap's highlight", lookAndFeel.smallKnobImage, 256, 256, { 128, 128 }, 0xfff2e1b2 },
        { "large knob, the cap's highlight", lookAndFeel.largeKnobImage, 320, 320, { 160, 160 }, 0xfff2e1b3 },
        { "toggle on, the lever's ball at the top", toggle.onImage, 190, 190, { 95, 20 }, 0xffcfcecc },
        { "toggle off, the lever's ball at the bottom", toggle.offImage, 190, 190, { 95, 170 }, 0xff878480 },
        { "needle, its shaft", vuMeter.needleImage, 47, 420, { 23, 200 }, 0xff140f0b },
        { "LED meter off, the dark 0 dB LED", ledMeter.offImage, 220, 551, { 66, 65 }, 0xff3c0f0d },
        { "LED meter on, the lit 0 dB LED", ledMeter.onImage, 220, 551, { 66, 65 }, 0xffe65949 },
        { "tube off, the cold filament", tubeWindow.offImage, 182, 480, { 91, 200 }, 0xff6c675f },
        { "tube on, the glowing filament", tubeWindow.onImage, 182, 480, { 91, 200 }, 0xffffae57 },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.image.isValid()) << c.name;
        EXPECT_EQ (c.image.getWidth(), c.width) << c.name;
        EXPECT_EQ (c.image.getHeight(), c.height) << c.name;
        EXPECT_EQ (c.image.getPixelAt (c.pixel.x, c.pixel.y).getARGB(), c.argb) << c.name;
    }
}

TEST (WidgetArtwork, TheRealArtworkShowsTheLevelsItIsGiven)
{
    // The LED table is fitted to the meter artwork: a lit LED brightens its own centre.
    LedMeter ledMeter;
    ledMeter.setBounds (0, 0, 82, 205);
    const auto dark = render (ledMeter);
    ledMeter.peakDb = 0.0f;
    const auto lit = render (ledMeter);

    for (const auto& position : LedMeter::ledPositions)
    {
        const juce::Point<float> centre (position.x * 82.0f, position.y * 205.0f);
        EXPECT_GT (pixelAt (lit, centre).getBrightness(), pixelAt (dark, centre).getBrightness() + 0.1f) << centre.toString();
    }

    // The real needle stands out along its angle.
    VuMeter vuMeter;
    vuMeter.setBounds (0, 0, 420, 250);
    vuMeter.pivot = { 210.3f, 248.9f };
    vuMeter.needleLength = 153.2f;
    vuMeter.faceBounds = { 32.0f, 19.0f, 364.0f, 204.0f };
    vuMeter.levelDb = 0.0f;
    const auto needle = render (vuMeter);
    EXPECT_TRUE (anyPixelNear (needle, polar (vuMeter.pivot, vuMeter.dbToAngle (0.0f), 100.0f), [] (juce::Colour c) { return c.getAlpha() > 0xc0; }));

    // The lit tube shows through as the glow rises.
    TubeWindow tubeWindow;
    tubeWindow.setBounds (0, 0, 167, 315);
    tubeWindow.glow = 0.0f;
    const auto cold = render (tubeWindow);
    tubeWindow.glow = 1.0f;
    const auto hot = render (tubeWindow);
    EXPECT_GT (hot.getPixelAt (83, 150).getBrightness(), cold.getPixelAt (83, 150).getBrightness() + 0.2f);
}
