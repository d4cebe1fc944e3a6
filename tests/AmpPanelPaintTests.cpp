#include <array>
#include <cstdlib>

#include <gtest/gtest.h>

#include "support/PanelTestHelpers.h"
#include "support/ProcessorTestHelpers.h"
#include "support/WidgetTestHelpers.h"
#include "ui/DrawingHelpers.h"
#include "ui/PluginEditor.h"

using namespace testing_helpers;

namespace
{
/** The panel's own painting, without its children, on a transparent image. */
juce::Image paintOnly (AmpPanel& panel)
{
    return draw (AmpPanel::designWidth, AmpPanel::designHeight, [&] (juce::Graphics& g) { panel.paint (g); });
}

/** How many pixels of area differ from the skin's panel image, which lies under everything. */
int changedFromSkin (const AmpPanel& panel, const juce::Image& painted, juce::Rectangle<int> area)
{
    int changed = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (painted.getPixelAt (x, y) != panel.panelImage.getPixelAt (x, y))
                ++changed;

    return changed;
}

/** How many pixels of area lie outside the range of the 3 x 3 pixels around the same place in
    the reference, widened by the tolerance: two resamplings of a sharp rule may place it a
    fraction of a pixel apart and catch more or less of its brightness, but not whole pixels. */
int farFromReference (const juce::Image& image, const juce::Image& reference, juce::Rectangle<int> area, int tolerance)
{
    int far = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            std::array<int, 3> lowest { 255, 255, 255 }, highest { 0, 0, 0 };

            for (int dy = -1; dy <= 1; ++dy)
            {
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const auto around = reference.getPixelAt (x + dx, y + dy);
                    const std::array<int, 3> channels { around.getRed(), around.getGreen(), around.getBlue() };

                    for (size_t k = 0; k < 3; ++k)
                    {
                        lowest[k] = juce::jmin (lowest[k], channels[k]);
                        highest[k] = juce::jmax (highest[k], channels[k]);
                    }
                }
            }

            const auto pixel = image.getPixelAt (x, y);
            const std::array<int, 3> channels { pixel.getRed(), pixel.getGreen(), pixel.getBlue() };
            auto inside = true;

            for (size_t k = 0; k < 3; ++k)
                inside = inside && channels[k] >= lowest[k] - tolerance && channels[k] <= highest[k] + tolerance;

            far += inside ? 0 : 1;
        }
    }

    return far;
}

const juce::Colour paleGold { 0xffe8d09eu };
} // namespace

TEST_F (PanelTest, DrawsTheSkinUnscaledAtTheOriginBeneathEverythingElse)
{
    auto& shown = openPanel();
    const auto painted = paintOnly (shown);

    EXPECT_EQ (changedFromSkin (shown, painted, { 0, 0, 1941, 40 }), 0);
    EXPECT_EQ (changedFromSkin (shown, painted, { 0, 440, 100, 250 }), 0);
    EXPECT_GT (changedFromSkin (shown, painted, { 1040, 40, 520, 100 }), 500) << "the de-esser strip is painted over it";

    shown.panelImage = {};
    EXPECT_EQ (paintOnly (shown).getPixelAt (20, 400), juce::Colour()) << "without a skin image nothing fills the background";
}

TEST_F (PanelTest, InAScaledWindowTheSkinLooksAsIfDrawnThroughTheScaleAndFollowsASkinChange)
{
    MarnelAudioProcessorEditor editor (*processor);
    auto& shown = editor.ampPanel;
    const auto scale = 1358.0f / 1941.0f;

    // Places in the window where nothing is painted over the skin: the left margin, and the
    // screws, rules and meter window, whose edges move if the skin is drawn lower or taller.
    const std::pair<const char*, juce::Rectangle<int>> skinOnly[] = {
        { "left margin", { 0, 150, 60, 250 } },
        { "top left screw", { 10, 10, 24, 24 } },
        { "top right screw", { 1324, 10, 24, 24 } },
        { "bottom left screw", { 10, 531, 24, 24 } },
        { "bottom right screw", { 1324, 531, 24, 24 } },
        { "rule beside the title", { 345, 44, 355, 14 } },
        { "top rule of the compressor", { 70, 114, 600, 14 } },
        { "bottom rule of the echo", { 70, 488, 360, 14 } },
        { "top of the meter window", { 230, 134, 260, 14 } },
        { "bottom of the meter window", { 230, 300, 260, 20 } },
    };

    for (const juce::String name : { "black", "red", "green" })
    {
        shown.selectSkin (name);
        const auto rendered = render (editor);
        const auto expected = draw (editor.getWidth(), editor.getHeight(), [&] (juce::Graphics& g)
                                    {
                                        g.addTransform (juce::AffineTransform::scale (scale));
                                        g.drawImageAt (shown.panelImage, 0, 0);
                                    });

        for (const auto& [place, area] : skinOnly)
            EXPECT_LT (farFromReference (rendered, expected, area, 16), area.getWidth() * area.getHeight() / 100) << name << ", " << place;
    }
}

