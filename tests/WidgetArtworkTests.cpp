#include <gtest/gtest.h>

#include "BinaryData.h"
#include "support/WidgetTestHelpers.h"
#include "ui/AmpLookAndFeel.h"
#include "ui/ImageToggle.h"
#include "ui/LedMeter.h"
#include "ui/TubeWindow.h"
#include "ui/VuMeter.h"

using namespace testing_helpers;

namespace
{
juce::Image decode (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

/** The same pixels, compared in full. */
::testing::AssertionResult sameImage (const juce::Image& actual, const juce::Image& expected)
{
    if (! actual.isValid() || actual.getBounds() != expected.getBounds())
        return ::testing::AssertionFailure() << "size " << actual.getBounds().toString() << " vs " << expected.getBounds().toString();

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return ::testing::AssertionFailure() << "pixel " << x << ", " << y;

    return ::testing::AssertionSuccess();
}
} // namespace

TEST (WidgetArtwork, EachWidgetLoadsItsOwnEmbeddedImages)
{
    AmpLookAndFeel lookAndFeel;
    EXPECT_TRUE (sameImage (lookAndFeel.smallKnobImage, decode (BinaryData::knob_small_png, BinaryData::knob_small_pngSize)));
    EXPECT_TRUE (sameImage (lookAndFeel.largeKnobImage, decode (BinaryData::knob_large_png, BinaryData::knob_large_pngSize)));

    ImageToggle toggle;
    EXPECT_TRUE (sameImage (toggle.onImage, decode (BinaryData::toggle_up_png, BinaryData::toggle_up_pngSize)));
    EXPECT_TRUE (sameImage (toggle.offImage, decode (BinaryData::toggle_down_png, BinaryData::toggle_down_pngSize)));

    VuMeter vuMeter;
    EXPECT_TRUE (sameImage (vuMeter.needleImage, decode (BinaryData::needle_png, BinaryData::needle_pngSize)));

    LedMeter ledMeter;
    EXPECT_TRUE (sameImage (ledMeter.offImage, decode (BinaryData::meter_off_png, BinaryData::meter_off_pngSize)));
    EXPECT_TRUE (sameImage (ledMeter.onImage, decode (BinaryData::meter_on_png, BinaryData::meter_on_pngSize)));

    TubeWindow tubeWindow;
    EXPECT_TRUE (sameImage (tubeWindow.offImage, decode (BinaryData::tube_off_png, BinaryData::tube_off_pngSize)));
    EXPECT_TRUE (sameImage (tubeWindow.onImage, decode (BinaryData::tube_on_png, BinaryData::tube_on_pngSize)));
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
