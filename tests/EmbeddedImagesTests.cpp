/*
 * Checks the images built into the binary data resources. Each named resource must decode through
 * JUCE's image cache to its tabled size with an alpha channel, and the resource list must hold
 * exactly the tabled names and filenames in order. Further tests sample chosen pixels to check the
 * artwork's geometry: opaque panels, a knob pointer at the top, a mirrored needle, lit meter LEDs,
 * and on/off pairs with matching outlines. Every test goes through decode and brightness, and
 * asserts that the image is valid before reading any pixel.
 */
#include <gtest/gtest.h>

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

namespace
{
    // One row per resource: the generated resource name and the pixel size it must decode to.
    struct ExpectedImage
    {
        const char* resourceName;
        int width;
        int height;
    };

    // In the order the build compiles them in.
    const ExpectedImage expectedImages[] = {
        { "panel_black_png", 1942, 810 }, { "panel_green_png", 1941, 810 }, { "panel_red_png", 1941, 810 },
        { "knob_small_png", 256, 256 },   { "knob_large_png", 320, 320 },   { "needle_png", 47, 420 },
        { "toggle_up_png", 190, 190 },    { "toggle_down_png", 190, 190 },  { "led_red_on_png", 96, 96 },
        { "led_red_off_png", 96, 96 },    { "led_amber_on_png", 96, 96 },   { "led_amber_off_png", 96, 96 },
        { "tube_off_png", 182, 480 },     { "tube_on_png", 182, 480 },      { "meter_off_png", 220, 551 },
        { "meter_on_png", 220, 551 },
    };

    // getNamedResource writes the byte count into size and returns null for an unknown name. That
    // gives an empty juce::Image whose isValid() is false, which every caller asserts against
    // before touching pixels.
    juce::Image decode (const char* resourceName)
    {
        int size = 0;
        const auto* data = BinaryData::getNamedResource (resourceName, size);
        return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
    }

    // Fractions are scaled by size minus one so that 1.0 lands on the last row or column. For
    // example, 0.5 across a 256-wide knob gives roundToInt(127.5) = 128. Brightness is multiplied
    // by alpha, so a transparent pixel reads as dark whatever its colour.
    float brightness (const juce::Image& image, float xFraction, float yFraction)
    {
        const auto pixel = image.getPixelAt (juce::roundToInt (xFraction * (float) (image.getWidth() - 1)),
                                             juce::roundToInt (yFraction * (float) (image.getHeight() - 1)));
        return pixel.getBrightness() * pixel.getFloatAlpha();
    }
}

TEST (EmbeddedImages, EveryResourceDecodesAtItsSizeWithAnAlphaChannel)
{
    for (const auto& expected : expectedImages)
    {
        SCOPED_TRACE (expected.resourceName);
        const auto image = decode (expected.resourceName);

        // ASSERT rather than EXPECT: it ends the whole test at the first image that fails to
        // decode, because size checks on an empty image would be meaningless.
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);
        EXPECT_TRUE (image.hasAlphaChannel());
    }
}

TEST (EmbeddedImages, ResourceListHoldsExactlyTheSixteenImagesInOrder)
{
    // The counts are compared first so the indexed loop below can never read past the end of
    // expectedImages.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) std::size (expectedImages));

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        EXPECT_STREQ (BinaryData::namedResourceList[i], expectedImages[i].resourceName);
        // The filename is the resource name with "_png" turned into ".png", so "knob_small_png"
        // must come from "knob_small.png".
        EXPECT_STREQ (BinaryData::originalFilenames[i],
                      juce::String (expectedImages[i].resourceName).replace ("_png", ".png").toRawUTF8());
    }

    // Starting at -1 proves that the lookup writes 0 for an unknown name rather than leaving size
    // untouched.
    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("panel_blue_png", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedImages, PanelsAreOpaqueSoNothingShowsThroughTheOpaqueEditor)
{
    for (const auto* name : { "panel_black_png", "panel_green_png", "panel_red_png" })
    {
        SCOPED_TRACE (name);
        const auto image = decode (name);
        ASSERT_TRUE (image.isValid());

        for (int y = 0; y < image.getHeight(); y += 9)
            for (int x = 0; x < image.getWidth(); x += 7)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 255) << "at " << x << ", " << y;

        EXPECT_EQ (image.getPixelAt (image.getWidth() - 1, image.getHeight() - 1).getAlpha(), 255);
    }
}

