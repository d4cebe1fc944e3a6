/*
 * Draws a dial-style level meter on a JUCE component. paint clips to faceBounds and then draws the
 * printed scale, the needle with its shadow and the glass highlight, in that order, so each layer
 * covers the one before. setLevel eases levelDb towards each reading. dbToAngle maps any level
 * onto the dial, so scale marks and needle share one mapping around pivot. pointAt turns an angle
 * and a radius into a point for ticks and numbers.
 */
#include "VuMeter.h"

#include <cmath>
#include <numbers>

#include "BinaryData.h"
#include "DrawingHelpers.h"

namespace
{
constexpr int scaleMarksDb[] { -20, -10, -7, -5, -3, -1, 0, 1, 2, 3 };

const juce::Colour inkColour { 0xff1e140cu };
const juce::Colour redColour { 0xffc3281du };

// The needle may rest a little beyond both printed ends of the scale.
constexpr float lowestLevelDb = -21.0f;
constexpr float highestLevelDb = 3.4f;

// This is the fraction of the remaining gap covered on each setLevel call. From -20 dB with
// readings of 0 dB, the needle goes to -13 after one call and to about -8.5 after two.
constexpr float ballisticsCoefficient = 0.35f;
} // namespace

VuMeter::VuMeter()
    : needleImage (juce::ImageCache::getFromMemory (BinaryData::needle_png, BinaryData::needle_pngSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

// Minus infinity is not skipped: it is clamped to -21. The repaint runs even when a NaN leaves the
// level as it was.
void VuMeter::setLevel (float levelInDb)
{
    // A NaN would otherwise stick in the one-pole for good and freeze the needle.
    if (! std::isnan (levelInDb))
        levelDb += ballisticsCoefficient * (juce::jlimit (lowestLevelDb, highestLevelDb, levelInDb) - levelDb);

    repaint();
}

void VuMeter::setLabel (const juce::String& newLabel)
{
    if (newLabel == label)
        return;

    label = newLabel;
    repaint();
}

// Below 0 dB, amplitudes 0.1 to 1 spread over the min to zero angles. Above 0 dB, amplitudes 1 to
// 10^0.15 (the amplitude of +3 dB) spread over the zero to max angles. For -6 dB the amplitude is
// 0.501, which gives -60.3 + 90.3 × 0.401 / 0.9 ≈ -20°. Levels under -20 dB fall below 0.1 and so
// swing past minAngleDegrees: -21 dB lands near -61.4°.
float VuMeter::dbToAngle (float db) const
{
    // Linear in amplitude on both sides of 0 dB: from 0.1 (-20 dB) to 1, and from 1 to +3 dB.
    const auto amplitude = std::pow (10.0f, db / 20.0f);
    const auto degrees = db <= 0.0f
                             ? minAngleDegrees + (zeroAngleDegrees - minAngleDegrees) * (amplitude - 0.1f) / 0.9f
                             : zeroAngleDegrees + (maxAngleDegrees - zeroAngleDegrees) * (amplitude - 1.0f) / (std::pow (10.0f, 0.15f) - 1.0f);

    return degrees * std::numbers::pi_v<float> / 180.0f;
}

// This acts on release, and only if the pointer is still over the meter, so a press dragged off it
// does nothing.
void VuMeter::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getPosition();

    if (onClick != nullptr && getLocalBounds().contains (position))
        onClick();
}

void VuMeter::paint (juce::Graphics& g)
{
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (faceBounds.toNearestInt());

    drawScale (g);
    drawNeedle (g);
    drawGlass (g);
}

// The angle runs clockwise from straight up. Screen y grows downwards, so the cosine term is
// subtracted: angle 0 gives the point radius straight above pivot.
juce::Point<float> VuMeter::pointAt (float angleRadians, float radius) const
{
    return { pivot.x + radius * std::sin (angleRadians), pivot.y - radius * std::cos (angleRadians) };
}

void VuMeter::drawScale (juce::Graphics& g) const
{
    const auto length = needleLength;

    juce::Path darkArc;
    darkArc.addCentredArc (pivot.x, pivot.y, length, length, 0.0f, dbToAngle (-0.5f), dbToAngle (3.0f), true);
    g.setColour (inkColour);
    g.strokePath (darkArc, juce::PathStrokeType (2.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    juce::Path redArc;
    redArc.addCentredArc (pivot.x, pivot.y, length + 5.5f, length + 5.5f, 0.0f, dbToAngle (0.0f), dbToAngle (3.0f), true);
    g.setColour (redColour);
    g.strokePath (redArc, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    g.setFont (serifFont (17.0f, false, 0.0f));

    for (const auto mark : scaleMarksDb)
    {
        const auto angle = dbToAngle (static_cast<float> (mark));
        g.setColour (mark > 0 ? redColour : inkColour);

        // The -7 and -3 marks are numbered but carry no tick.
        if (mark != -7 && mark != -3)
            g.drawLine ({ pointAt (angle, length + 1.0f), pointAt (angle, length + 10.0f) }, 1.6f);

        // The +3 number sits 12 nearer the arc than the others. std::abs prints negative marks
        // without their sign.
        const auto numberRadius = mark >= 3 ? length + 28.0f : length + 40.0f;
        const auto numberBox = juce::Rectangle<float> (30.0f, 18.0f).withPosition (pointAt (angle, numberRadius) - juce::Point<float> (15.0f, 9.0f));
        g.drawText (juce::String (std::abs (mark)), numberBox, juce::Justification::centred, true);
    }

    g.setColour (inkColour.withAlpha (static_cast<juce::uint8> (0xd9)));
    g.setFont (serifFont (12.5f, false, 0.12f));
    g.drawText (label,
                juce::Rectangle<float> (pivot.x - 110.0f, faceBounds.getY() + 0.72f * faceBounds.getHeight() - 9.0f, 220.0f, 18.0f),
                juce::Justification::centred,
                true);
}

void VuMeter::drawNeedle (juce::Graphics& g) const
{
    const auto angle = dbToAngle (levelDb);
    const auto sine = std::sin (angle);
    const auto cosine = std::cos (angle);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x33)));
    // The shadow is offset 4 right and 3 down and reaches 12 past the scale radius. It is drawn
    // first so the needle image covers it.
    g.drawLine (pivot.x + 4.0f,
                pivot.y + 3.0f,
                pivot.x + 4.0f + (needleLength + 12.0f) * sine,
                pivot.y + 3.0f - (needleLength + 12.0f) * cosine,
                2.0f);

    // The shadow colour's alpha would otherwise apply to the image too.
    g.setOpacity (1.0f);

    if (! needleImage.isValid())
        return;

    // The pivot lies on the image's centre line, half its width above its bottom edge; the
    // image from there up to 6 pixels below its top spans the scale radius plus 16.
    const auto imageWidth = static_cast<float> (needleImage.getWidth());
    const auto imageHeight = static_cast<float> (needleImage.getHeight());
    const auto pivotFromTop = imageHeight - 0.5f * imageWidth;
    // For an image of 40 × 400, say, the pivot is 380 from the top and scale is 178 / 374 ≈ 0.48.
    // The width is then narrowed to 55 % of that.
    const auto scale = (needleLength + 16.0f) / (pivotFromTop - 6.0f);
    // The order matters. The pivot point is first moved to the origin so that scaling and rotation
    // happen about it, and only then placed at pivot. The rotation follows the same
    // clockwise-from-up convention as pointAt.
    const auto transform = juce::AffineTransform::translation (-0.5f * imageWidth, -pivotFromTop)
                               .scaled (0.55f * scale, scale)
                               .rotated (angle)
                               .translated (pivot.x, pivot.y);

    g.drawImageTransformed (needleImage, transform);
}

void VuMeter::drawGlass (juce::Graphics& g) const
{
    const auto x = faceBounds.getX();
    const auto y = faceBounds.getY();
    const auto w = faceBounds.getWidth();
    const auto h = faceBounds.getHeight();

    juce::Path glass;
    glass.startNewSubPath (x, y);
    glass.lineTo (x + w, y);
    glass.lineTo (x + w, y + 0.16f * h);
    // The lower edge of the highlight curves from 16 % of the face height at the right to 28 % at
    // the left, sagging towards the middle.
    glass.quadraticTo (x + 0.5f * w, y + 0.38f * h, x, y + 0.28f * h);
    glass.closeSubPath();

    g.setColour (juce::Colours::white.withAlpha (static_cast<juce::uint8> (0x14)));
    g.fillPath (glass);
}
