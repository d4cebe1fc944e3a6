/*
 * Tests VuMeter through a fixture that gives it the panel's bounds, pivot, needle length, face
 * rectangle and scale angles. The tests check the mapping from decibels to angle, the smoothing
 * step of setLevel, repaints and clicks. They also check rendered pixels sampled at points placed
 * around the pivot by level and radius. Scale checks render without the needle so that it cannot
 * cover what is sampled.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "support/WidgetTestHelpers.h"
#include "ui/VuMeter.h"

using namespace testing_helpers;

namespace
{
constexpr auto pi = std::numbers::pi_v<float>;

float toDegrees (float radians)
{
    return radians * 180.0f / pi;
}

// Ink and red ink both need alpha above 0x60 and green below 0x60 and differ only in red, below
// 0x60 or above 0x90, so no pixel counts as both.
bool isInk (juce::Colour c)
{
    return c.getAlpha() > 0x60 && c.getRed() < 0x60 && c.getGreen() < 0x60;
}

bool isRedInk (juce::Colour c)
{
    return c.getAlpha() > 0x60 && c.getRed() > 0x90 && c.getGreen() < 0x60;
}

/** A meter with the panel's geometry. */
struct PanelVuMeter : public ::testing::Test
{
    PanelVuMeter()
    {
        meter.setBounds (300, 195, 420, 250);
        meter.pivot = { 210.3f, 248.9f };
        meter.needleLength = 153.2f;
        meter.faceBounds = { 32.0f, 19.0f, 364.0f, 204.0f };
        meter.minAngleDegrees = -62.9f;
        meter.zeroAngleDegrees = 26.4f;
        meter.maxAngleDegrees = 62.6f;
    }

    /** The scale, numbers and caption alone. */
    juce::Image renderWithoutNeedle()
    {
        meter.needleImage = {};
        return render (meter);
    }

    juce::Point<float> pointAtLevel (float db, float radius) const
    {
        return polar (meter.pivot, meter.dbToAngle (db), radius);
    }

    VuMeter meter;
};
} // namespace

TEST_F (PanelVuMeter, AngleIsLinearInAmplitudeEitherSideOfZero)
{
    struct Case
    {
        float db, degrees;
    };

    // Amplitude, not decibels, is interpolated. At -10 dB the amplitude is 0.3162, which lies
    // (0.3162 - 0.1) / 0.9 = 0.2402 of the way from -20 dB's 0.1 to 1, giving -62.9 + 0.2402 x
    // 89.3 = -41.45 degrees. Above zero, +1 dB is 1.122, which is 0.296 of the way to +3 dB's
    // 1.4125, giving 26.4 + 0.296 x 36.2 = 37.11.
    for (const auto& c : { Case { -21.0f, -63.98f },
                           Case { -20.0f, -62.9f },
                           Case { -10.0f, -41.45f },
                           Case { -7.0f, -28.5f },
                           Case { -3.0f, -2.58f },
                           Case { -0.5f, 20.85f },
                           Case { 0.0f, 26.4f },
                           Case { 1.0f, 37.11f },
                           Case { 3.0f, 62.6f },
                           Case { 3.4f, 68.44f } })
        EXPECT_NEAR (toDegrees (meter.dbToAngle (c.db)), c.degrees, 0.01f) << c.db << " dB";
}

TEST_F (PanelVuMeter, NeedleMoves35PercentOfTheWayPerTickTowardsTheClampedLevel)
{
    // Each setLevel closes 35 percent of the gap to the target: -20 + 0.35 x 20 = -13, then -13 +
    // 0.35 x 13 = -8.45.
    EXPECT_FLOAT_EQ (meter.levelDb, -20.0f);

    meter.setLevel (0.0f);
    EXPECT_NEAR (meter.levelDb, -13.0f, 1.0e-4f);
    meter.setLevel (0.0f);
    EXPECT_NEAR (meter.levelDb, -8.45f, 1.0e-4f);

    struct Case
    {
        float input, afterOneTick;
    };

    // From -20: the targets are clamped to -21 and +3.4 before the step.
    for (const auto& c : { Case { -100.0f, -20.35f }, Case { 20.0f, -11.81f }, Case { -std::numeric_limits<float>::infinity(), -20.35f } })
    {
        // With -100 clamped to -21 the step gives -20 + 0.35 x -1 = -20.35. With +20 clamped to
        // +3.4 it gives -20 + 0.35 x 23.4 = -11.81. Negative infinity clamps like -100.
        meter.levelDb = -20.0f;
        meter.setLevel (c.input);
        EXPECT_NEAR (meter.levelDb, c.afterOneTick, 1.0e-4f) << c.input;
    }

    for (const auto& [input, rest] : { std::pair { -100.0f, -21.0f }, std::pair { 20.0f, 3.4f } })
    {
        // After a hundred ticks the remaining gap is 0.65 to the hundredth power of the start, far
        // inside the tolerance, so the level rests on the clamp limit.
        for (int tick = 0; tick < 100; ++tick)
            meter.setLevel (input);

        EXPECT_NEAR (meter.levelDb, rest, 1.0e-4f);
        EXPECT_NEAR (toDegrees (meter.dbToAngle (meter.levelDb)), rest < 0.0f ? -63.98f : 68.44f, 0.01f);
    }
}

