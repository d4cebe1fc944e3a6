/*
 * Composes a still preview of the editor at design size and builds a contact sheet of art images.
 * EditorPreview looks up named images from its map and draws, onto a copy of a given panel, the
 * painted decorations, knobs with value captions, tube window, choosers, VU and LED meters, switch
 * LEDs and toggle, as set by a Moment. compose fixes the layering: each later step paints over the
 * earlier ones. Image lookups use map::at, so a missing file name throws std::out_of_range rather
 * than drawing nothing. makeContactSheet places its first three images as wide panels in a row,
 * and the rest in a grid seven cells wide, each on a checkerboard with its name and pixel size.
 */
#include "EditorPreview.h"

#include "ArtStyle.h"
#include "DisplayArt.h"
#include "PanelLayout.h"

namespace
{
    using juce::Colour;
    using juce::Point;
    using juce::Rectangle;

    // Used only to turn vuAngle's degrees into radians.
    constexpr float pi = juce::MathConstants<float>::pi;

    // Captions for the small knobs, in the order of PanelLayout::smallKnobs. compose reads entry i
    // for every small knob, so that list may hold at most 16 knobs.
    const char* const smallKnobValues[16] = {
        "-18.0 dB", "4.0:1", "12 ms", "160 ms", "35 %", "+3.5 dB",
        "320 ms", "28 %", "6.2 kHz", "18 %",
        "1.8 s", "45 %", "80 %", "24 ms", "180 Hz", "22 %",
    };

    // Opacity is reset to 1 afterwards so later fills and images are not faded by it.
    void imageWithOpacity (juce::Graphics& g, const juce::Image& image, Rectangle<float> area, float opacity)
    {
        g.setOpacity (opacity);
        g.drawImage (image, area, juce::RectanglePlacement::centred);
        g.setOpacity (1.0f);
    }

    // Maps dB to a needle angle through linear amplitude. The result is piecewise linear in
    // amplitude: -20 dB (a = 0.1) gives vuMinAngleDegrees, 0 dB (a = 1) gives vuZeroAngleDegrees,
    // and +3 dB (a = 10^0.15 ≈ 1.413) gives vuMaxAngleDegrees. For example, -6 dB gives a ≈ 0.501,
    // which is (0.501 - 0.1) / 0.9 ≈ 0.45 of the way from min to zero. Values outside -20..+3 dB
    // are not clamped and land beyond the end angles.
    float vuAngle (float db)
    {
        using namespace PanelLayout;
        const auto a = std::pow (10.0f, db / 20.0f);
        const auto degrees = db <= 0.0f
            ? vuMinAngleDegrees + (vuZeroAngleDegrees - vuMinAngleDegrees) * (a - 0.1f) / 0.9f
            : vuZeroAngleDegrees + (vuMaxAngleDegrees - vuZeroAngleDegrees) * (a - 1.0f) / (std::pow (10.0f, 0.15f) - 1.0f);
        return degrees * pi / 180.0f;
    }

    juce::Path triangle (Point<float> a, Point<float> b, Point<float> c)
    {
        juce::Path p;
        p.addTriangle (a, b, c);
        return p;
    }
}

EditorPreview::EditorPreview (const std::map<juce::String, juce::Image>& imagesToUse)
    : images (imagesToUse)
{
}

// at() throws std::out_of_range when the name is not a key. The reference stays valid only as long
// as the map entry does.
const juce::Image& EditorPreview::image (const char* fileName) const
{
    return images.at (fileName);
}

