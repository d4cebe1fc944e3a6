/*
 * Renders into images to test the drawing helpers: which serif font is chosen and in which weight,
 * letter spacing set by a kerning factor, and images drawn at an opacity that is put back to one
 * afterwards. The engraved text's shadow is compared pixel by pixel with plain text moved one
 * right and two down.
 */
#include <gtest/gtest.h>

#include "support/WidgetTestHelpers.h"
#include "ui/DrawingHelpers.h"

using namespace testing_helpers;

TEST (SerifFont, UsesGeorgiaWhereInstalledAndElseDejaVuSerif)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    // Georgia is expected when installed. Otherwise DejaVu Serif is, and it must then be installed
    // for the test to mean anything.
    const juce::String expected = installed.contains ("Georgia") ? "Georgia" : "DejaVu Serif";
    ASSERT_TRUE (installed.contains (expected)) << "the build machine needs fonts-dejavu-core";

    for (const auto bold : { false, true })
    {
        const auto font = serifFont (20.0f, bold, 0.0f);
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);
        EXPECT_EQ (typeface->getName(), expected);
        EXPECT_EQ (font.isBold(), bold);
        EXPECT_FLOAT_EQ (font.getHeight(), 20.0f);
    }
}

TEST (SerifFont, PutsGlyphsOnTheImageInBothWeights)
{
    for (const auto bold : { false, true })
    {
        const auto image = draw (240, 40, [bold] (juce::Graphics& g)
        {
            g.setColour (juce::Colours::white);
            g.setFont (serifFont (24.0f, bold, 0.0f));
            g.drawText ("VORN AUDIO", juce::Rectangle<float> (0.0f, 0.0f, 240.0f, 40.0f), juce::Justification::centred, false);
        });

        // More than 200 visible pixels shows glyphs were really drawn in each weight, not just
        // that a font was chosen.
        EXPECT_GT (countPixels (image, isVisible), 200) << "bold " << bold;
    }
}

TEST (SerifFont, KerningFactorAddsSpacingInProportionToTheHeight)
{
    const juce::String text ("GAIN");
    const auto plain = juce::GlyphArrangement::getStringWidth (serifFont (20.0f, false, 0.0f), text);
    const auto spaced = juce::GlyphArrangement::getStringWidth (serifFont (20.0f, false, 0.2f), text);

    // 0.2 of a 20-unit height is 4 units more between each pair of letters.
    EXPECT_NEAR (spaced - plain, 4.0f * static_cast<float> (text.length() - 1), 4.5f);
}

TEST (DrawImageWithOpacity, FitsTheImageCentredAtTheOpacity)
{
    const auto red = solidImage (40, 20, juce::Colours::red);
    const auto image = draw (100, 100, [&] (juce::Graphics& g) { drawImageWithOpacity (g, red, { 0.0f, 0.0f, 100.0f, 100.0f }, 0.5f); });

    // Scaled up to 100 x 50 and centred vertically.
    EXPECT_TRUE (coloursNear (image.getPixelAt (50, 50), juce::Colours::red.withAlpha (0.5f), 2));
    // The 40 × 20 image fits 100 × 100 at 2.5×, becoming 100 × 50 in rows 25–74. (2, 27) lies just
    // inside that band; rows 22 and 77 lie just outside it.
    EXPECT_TRUE (coloursNear (image.getPixelAt (2, 27), juce::Colours::red.withAlpha (0.5f), 2));
    EXPECT_EQ (image.getPixelAt (50, 22).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (50, 77).getAlpha(), 0);
}

TEST (DrawImageWithOpacity, SetsTheOpacityBackToOneEvenForANullImage)
{
    const auto blue = solidImage (20, 20, juce::Colours::blue);

    // An image drawn next, with no colour set in between, would take over a lowered opacity.
    for (const auto& source : { solidImage (10, 10, juce::Colours::red), juce::Image() })
    {
        const auto image = draw (40, 20, [&] (juce::Graphics& g)
        {
            drawImageWithOpacity (g, source, { 0.0f, 0.0f, 20.0f, 20.0f }, 0.3f);
            g.drawImageAt (blue, 20, 0);
        });

        // Pure opaque blue shows the next image was drawn at full opacity.
        EXPECT_EQ (image.getPixelAt (30, 10), juce::Colours::blue);
    }
}

TEST (DrawEngravedText, ShadowIsHalfBlackOneRightTwoDownWhateverTheTextAlpha)
{
    const juce::Rectangle<int> area (10, 10, 120, 50);
    const auto font = serifFont (40.0f, true, 0.0f);

    // Plain white text serves as the alpha map the shadow is checked against.
    const auto coverage = draw (140, 70, [&] (juce::Graphics& g)
    {
        g.setFont (font);
        g.setColour (juce::Colours::white);
        g.drawText ("HIE", area.toFloat(), juce::Justification::centredLeft, true);
    });

    // A fully transparent text colour leaves only the shadow.
    const auto shadowOnly = draw (140, 70, [&] (juce::Graphics& g)
    {
        g.setFont (font);
        drawEngravedText (g, "HIE", area, juce::Justification::centredLeft, juce::Colours::white.withAlpha (0.0f));
    });

    const auto engraved = draw (140, 70, [&] (juce::Graphics& g)
    {
        g.setFont (font);
        drawEngravedText (g, "HIE", area, juce::Justification::centredLeft, juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xd9)));
    });

    int fullTextPixels = 0;

    // Starting at x = 1 and y = 2 keeps the shifted look-up (x − 1, y − 2) inside the image.
    for (int y = 2; y < 70; ++y)
    {
        for (int x = 1; x < 140; ++x)
        {
            const auto shifted = coverage.getPixelAt (x - 1, y - 2).getAlpha();
            const auto shadow = shadowOnly.getPixelAt (x, y);
            // With the text fully transparent, each shadow pixel must carry the text coverage from
            // one left and two up, scaled by 0x80 of 255, within 2.
            ASSERT_NEAR (shadow.getAlpha(), shifted * 0x80 / 255, 2) << x << ", " << y;

            // On pixels fully covered by text and free of shadow, the engraved result must show
            // the text colour with nothing blended in.
            if (shifted == 0 && coverage.getPixelAt (x, y).getAlpha() == 255)
            {
                ++fullTextPixels;
                ASSERT_TRUE (coloursNear (engraved.getPixelAt (x, y), juce::Colours::white.withAlpha (static_cast<juce::uint8> (0xd9)), 3));
            }
        }
    }

    // Requires more than 20 such pixels, so the colour check actually ran.
    EXPECT_GT (fullTextPixels, 20);
}