TEST_F (PanelTest, TheSkinRowShowsASwatchPerSkinWithTheCurrentOneRingedWider)
{
    auto& shown = openPanel();
    shown.applySkin ("red");
    const auto painted = paintOnly (shown);

    EXPECT_GT (changedFromSkin (shown, painted, { 1590, 726, 90, 24 }), 50) << "the SKIN label";

    for (int i = 0; i < 3; ++i)
    {
        const auto x = 1700 + 30 * i;
        EXPECT_TRUE (coloursNear (painted.getPixelAt (x, 738), shown.skins[static_cast<size_t> (i)].swatchColour, 2)) << i;

        // The current ring reaches 2.5 beyond the swatch and is 2.2 thick; the others 0.5 and 1.2.
        const auto aboveSwatch = painted.getPixelAt (x, 726);
        const auto wideRing = painted.getPixelAt (x, 725);

        if (i == 1)
        {
            EXPECT_TRUE (coloursNear (wideRing, paleGold, 40)) << wideRing.toDisplayString (true);
        }
        else
        {
            EXPECT_EQ (wideRing, shown.panelImage.getPixelAt (x, 725)) << i;
            EXPECT_NE (painted.getPixelAt (x, 727), shown.panelImage.getPixelAt (x, 727)) << i;
        }

        EXPECT_NE (aboveSwatch, shown.panelImage.getPixelAt (x, 726)) << i;
    }

    EXPECT_EQ (changedFromSkin (shown, painted, { 1780, 720, 40, 40 }), 0) << "no fourth swatch";

    // One skin, or the row switched off: neither the label nor a swatch.
    const juce::Rectangle<int> row (1580, 716, 220, 40);
    shown.skinRowEnabled = false;
    EXPECT_EQ (changedFromSkin (shown, paintOnly (shown), row), 0);

    shown.skinRowEnabled = true;
    shown.skins.resize (1);
    EXPECT_EQ (changedFromSkin (shown, paintOnly (shown), row), 0);
}

TEST_F (PanelTest, TheUpdateNoticeShowsOnlyWhileAnUpdateIsAvailableAndStaysInItsBox)
{
    const juce::Rectangle<int> noticeWithShadow (1125, 715, 432, 44);

    {
        auto& shown = openPanel();
        ASSERT_EQ (shown.updateChecker->getStatus(), UpdateStatus::idle);
        EXPECT_EQ (changedFromSkin (shown, paintOnly (shown), noticeWithShadow), 0) << "not even a dark LED";
        panel.reset();
    }

    // A newer version found by an earlier check is known as soon as the checker is made.
    writeSettingsFile ({ { SettingsKeys::updateLatestVersion, "1.2.0" } });
    auto& shown = openPanel();
    ASSERT_EQ (shown.updateChecker->getStatus(), UpdateStatus::updateAvailable);
    const auto painted = paintOnly (shown);

    const auto lamp = painted.getPixelAt (1136, 738);
    EXPECT_GT (lamp.getRed(), 0xc0);
    EXPECT_GT (lamp.getRed(), lamp.getBlue() + 0x40) << "the lit amber LED";
    EXPECT_GT (changedFromSkin (shown, painted, { 1157, 721, 398, 34 }), 200);

    // A long version is cut with an ellipsis inside the box, never wrapped onto another line.
    writeSettingsFile ({ { SettingsKeys::updateLatestVersion, "9.9.9-" + juce::String::repeatedString ("candidate", 20) } });
    panel.reset();
    auto& longer = openPanel();
    const auto cut = paintOnly (longer);
    EXPECT_EQ (changedFromSkin (longer, cut, { 1558, 700, 40, 60 }), 0);
    EXPECT_EQ (changedFromSkin (longer, cut, { 1125, 758, 430, 20 }), 0);
    EXPECT_GT (changedFromSkin (longer, cut, { 1500, 721, 55, 34 }), 20) << "it runs to the end of its box";
}