juce::Image EditorPreview::compose (const SkinPalette& palette, const juce::Image& panel, const Moment& moment) const
{
    // The canvas is cleared to transparent, and the panel is drawn at its own size at the
    // top-left.
    juce::Image result (juce::Image::ARGB, PanelLayout::designWidth, PanelLayout::designHeight, true);
    juce::Graphics g (result);
    g.drawImageAt (panel, 0, 0);

    // Sampling the panel itself lets the output socket's gradient follow whichever skin panel is
    // passed in.
    const auto tint = panel.getPixelAt (PanelLayout::tintSamplePoint.x, PanelLayout::tintSamplePoint.y);
    drawPaintedDecorations (g, palette, tint, moment);

    for (size_t i = 0; i < PanelLayout::smallKnobs.size(); ++i)
    {
        const auto& knob = PanelLayout::smallKnobs[i];
        // Each knob's position comes from moment.knobPosition at the same index as its layout
        // entry.
        drawKnob (g, { (float) knob.cx, (float) knob.cy }, (float) PanelLayout::smallKnobDiameter, false, false, moment.knobPosition[i]);
        // The caption box is 116 px wide, centred on the knob (cx - 58 to cx + 58), and starts 58
        // px below its centre.
        drawValueText (g, { (float) knob.cx - 58.0f, (float) knob.cy + 58.0f, 116.0f, 26.0f }, smallKnobValues[i]);
    }

    const auto output = PanelLayout::outputKnobCentre.toFloat();
    // The output knob is the only one with the large face; it also gets the tick scale.
    drawKnob (g, output, (float) PanelLayout::largeKnobDiameter, true, true, moment.outputPosition);
    drawValueText (g, { output.x - 80.0f, output.y + 80.0f, 160.0f, 26.0f }, "+1.5 dB");

    // The two tiny knobs use the small face image but draw the tick scale.
    for (size_t i = 0; i < 2; ++i)
        drawKnob (g, PanelLayout::tinyKnobCentres[i].toFloat(), (float) PanelLayout::tinyKnobDiameter, false, true, moment.tinyPositions[i]);

    // These go after the knobs, so the displays and meters paint above anything the knob shadows
    // reach.
    drawTubeWindow (g, moment.glow);
    drawChoosers (g);
    drawVuMeter (g, moment.vuDb, "OUTPUT");
    drawLedMeter (g, moment.peakDb, moment.peakHold);

    for (size_t i = 0; i < 4; ++i)
        imageWithOpacity (g, image (moment.switches[i] ? "led_red_on.png" : "led_red_off.png"),
                          PanelLayout::ledSwitches[i].toFloat(), 1.0f);

    const auto toggle = PanelLayout::pingPongToggle.toFloat();
    // A soft shadow is drawn under the toggle, offset by (2, 4) and sized 62% by 55% of its box,
    // before the toggle image.
    g.setColour (Colour (0x59000000));
    g.fillEllipse (Rectangle<float> (0.62f * toggle.getWidth(), 0.55f * toggle.getHeight())
                       .withCentre (toggle.getCentre().translated (2.0f, 4.0f)));
    imageWithOpacity (g, image (moment.pingPong ? "toggle_up.png" : "toggle_down.png"), toggle, 1.0f);

    return result;
}