TEST_F (PanelVuMeter, NotANumberLeavesTheNeedleWhereItWas)
{
    meter.setLevel (0.0f);
    // NaN is ignored rather than stepped towards, so the next tick resumes from -13.
    meter.setLevel (std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR (meter.levelDb, -13.0f, 1.0e-4f);

    meter.setLevel (0.0f);
    EXPECT_NEAR (meter.levelDb, -8.45f, 1.0e-4f);
}

TEST_F (PanelVuMeter, LevelAlwaysRepaintsButTheLabelOnlyWhenItChanges)
{
    auto& repaints = RepaintCounter::installOn (meter);

    meter.setLabel ("OUTPUT");
    meter.setLabel ("OUTPUT");
    EXPECT_EQ (repaints.count, 1);
    EXPECT_EQ (meter.label, "OUTPUT");

    meter.setLabel ("GAIN REDUCTION");
    EXPECT_EQ (repaints.count, 2);

    // The level already equals the 0 dB target, yet each setLevel still repaints, taking the count
    // from 2 to 4.
    meter.levelDb = 0.0f;
    meter.setLevel (0.0f);
    meter.setLevel (0.0f);
    EXPECT_EQ (repaints.count, 4);
}

TEST_F (PanelVuMeter, AClickReleasedInsideCallsOnClickOnce)
{
    int clicks = 0;
    const juce::Point<float> inside (200.0f, 100.0f);

    // With no onClick set, a release does nothing.
    meter.mouseUp (mouseEvent (meter, inside, inside));
    meter.onClick = [&clicks] { ++clicks; };

    meter.mouseUp (mouseEvent (meter, inside, inside));
    EXPECT_EQ (clicks, 1);

    // The meter covers pixels 0 to 419 across and 0 to 249 down. x 420, x -1 and y 250 each lie
    // just outside, while (419, 249) below is the last pixel inside.
    for (const auto outside : { juce::Point<float> (420.0f, 100.0f), juce::Point<float> (-1.0f, 100.0f), juce::Point<float> (200.0f, 250.0f) })
        meter.mouseUp (mouseEvent (meter, outside, inside, {}, 1));

    EXPECT_EQ (clicks, 1);

    meter.mouseUp (mouseEvent (meter, { 419.0f, 249.0f }, inside));
    EXPECT_EQ (clicks, 2);
}

TEST_F (PanelVuMeter, DrawsOnlyInsideTheFace)
{
    meter.setLabel ("OUTPUT");
    const auto image = render (meter);
    const auto face = meter.faceBounds.toNearestInt();

    EXPECT_GT (countPixels (image, face, isVisible), 500);
    EXPECT_EQ (countPixels (image, [&] (juce::Colour c) { return c.getAlpha() > 0; }),
               countPixels (image, face, [] (juce::Colour c) { return c.getAlpha() > 0; }));

    VuMeter unplaced;
    unplaced.setBounds (0, 0, 420, 250);
    const auto empty = render (unplaced);
    EXPECT_EQ (countPixels (empty, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST_F (PanelVuMeter, TicksAreInkOrRedAndMissingAtMinusSevenAndMinusThree)
{
    const auto image = renderWithoutNeedle();
    const auto length = meter.needleLength;

    struct Case
    {
        float db;
        bool hasTick;
    };

    // Sampled at radius L + 9.5, beyond both arcs: only the ticks reach there.
    for (const auto& c : { Case { -20.0f, true }, Case { -10.0f, true }, Case { -7.0f, false }, Case { -5.0f, true }, Case { -3.0f, false }, Case { -1.0f, true }, Case { 0.0f, true } })
    {
        const auto point = pointAtLevel (c.db, length + 9.5f);
        EXPECT_EQ (anyPixelNear (image, point, isInk), c.hasTick) << c.db << " dB";

        // At 0 dB the red check is skipped and only ink is required.
        if (c.db < 0.0f)
        {
            EXPECT_FALSE (anyPixelNear (image, point, isRedInk)) << c.db << " dB";
        }
    }

    for (const auto db : { 1.0f, 2.0f, 3.0f })
        EXPECT_TRUE (anyPixelNear (image, pointAtLevel (db, length + 9.5f), isRedInk)) << db << " dB";

    // The dark arc starts at -0.5 dB; the red arc covers 0 to +3 dB outside it.
    EXPECT_TRUE (anyPixelNear (image, pointAtLevel (-0.25f, length), isInk));
    EXPECT_FALSE (anyPixelNear (image, pointAtLevel (-2.0f, length), isInk, 2));
    EXPECT_TRUE (anyPixelNear (image, pointAtLevel (1.5f, length + 5.5f), isRedInk));
    EXPECT_FALSE (anyPixelNear (image, pointAtLevel (-0.25f, length + 5.5f), isRedInk));
}

TEST_F (PanelVuMeter, NumbersSitOnTheirRadiusInInkAndRedRightOfZero)
{
    const auto image = renderWithoutNeedle();
    const auto length = meter.needleLength;

    struct Case
    {
        float db;
        float radius;
        bool red;
    };

    // The +3 label sits 12 px nearer the pivot than the others.
    for (const auto& c : { Case { -20.0f, length + 40.0f, false },
                           Case { -7.0f, length + 40.0f, false },
                           Case { -3.0f, length + 40.0f, false },
                           Case { 0.0f, length + 40.0f, false },
                           Case { 1.0f, length + 40.0f, true },
                           Case { 3.0f, length + 28.0f, true } })
    {
        SCOPED_TRACE (c.db);
        const auto& isNumberInk = c.red ? isRedInk : isInk;
        const auto centre = pointAtLevel (c.db, c.radius);
        const auto box = juce::Rectangle<float> (30.0f, 18.0f).withCentre (centre).toNearestInt();

        // The digits' centre of mass lies near the box centre.
        juce::Point<float> sum;
        int count = 0;

        for (int y = box.getY(); y < box.getBottom(); ++y)
            for (int x = box.getX(); x < box.getRight(); ++x)
                if (isNumberInk (image.getPixelAt (x, y)))
                {
                    sum += juce::Point<float> (static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f);
                    ++count;
                }

        ASSERT_GT (count, 5);
        EXPECT_LT ((sum / static_cast<float> (count)).getDistanceFrom (centre), 3.5f);
        // A label drawn in ink right of zero, or in red left of it, fails here.
        EXPECT_EQ (countPixels (image, box, c.red ? isInk : isRedInk), 0);
    }
}

TEST_F (PanelVuMeter, CaptionIsInkUnderTheScale)
{
    // The box is 220 by 18, centred on the pivot's x. Its middle lies 72 percent down the face, at
    // 19 + 0.72 x 204 = 165.88, so it spans y 156.88 to 174.88.
    const auto captionBox = juce::Rectangle<float> (meter.pivot.x - 110.0f, 19.0f + 0.72f * 204.0f - 9.0f, 220.0f, 18.0f).toNearestInt();

    EXPECT_EQ (countPixels (renderWithoutNeedle(), captionBox, isInk), 0);

    meter.setLabel ("GAIN REDUCTION");
    EXPECT_GT (countPixels (renderWithoutNeedle(), captionBox, isInk), 30);
}

TEST_F (PanelVuMeter, GlassLightensTheTopOfTheFace)
{
    const auto image = renderWithoutNeedle();

    // The two points near the top of the face carry white at alpha 0x14, within 1, while (40, 110)
    // lower down stays fully transparent.
    EXPECT_TRUE (coloursNear (image.getPixelAt (35, 21), juce::Colour (0x14ffffffu), 1));
    EXPECT_TRUE (coloursNear (image.getPixelAt (390, 40), juce::Colour (0x14ffffffu), 1));
    EXPECT_EQ (image.getPixelAt (40, 110).getAlpha(), 0);
}

TEST_F (PanelVuMeter, NeedlePivotsOnThePivotAndPointsAtTheLevel)
{
    // A solid needle, 20 wide: drawn 0.55 x 20 x E wide with E = (L + 16) / (200 - 10 - 6).
    meter.needleImage = solidImage (20, 200, juce::Colours::lime);
    const auto length = meter.needleLength;

    // E = 169.2 / 184 = 0.92, so the needle is about 10.1 px wide. At half length, 76.6 px from
    // the pivot, a 0.1 rad turn moves 7.66 px sideways, past its 5.05 px half-width.
    for (const auto db : { -20.0f, 0.0f, 3.0f })
    {
        SCOPED_TRACE (db);
        meter.levelDb = db;
        const auto image = render (meter);
        const auto angle = meter.dbToAngle (db);

        EXPECT_TRUE (isGreen (pixelAt (image, polar (meter.pivot, angle, 0.5f * length))));
        EXPECT_TRUE (isGreen (pixelAt (image, polar (meter.pivot, angle, length + 14.0f))));
        EXPECT_FALSE (isGreen (pixelAt (image, polar (meter.pivot, angle, length + 25.0f))));
        EXPECT_FALSE (isGreen (pixelAt (image, polar (meter.pivot, angle + 0.1f, 0.5f * length))));
        EXPECT_FALSE (isGreen (pixelAt (image, polar (meter.pivot, angle - 0.1f, 0.5f * length))));
    }
}