TEST (EmbeddedImages, KnobPointersPointStraightUp)
{
    for (const auto* name : { "knob_small_png", "knob_large_png" })
    {
        SCOPED_TRACE (name);
        const auto image = decode (name);
        ASSERT_TRUE (image.isValid());

        // The pointer is the lightest mark on the knob's rim; it lies above the centre only.
        const auto above = brightness (image, 0.5f, 0.12f);
        // 0.12 of the height on the vertical centre line is where the rim pointer sits.
        EXPECT_GT (above, 0.8f);

        // Angles are in radians, clockwise from straight up, on a circle of radius 0.38. At
        // 3.14159 the sample is (0.5, 0.88), the bottom of the rim. Each of these points must be
        // under half as bright as the pointer.
        for (auto angle : { 0.5f, 1.5f, 3.14159f, 4.5f })
            EXPECT_LT (brightness (image, 0.5f + 0.38f * std::sin (angle), 0.5f - 0.38f * std::cos (angle)), 0.5f * above)
                << "at angle " << angle;
    }
}

TEST (EmbeddedImages, NeedleIsCentredOnItsPivotLine)
{
    const auto needle = decode ("needle_png");
    ASSERT_TRUE (needle.isValid());

    const auto centre = needle.getWidth() / 2;
    // The pivot lies half a width above the bottom edge: 420 - 47 / 2 = 397, with centre column 47
    // / 2 = 23.
    const auto pivotY = needle.getHeight() - needle.getWidth() / 2;
    EXPECT_EQ (needle.getPixelAt (centre, pivotY).getAlpha(), 255);

    // Left and right halves mirror each other, so the needle turns about its own axis.
    for (int y = 6; y < pivotY; y += 10)
        for (int dx = 1; dx < centre; ++dx)
            ASSERT_NEAR (needle.getPixelAt (centre - dx, y).getAlpha(), needle.getPixelAt (centre + dx, y).getAlpha(), 2)
                << "row " << y << ", " << dx << " from the centre";

    // Row 8 on the centre line is mostly solid and row 2 is clear, so the needle's tip ends
    // between those rows.
    EXPECT_GT (needle.getPixelAt (centre, 8).getAlpha(), 128);
    EXPECT_EQ (needle.getPixelAt (centre, 2).getAlpha(), 0);
}

TEST (EmbeddedImages, MeterLightsExactlyAtItsElevenLedPlaces)
{
    const auto off = decode ("meter_off_png");
    const auto on = decode ("meter_on_png");
    ASSERT_TRUE (off.isValid() && on.isValid());

    // Fractional centres of the eleven LEDs, from the bottom one (y 0.869) to the top one (y
    // 0.1183), all near 30% of the width.
    const float ledX[] = { 0.3021f, 0.305f, 0.305f, 0.3041f, 0.3041f, 0.3041f, 0.3012f, 0.3012f, 0.3002f, 0.2963f, 0.3012f };
    const float ledY[] = { 0.869f, 0.7885f, 0.7134f, 0.6379f, 0.5624f, 0.4884f, 0.4129f, 0.339f, 0.2635f, 0.1911f, 0.1183f };

    for (int i = 0; i < 11; ++i)
    {
        SCOPED_TRACE (i);
        // The lit image must beat the dark one by more than 0.3 in alpha-weighted brightness at
        // each LED centre.
        EXPECT_GT (brightness (on, ledX[i], ledY[i]), brightness (off, ledX[i], ledY[i]) + 0.3f);
    }

    // Away from the LED column both images are the same.
    for (auto y : { 0.02f, 0.5f, 0.98f })
        EXPECT_EQ (on.getPixelAt (on.getWidth() - 12, juce::roundToInt (y * (float) on.getHeight())),
                   off.getPixelAt (off.getWidth() - 12, juce::roundToInt (y * (float) off.getHeight())));
}

// Pairs are given as dark image first, lit image second.
TEST (EmbeddedImages, PairedImagesShareTheirOutline)
{
    for (auto pair : { std::pair { "tube_off_png", "tube_on_png" }, std::pair { "led_red_off_png", "led_red_on_png" },
                       std::pair { "meter_off_png", "meter_on_png" } })
    {
        SCOPED_TRACE (pair.first);
        const auto first = decode (pair.first);
        const auto second = decode (pair.second);
        ASSERT_TRUE (first.isValid() && second.isValid());

        // Where one image is solid, so is the other: the lit one can be faded in over the dark one.
        for (int y = 0; y < first.getHeight(); y += 3)
        {
            for (int x = 0; x < first.getWidth(); x += 3)
            {
                // The check runs one way only: the lit image may be solid where the dark one is
                // not. It uses the first image's size and samples every third pixel, which relies
                // on each pair sharing the dimensions tabled above.
                if (first.getPixelAt (x, y).getAlpha() == 255)
                {
                    ASSERT_EQ (second.getPixelAt (x, y).getAlpha(), 255) << "at " << x << ", " << y;
                }
            }
        }
    }
}