void EditorPreview::drawPaintedDecorations (juce::Graphics& g, const SkinPalette&, Colour tint, const Moment& moment) const
{
    // De-esser strip with the title in a gap of its outline.
    const auto titleFont = ArtFonts::serif (25.0f, false, 0.14f);
    // Rounded up so the clipped gap and the title box below are based on a whole-pixel width.
    const auto tw = std::ceil (ArtDrawing::textWidth (titleFont, "DE-ESSER"));
    {
        // The saved state is restored at the end of this block, so the excluded gap affects only
        // these two outlines.
        juce::Graphics::ScopedSaveState state (g);
        // The gap runs from x 1060 to 1104 + tw. The title box below runs from 1070 to 1094 + tw,
        // so the outlines stop 10 px short of the title on each side.
        g.excludeClipRegion (Rectangle<float> (1060.0f, 49.0f, tw + 44.0f, 30.0f).toNearestInt());
        g.setColour (Colour (0x73000000));
        // A dark outline at fixed coordinates, drawn before the gold strip outline so the gold
        // lies on top.
        g.drawRoundedRectangle ({ 1041.0f, 65.5f, 520.0f, 72.0f }, 7.0f, 2.0f);
        g.setColour (ArtColours::gold);
        g.drawRoundedRectangle (PanelLayout::deEsserStrip.toFloat(), 7.0f, 2.0f);
    }
    g.setFont (titleFont);
    ArtDrawing::engravedText (g, "DE-ESSER", { 1070.0f, 49.0f, tw + 24.0f, 30.0f }, juce::Justification::centred, ArtColours::caption);

    // Name and value pairs, in the same order as PanelLayout::tinyKnobCentres.
    const std::pair<const char*, const char*> deEsser[] = { { "AMOUNT", "40 %" }, { "FREQ", "6.5 kHz" } };
    for (size_t i = 0; i < 2; ++i)
    {
        const auto c = PanelLayout::tinyKnobCentres[i].toFloat();
        g.setFont (ArtFonts::serif (22.0f, false, 0.08f));
        // The name sits above the knob centre and the value just below it, both starting 47 px to
        // its right.
        ArtDrawing::engravedText (g, deEsser[i].first, { c.x + 47.0f, c.y - 30.0f, 150.0f, 28.0f }, juce::Justification::centredLeft, ArtColours::cream);
        g.setFont (ArtFonts::serif (20.0f, false, 0.05f));
        g.setColour (Colour (0xd9ead6ab));
        g.drawText (deEsser[i].second, Rectangle<float> (c.x + 47.0f, c.y + 2.0f, 150.0f, 28.0f), juce::Justification::centredLeft, true);
    }

    // Output socket in the tint taken from the panel.
    const auto socket = PanelLayout::outputSocket;
    // A vertical gradient runs from a darkened tint at the socket's top to a slightly brightened
    // tint at its bottom.
    g.setGradientFill (juce::ColourGradient (tint.darker (0.6f), socket.getCentreX(), socket.getY(),
                                             tint.brighter (0.15f), socket.getCentreX(), socket.getBottom(), false));
    g.fillEllipse (socket);
    g.setColour (Colour (0x80000000));
    g.drawEllipse ({ 1600.0f, 263.0f, 116.0f, 116.0f }, 3.0f);
    g.setColour (Colour (0xd9c9a666));
    g.drawEllipse (socket, 1.6f);
    g.setFont (ArtFonts::serif (25.0f, false, 0.06f));
    ArtDrawing::engravedText (g, "GAIN", PanelLayout::gainCaption.toFloat(), juce::Justification::centred, ArtColours::caption);

    // Brand plate.
    const auto plate = PanelLayout::brandPlate;
    g.setColour (Colour (0x8c000000));
    // The plate's shadow is offset by (2, 3) under the plate fill.
    g.fillRoundedRectangle (plate.translated (2.0f, 3.0f), 5.0f);
    juce::ColourGradient plateFill (Colour (0xfff6dc9a), plate.getTopLeft(), Colour (0xff6e4e1c), plate.getBottomRight(), false);
    plateFill.addColour (0.35, Colour (0xffcfa456));
    plateFill.addColour (0.65, Colour (0xff9a7330));
    g.setGradientFill (plateFill);
    g.fillRoundedRectangle (plate, 5.0f);
    g.setColour (Colour (0xcc3a2810));
    g.drawRoundedRectangle (plate.reduced (3.5f), 3.5f, 1.2f);
    g.setFont (ArtFonts::serif (17.0f, true, 0.38f));
    // The same text is drawn twice: first a pale copy 1.2 px lower, then the dark one on top,
    // which leaves a thin highlight under the lettering.
    g.setColour (Colour (0x8cfbe9be));
    g.drawText ("VORN AUDIO", Rectangle<float> (879.0f, 722.2f, 182.0f, 34.0f), juce::Justification::centred, true);
    g.setColour (Colour (0xff2a1a08));
    g.drawText ("VORN AUDIO", Rectangle<float> (879.0f, 721.0f, 182.0f, 34.0f), juce::Justification::centred, true);

    // Two screw heads sit at the plate's ends, each a small diagonal gradient disc with a slot
    // line across it.
    for (auto x : { 867.0f, 1073.0f })
    {
        g.setGradientFill (juce::ColourGradient (Colour (0xfff0d8a0), x - 4.0f, 734.0f, Colour (0xff5a4018), x + 4.0f, 742.0f, false));
        g.fillEllipse (x - 4.0f, 734.0f, 8.0f, 8.0f);
        g.setColour (Colour (0xff2a1d0e));
        g.drawLine (x - 2.5f, 740.5f, x + 2.5f, 735.5f, 1.2f);
    }

    // The notice and its amber LED appear only when moment.updateAvailable is set.
    if (moment.updateAvailable)
    {
        const auto notice = PanelLayout::updateNotice.toFloat();
        imageWithOpacity (g, image ("led_amber_on.png"), { notice.getX(), notice.getY() + 6.0f, 22.0f, 22.0f }, 1.0f);
        g.setFont (ArtFonts::serif (18.0f, false, 0.16f));
        ArtDrawing::engravedText (g, "UPDATE 1.2.0 AVAILABLE", notice.withTrimmedLeft (32.0f), juce::Justification::centredLeft, Colour (0xffffc46b));
    }

    // Skin row.
    g.setFont (ArtFonts::serif (17.0f, false, 0.2f));
    ArtDrawing::engravedText (g, "SKIN", PanelLayout::skinLabel.toFloat(), juce::Justification::centredRight, Colour (0xd9e8d09e));
    const Colour swatches[] = { Colour (0xff1c1a18), Colour (0xff7a161b), Colour (0xff3d4a2c) };

    // The swatch whose index equals moment.skinIndex gets a brighter, thicker and wider ring. An
    // index outside 0..2 leaves all three plain.
    for (int i = 0; i < 3; ++i)
    {
        const auto swatch = PanelLayout::skinSwatch (i);
        g.setColour (Colour (0x80000000));
        g.fillEllipse (swatch.translated (1.0f, 2.0f));
        g.setColour (swatches[i]);
        g.fillEllipse (swatch);
        const auto current = i == moment.skinIndex;
        g.setColour (current ? Colour (0xffe8d09e) : Colour (0xff8a6d3a));
        g.drawEllipse (swatch.expanded (current ? 2.5f : 0.5f), current ? 2.2f : 1.2f);
    }

    // The ping-pong LED follows the same flag as the toggle drawn in compose.
    imageWithOpacity (g, image (moment.pingPong ? "led_amber_on.png" : "led_amber_off.png"), PanelLayout::pingPongLed, 1.0f);

    g.setFont (ArtFonts::serif (24.0f, false, 0.08f));
    ArtDrawing::engravedText (g, juce::String (juce::CharPointer_UTF8 ("48.0 kHz  \xc2\xb7  512")), PanelLayout::statusText.toFloat(),
                              juce::Justification::centredRight, ArtColours::cream);
}