TEST_F (PanelTest, TheBrandPlateGlowsOnlyWhileHovered)
{
    auto& shown = openPanel();
    const juce::Rectangle<int> outermostGlow (848, 714, 2, 48); // inside the 7.5 layer, outside the 5

    EXPECT_EQ (changedFromSkin (shown, paintOnly (shown), outermostGlow), 0);
    EXPECT_GT (changedFromSkin (shown, paintOnly (shown), { 855, 721, 230, 34 }), 5000) << "the plate itself";

    shown.brandHover = true;
    EXPECT_GT (changedFromSkin (shown, paintOnly (shown), outermostGlow), 40);
}

TEST_F (PanelTest, TheOutputSocketRunsFromTheDarkenedToTheLightenedTint)
{
    auto& shown = openPanel();

    struct Case
    {
        juce::Colour tint, top, bottom;
    };

    for (const auto& c : { Case { juce::Colour (0xff804020u), juce::Colour (0xff502814u), juce::Colour (0xff90583du) },
                           Case { juce::Colour (0xffffffffu), juce::Colour (0xff9f9f9fu), juce::Colour (0xffffffffu) } })
    {
        shown.panelTint = c.tint;
        const auto painted = paintOnly (shown);

        for (const auto y : { 290, 319, 350 })
        {
            const auto expected = c.top.interpolatedWith (c.bottom, (static_cast<float> (y) + 0.5f - 259.0f) / 120.0f);
            EXPECT_TRUE (coloursNear (painted.getPixelAt (1658, y), expected, 3)) << c.tint.toDisplayString (true) << " at " << y;
        }
    }

    // A transparent tint leaves only the rings.
    shown.panelTint = {};
    const auto painted = paintOnly (shown);
    EXPECT_EQ (changedFromSkin (shown, painted, { 1630, 290, 56, 60 }), 0);
    EXPECT_GT (changedFromSkin (shown, painted, { 1598, 257, 120, 6 }), 40);
}

TEST_F (PanelTest, TheDeEsserStripBreaksForItsTitleAndShowsBothKnobValues)
{
    auto& shown = openPanel();
    const auto titleWidth = static_cast<int> (std::ceil (juce::GlyphArrangement::getStringWidth (serifFont (25.0f, false, 0.14f), "DE-ESSER")));
    const auto painted = paintOnly (shown);

    // The top edge stops 10 short of the title box on each side: 1060 .. 1070 and past its end.
    const auto gapRight = 1060 + titleWidth + 44;
    EXPECT_GT (changedFromSkin (shown, painted, { 1045, 63, 12, 3 }), 10);
    EXPECT_EQ (changedFromSkin (shown, painted, { 1061, 63, 8, 3 }), 0);
    EXPECT_EQ (changedFromSkin (shown, painted, { gapRight - 9, 63, 8, 3 }), 0);
    EXPECT_GT (changedFromSkin (shown, painted, { gapRight + 2, 63, 12, 3 }), 10);

    // Each knob's value follows it; the captions stay.
    for (const auto& [id, value, knobX] : { std::tuple { ParameterIds::deessAmount, 90.0f, 1170 }, { ParameterIds::deessFreq, 9500.0f, 1390 } })
    {
        const auto before = paintOnly (shown);
        setParameter (*processor, id, value);
        const auto after = paintOnly (shown);

        int valueChanges = 0, captionChanges = 0;

        for (int y = 70; y < 132; ++y)
            for (int x = knobX + 47; x < knobX + 197; ++x)
                if (before.getPixelAt (x, y) != after.getPixelAt (x, y))
                    ++(y >= 102 ? valueChanges : captionChanges);

        EXPECT_GT (valueChanges, 20) << id;
        EXPECT_EQ (captionChanges, 0) << id;
    }
}