void EditorPreview::drawKnob (juce::Graphics& g, Point<float> centre, float diameter, bool large, bool ticks, float position) const
{
    using namespace PanelLayout;
    // Position is mapped linearly between the start and end angles, so 0.5 gives the midpoint.
    // Values outside 0..1 are not clamped.
    const auto angle = knobStartAngle + position * (knobEndAngle - knobStartAngle);

    // Four translucent discs, largest first, each 2n px wider and shifted 0.6n px down, stack into
    // a soft drop shadow.
    for (int n = 4; n >= 1; --n)
    {
        const auto fn = (float) n;
        g.setColour (Colour (0x1f000000));
        g.fillEllipse (centre.x - 0.46f * diameter - 0.2f * fn, centre.y - 0.46f * diameter + 0.6f * fn,
                       0.92f * diameter + 2.0f * fn, 0.92f * diameter + 2.0f * fn);
    }

    if (ticks)
    {
        g.setColour (ArtColours::tickGold);

        // Eleven ticks are drawn at tenths of the sweep, and the ones at 0, 5 and 10 are thicker.
        // They run from 0.62 to 0.74 of the diameter from the centre, outside the face's 0.5
        // radius.
        for (int i = 0; i <= 10; ++i)
        {
            const auto a = knobStartAngle + (float) i / 10.0f * (knobEndAngle - knobStartAngle);
            g.drawLine ({ ArtDrawing::polar (centre, 0.62f * diameter, a), ArtDrawing::polar (centre, 0.74f * diameter, a) },
                        (i % 5 == 0) ? 2.2f : 1.6f);
        }
    }

    // Images take the alpha of the current colour, so the shadow's must not carry over.
    g.setOpacity (1.0f);
    const auto& face = image (large ? "knob_large.png" : "knob_small.png");
    // The face is scaled by its width alone, so its width maps to the knob diameter.
    const auto scale = diameter / (float) face.getWidth();
    // Order matters. The image centre is moved to the origin, then scaled, then rotated about that
    // centre, then moved to the knob. Any other order would rotate or scale about the image's
    // corner.
    g.drawImageTransformed (face, juce::AffineTransform::translation (-0.5f * (float) face.getWidth(), -0.5f * (float) face.getHeight())
                                      .scaled (scale)
                                      .rotated (angle)
                                      .translated (centre));
}

void EditorPreview::drawValueText (juce::Graphics& g, Rectangle<float> area, const juce::String& text) const
{
    g.setFont (ArtFonts::serif (21.0f, false, 0.06f));
    g.setColour (Colour (0x8c000000));
    // A dark copy is offset by (1, 2) as a shadow. Single-line fitted text may squeeze long
    // captions down to 80% width.
    g.drawFittedText (text, area.translated (1.0f, 2.0f).toNearestInt(), juce::Justification::centred, 1, 0.8f);
    g.setColour (ArtColours::cream);
    g.drawFittedText (text, area.toNearestInt(), juce::Justification::centred, 1, 0.8f);
}

void EditorPreview::drawVuMeter (juce::Graphics& g, float levelDb, const juce::String& label) const
{
    using namespace PanelLayout;
    const auto c = vuPivot;
    const auto length = vuNeedleLength;
    const auto face = vuFace;
    const auto ink = ArtColours::ink;
    const auto red = Colour (0xffc3281d);

    // Everything drawn below is clipped to the meter face; the clip is released when the method
    // returns.
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (face.toNearestInt());

    juce::Path dark;
    // The angles are clockwise from straight up, matching vuAngle and the sin/cos used for the
    // needle shadow below.
    dark.addCentredArc (c.x, c.y, length, length, 0.0f, vuAngle (-0.5f), vuAngle (3.0f), true);
    g.setColour (ink);
    g.strokePath (dark, juce::PathStrokeType (2.2f));

    juce::Path redArc;
    // The red band lies 5.5 px outside the scale arc and spans 0 to +3 dB. Butt caps keep its ends
    // exactly at those angles.
    redArc.addCentredArc (c.x, c.y, length + 5.5f, length + 5.5f, 0.0f, vuAngle (0.0f), vuAngle (3.0f), true);
    g.setColour (red);
    g.strokePath (redArc, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));

    g.setFont (ArtFonts::serif (17.0f, false, 0.0f));

    // Positive marks are red. Marks -7 and -3 get a number but no tick line. Numbers are printed
    // without sign via std::abs, and the +3 label sits closer to the arc (length + 28) than the
    // rest (length + 40).
    for (auto mark : { -20, -10, -7, -5, -3, -1, 0, 1, 2, 3 })
    {
        const auto a = vuAngle ((float) mark);
        g.setColour (mark > 0 ? red : ink);

        if (mark != -7 && mark != -3)
            g.drawLine ({ ArtDrawing::polar (c, length + 1.0f, a), ArtDrawing::polar (c, length + 10.0f, a) }, 1.6f);

        const auto at = ArtDrawing::polar (c, mark >= 3 ? length + 28.0f : length + 40.0f, a);
        g.drawText (juce::String (std::abs (mark)), Rectangle<float> (at.x - 15.0f, at.y - 9.0f, 30.0f, 18.0f), juce::Justification::centred, true);
    }

    g.setColour (ink.withAlpha (0.85f));
    g.setFont (ArtFonts::serif (12.5f, false, 0.12f));
    g.drawText (label, Rectangle<float> (c.x - 110.0f, face.getY() + 0.72f * face.getHeight() - 9.0f, 220.0f, 18.0f), juce::Justification::centred, true);

    const auto a = vuAngle (levelDb);
    const auto& needle = image ("needle.png");
    const auto iw = (float) needle.getWidth();
    // The translation below puts the image point (0.5 iw, d) at the pivot, so the needle turns
    // about a point half its width above its bottom edge. e then scales the image so that d - 6 px
    // spans length + 16, and the width is narrowed to 0.55 of that scale.
    const auto d = (float) needle.getHeight() - 0.5f * iw;
    const auto e = (length + 16.0f) / (d - 6.0f);

    g.setColour (Colour (0x33000000));
    // A faint shadow line is offset by (4, 3) from the pivot at the needle's angle, drawn before
    // the needle image.
    g.drawLine (c.x + 4.0f, c.y + 3.0f, c.x + 4.0f + (length + 12.0f) * std::sin (a), c.y + 3.0f - (length + 12.0f) * std::cos (a), 2.0f);
    g.setOpacity (1.0f);
    g.drawImageTransformed (needle, juce::AffineTransform::translation (-0.5f * iw, -d).scaled (0.55f * e, e).rotated (a).translated (c));

    // A glass highlight covers the top of the face down to a curved edge that dips to 38% of the
    // face height at its middle.
    juce::Path glass;
    glass.startNewSubPath (face.getX(), face.getY());
    glass.lineTo (face.getRight(), face.getY());
    glass.lineTo (face.getRight(), face.getY() + 0.16f * face.getHeight());
    glass.quadraticTo (face.getX() + 0.5f * face.getWidth(), face.getY() + 0.38f * face.getHeight(), face.getX(), face.getY() + 0.28f * face.getHeight());
    glass.closeSubPath();
    g.setColour (Colour (0x14ffffff));
    g.fillPath (glass);
}