TEST_F (PanelTest, ThePingPongLedAndTheStatusTextArePaintedInTheirPlaces)
{
    auto& shown = openPanel();
    const juce::Rectangle<int> led (803, 670, 24, 24);
    const auto around = led.expanded (8);

    for (const auto on : { true, false })
    {
        setParameter (*processor, ParameterIds::delayPingPong, on ? 1.0f : 0.0f);
        const auto painted = paintOnly (shown);
        const auto& image = on ? shown.amberLedOnImage : shown.amberLedOffImage;
        ASSERT_EQ (image.getWidth(), 4 * led.getWidth());

        // Each pixel of the box shows the LED's image where its centre falls, between the image's
        // four nearest pixels, over the skin.
        int far = 0;

        for (int y = 0; y < led.getHeight(); ++y)
        {
            for (int x = 0; x < led.getWidth(); ++x)
            {
                std::array<float, 4> premultiplied {};

                for (const auto& [dx, dy] : { std::pair { 1, 1 }, { 2, 1 }, { 1, 2 }, { 2, 2 } })
                {
                    const auto c = image.getPixelAt (4 * x + dx, 4 * y + dy);
                    premultiplied[0] += 0.25f * c.getFloatAlpha();
                    premultiplied[1] += 0.25f * c.getFloatAlpha() * c.getFloatRed();
                    premultiplied[2] += 0.25f * c.getFloatAlpha() * c.getFloatGreen();
                    premultiplied[3] += 0.25f * c.getFloatAlpha() * c.getFloatBlue();
                }

                const auto skin = shown.panelImage.getPixelAt (led.getX() + x, led.getY() + y);
                const auto expected = juce::Colour::fromFloatRGBA (premultiplied[1] + (1.0f - premultiplied[0]) * skin.getFloatRed(),
                                                                   premultiplied[2] + (1.0f - premultiplied[0]) * skin.getFloatGreen(),
                                                                   premultiplied[3] + (1.0f - premultiplied[0]) * skin.getFloatBlue(),
                                                                   1.0f);
                far += coloursNear (painted.getPixelAt (led.getX() + x, led.getY() + y), expected, 2) ? 0 : 1;
            }
        }

        EXPECT_EQ (far, 0) << on;

        // Nothing of it spills around its box.
        for (const auto& strip : { around.withBottom (led.getY()), around.withTop (led.getBottom()),
                                   around.withRight (led.getX()), around.withLeft (led.getRight()) })
            EXPECT_EQ (changedFromSkin (shown, painted, strip), 0) << on << " " << strip.toString();
    }

    // The status text sits at the right of its box.
    shown.timerCallback();
    ASSERT_EQ (shown.statusText, "NO AUDIO");
    const auto painted = paintOnly (shown);
    EXPECT_EQ (changedFromSkin (shown, painted, { 1565, 98, 100, 38 }), 0) << "clear of the de-esser strip, left of the text";
    EXPECT_GT (changedFromSkin (shown, painted, { 1663, 98, 150, 38 }), 100);
}

/** The whole panel, children and all, against a reference rendered at a quarter of its size.
    Run the test with SELVANE_UPDATE_REFERENCE_IMAGES=1 to rewrite tests/reference/panel.png
    after an intended change of the look (review the new image before committing it). */
TEST_F (PanelTest, TheWholePanelMatchesItsReferenceImage)
{
    auto& shown = openPanel();
    shown.tubeWindow.random.setSeed (1);
    shown.timerCallback();

    const auto rendered = render (shown).rescaled (AmpPanel::designWidth / 4, AmpPanel::designHeight / 4, juce::Graphics::highResamplingQuality);
    const auto referenceFile = juce::File (SELVANE_TEST_REFERENCE_DIR).getChildFile ("panel.png");

    if (juce::String (std::getenv ("SELVANE_UPDATE_REFERENCE_IMAGES")) == "1")
    {
        referenceFile.deleteFile();
        juce::FileOutputStream stream (referenceFile);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (rendered, stream));
        GTEST_SKIP() << "rewrote " << referenceFile.getFullPathName();
    }

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);
    ASSERT_TRUE (reference.isValid()) << referenceFile.getFullPathName();
    ASSERT_EQ (reference.getBounds(), rendered.getBounds());

    // Text antialiasing may differ a little between font versions; a changed layout, colour or
    // artwork moves more pixels further (a recoloured 2-unit outline alone moves about 80).
    constexpr int pixelTolerance = 24;
    int farOff = 0;
    double totalDifference = 0.0;

    for (int y = 0; y < reference.getHeight(); ++y)
    {
        for (int x = 0; x < reference.getWidth(); ++x)
        {
            const auto a = rendered.getPixelAt (x, y);
            const auto b = reference.getPixelAt (x, y);
            const auto difference = juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()));

            totalDifference += difference;
            farOff += difference > pixelTolerance ? 1 : 0;
        }
    }

    const auto numPixels = reference.getWidth() * reference.getHeight();
    EXPECT_LE (farOff, numPixels / 2000) << "pixels more than " << pixelTolerance << " off";
    EXPECT_LE (totalDifference / numPixels, 0.5) << "mean difference per pixel";
}