void EditorPreview::drawLedMeter (juce::Graphics& g, float peakDb, bool hold) const
{
    // These are listed from the bottom, matching DisplayArt::meterLedSpots and its labels; all
    // three must stay 11 long. For example, peakDb = -10 meets the first six thresholds (down to
    // -12) but not -9, so the six lowest LEDs light.
    const float thresholds[] = { -48.0f, -36.0f, -24.0f, -20.0f, -16.0f, -12.0f, -9.0f, -7.0f, -4.0f, -2.0f, -0.1f };
    const auto bounds = PanelLayout::ledMeter.toFloat();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    g.setOpacity (1.0f);
    // The dark meter is drawn whole; lit LEDs are then painted over it one circle at a time.
    g.drawImage (image ("meter_off.png"), bounds, juce::RectanglePlacement::stretchToFit);

    for (size_t i = 0; i < DisplayArt::meterLedSpots.size(); ++i)
    {
        // The top LED, at -0.1 dB, also lights whenever hold is set, whatever the level.
        if (peakDb < thresholds[i] && ! (i == 10 && hold))
            continue;

        const auto c = bounds.getPosition() + Point<float> (w * DisplayArt::meterLedSpots[i].x, h * DisplayArt::meterLedSpots[i].y);
        // The clip radius scales with meter width, with the 1.05 margin named in DisplayArt.
        const auto r = 1.05f * w * DisplayArt::meterLedClipRadius;
        // Saved and restored on each pass, so each LED's circular clip does not narrow the next
        // one.
        juce::Graphics::ScopedSaveState state (g);
        juce::Path clip;
        clip.addEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
        g.reduceClipRegion (clip);
        g.drawImage (image ("meter_on.png"), bounds, juce::RectanglePlacement::stretchToFit);
    }
}

void EditorPreview::drawTubeWindow (juce::Graphics& g, float glow) const
{
    const auto bounds = PanelLayout::tubeWindow.toFloat();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto inner = PanelLayout::tubeArea.toFloat();
    const auto orange = Colour (0xffff8a2a);
    // Glow is clamped to 0..1, and every glow alpha below scales with it, so 0 draws no light at
    // all.
    const auto gl = juce::jlimit (0.0f, 1.0f, glow);

    const auto first = Point<float> (inner.getCentreX(), inner.getY() + 0.42f * inner.getHeight());
    // A radial halo is centred 42% down the tube area and fades out 0.6 of the window width from
    // there.
    juce::ColourGradient halo (orange.withAlpha (0.9f * gl), first, orange.withAlpha (0.0f), first.translated (0.6f * w, 0.0f), true);
    halo.addColour (0.55, orange.withAlpha (0.5f * gl));
    halo.addColour (0.8, orange.withAlpha (0.16f * gl));
    g.setGradientFill (halo);
    // The halo ellipse is 1.2 window widths wide, reaching 0.1 width past each side.
    g.fillEllipse (bounds.getX() - 0.1f * w, bounds.getY(), 1.2f * w, h);

    g.setOpacity (1.0f);
    g.drawImage (image ("tube_off.png"), inner, juce::RectanglePlacement::stretchToFit);
    // The lit tube fades in over the unlit one and reaches full opacity at glow ≈ 0.74 (1 / 1.35).
    g.setOpacity (juce::jlimit (0.0f, 1.0f, 1.35f * gl));
    g.drawImage (image ("tube_on.png"), inner, juce::RectanglePlacement::stretchToFit);
    g.setOpacity (1.0f);

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (inner.toNearestInt());
    const auto ew = 0.95f * inner.getWidth();
    const auto eh = 0.5f * inner.getHeight();
    const auto centre = Point<float> (inner.getCentreX(), inner.getY() + 0.44f * inner.getHeight());
    // The core's alpha follows glow squared, so it brightens late: glow 0.5 gives 0.85 × 0.25 ≈
    // 0.21. It is clipped to the tube area.
    juce::ColourGradient core (Colour (0xffffe8c0).withAlpha (0.85f * gl * gl), centre, orange.withAlpha (0.0f), centre.translated (0.5f * ew, 0.0f), true);
    core.addColour (0.35, Colour (0xffffa850).withAlpha (0.5f * gl * gl));
    g.setGradientFill (core);
    g.fillEllipse (Rectangle<float> (ew, eh).withCentre (centre));
}

void EditorPreview::drawChoosers (juce::Graphics& g) const
{
    // Tube selector.
    const auto tube = PanelLayout::tubeSelector.toFloat();
    // The arrow half-height is 0.3 of the smaller of 16% of the selector width and its full
    // height.
    const auto s = 0.3f * juce::jmin (0.16f * tube.getWidth(), tube.getHeight());
    g.setColour (Colour (0xffe2c27e).withAlpha ((juce::uint8) 0xbf));

    for (auto right : { false, true })
    {
        // The arrows sit at 8% and 92% of the width and point outward. The tip lies 0.6 s past the
        // centre line and the base 0.5 s inside it.
        const auto cx = tube.getX() + (right ? 0.92f : 0.08f) * tube.getWidth();
        const auto cy = tube.getCentreY();
        const auto base = right ? cx - 0.5f * s : cx + 0.5f * s;
        const auto tip = right ? cx + 0.6f * s : cx - 0.6f * s;
        g.fillPath (triangle ({ base, cy - s }, { base, cy + s }, { tip, cy }));
    }

    g.setColour (Colour (0xffe2c27e));
    g.setFont (ArtFonts::serif (16.0f, true, 0.06f));
    g.drawFittedText ("ROCK", juce::Rectangle<int> (165, 404, 54, 17), juce::Justification::centredBottom, 1, 0.6f);
    g.setColour (Colour (0xffead6ab).withAlpha ((juce::uint8) 0xd9));
    g.setFont (ArtFonts::serif (14.72f, false, 0.08f));
    g.drawFittedText ("12AX7", juce::Rectangle<int> (165, 421, 54, 15), juce::Justification::centredTop, 1, 0.7f);

    // Preset selector.
    const auto preset = PanelLayout::presetSelector.toFloat();
    // The box starts 110 px in, leaving the first 100 px for the PRESET label.
    const auto box = Rectangle<float> (preset.getX() + 110.0f, preset.getY(), preset.getWidth() - 110.0f, preset.getHeight());
    g.setFont (ArtFonts::serif (18.0f, false, 0.2f));
    ArtDrawing::engravedText (g, "PRESET", preset.withWidth (100.0f), juce::Justification::centredLeft, Colour (0xffe8d09e).withAlpha ((juce::uint8) 0xe6));
    g.setColour (Colour (0x80000000));
    g.fillRoundedRectangle (box.translated (1.0f, 2.0f), 5.0f);
    g.setColour (Colour (0xff120d0a).withAlpha ((juce::uint8) 0xe6));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (Colour (0xffc9a666).withAlpha ((juce::uint8) 0xbf));
    g.drawRoundedRectangle (box.reduced (0.5f), 5.0f, 1.3f);
    g.setColour (Colour (0xffe8d09e).withAlpha ((juce::uint8) 0xcc));

    for (auto right : { false, true })
    {
        // The arrows sit 17 px in from each box edge and point outward.
        const auto cx = right ? box.getRight() - 17.0f : box.getX() + 17.0f;
        const auto cy = box.getCentreY();
        g.fillPath (right ? triangle ({ cx - 4.0f, cy - 7.0f }, { cx - 4.0f, cy + 7.0f }, { cx + 6.0f, cy })
                          : triangle ({ cx + 4.0f, cy - 7.0f }, { cx + 4.0f, cy + 7.0f }, { cx - 6.0f, cy }));
    }

    g.setColour (ArtColours::cream);
    g.setFont (ArtFonts::serif (21.0f, false, 0.05f));
    // The text area is reduced by 34 px on each side so the preset name stays clear of the arrows.
    g.drawFittedText ("Warm Vocal", box.reduced (34.0f, 0.0f).toNearestInt(), juce::Justification::centred, 1, 0.7f);
}

// Needs at least three entries, since the first three are indexed without a check and are laid out
// as panels.
juce::Image makeContactSheet (const std::vector<std::pair<juce::String, juce::Image>>& images)
{
    constexpr int margin = 24;
    constexpr int panelWidth = 620;
    constexpr int cellWidth = 262;
    constexpr int cellHeight = 300;
    constexpr int perRow = 7;
    constexpr int labelHeight = 34;

    // Integer division keeps a 1941:810 aspect: 620 × 810 / 1941 = 258.
    const auto panelHeight = panelWidth * 810 / 1941;
    const auto smallCount = (int) images.size() - 3;
    // Rows are found by ceiling division, so 10 small images need 2 rows.
    const auto rows = (smallCount + perRow - 1) / perRow;
    const auto width = 2 * margin + perRow * cellWidth;
    const auto height = margin + panelHeight + labelHeight + margin + rows * (cellHeight + labelHeight + margin);

    juce::Image sheet (juce::Image::ARGB, width, height, true);
    juce::Graphics g (sheet);
    g.fillAll (Colour (0xff3a3836));
    g.setFont (ArtFonts::serif (15.0f, false, 0.02f));

    const auto place = [&] (const juce::String& name, const juce::Image& picture, Rectangle<int> cell)
    {
        // A checkerboard behind each image shows what is transparent.
        for (int y = cell.getY(); y < cell.getBottom(); y += 12)
            for (int x = cell.getX(); x < cell.getRight(); x += 12)
            {
                // Squares are 12 px and alternate colour by the sum of their column and row. The
                // intersection trims the last squares at the cell edge.
                g.setColour (((x - cell.getX()) / 12 + (y - cell.getY()) / 12) % 2 == 0 ? Colour (0xff8c8a86) : Colour (0xff6e6c68));
                g.fillRect (Rectangle<int> (x, y, 12, 12).getIntersection (cell));
            }

        // Images are centred and only shrunk to fit, never enlarged.
        g.drawImage (picture, cell.toFloat().reduced (4.0f), juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
        g.setColour (Colour (0xffead6ab));
        g.drawText (name + "   " + juce::String (picture.getWidth()) + " x " + juce::String (picture.getHeight()),
                    Rectangle<int> (cell.getX(), cell.getBottom() + 4, cell.getWidth(), labelHeight - 8), juce::Justification::centred, true);
    };

    for (int i = 0; i < 3; ++i)
        place (images[(size_t) i].first, images[(size_t) i].second,
               { margin + i * (panelWidth + (width - 2 * margin - 3 * panelWidth) / 2), margin, panelWidth, panelHeight });

    for (int i = 0; i < smallCount; ++i)
    {
        const auto& [name, picture] = images[(size_t) (i + 3)];
        const auto row = i / perRow;
        const auto column = i % perRow;
        // Each cell is inset 6 px on both sides within its 262 px column.
        place (name, picture, { margin + column * cellWidth + 6, margin + panelHeight + labelHeight + margin + row * (cellHeight + labelHeight + margin),
                                cellWidth - 12, cellHeight });
    }

    return sheet;
}
