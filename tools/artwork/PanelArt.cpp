/*
 * Paints one skin's panel background at the layout's design size and can widen it. render runs a
 * fixed sequence of drawing steps on one Graphics, and each step paints over the ones before:
 * wells come before their frames and sockets before captions, so reordering the steps changes what
 * shows. Most positions come from PanelLayout; the section frames and the bottom rail are held
 * here. The skin palettes are function-local statics, so the references that PanelArt and its
 * callers keep stay valid for the whole run.
 */
#include "PanelArt.h"

#include "ArtStyle.h"
#include "PanelLayout.h"

namespace
{
    using juce::Colour;
    using juce::Point;
    using juce::Rectangle;

    // These are the section frames in design units (x, y, width, height). Titles and LED switches
    // straddle their top edges; for example, echo's LED spans y 473 to 503 around the frame's top
    // at 488.
    const Rectangle<float> compressorFrame { 95.0f, 172.0f, 1452.0f, 288.0f };
    const Rectangle<float> outputFrame { 1562.0f, 172.0f, 284.0f, 288.0f };
    const Rectangle<float> echoFrame { 95.0f, 488.0f, 792.0f, 220.0f };
    const Rectangle<float> plateFrame { 948.0f, 488.0f, 898.0f, 220.0f };
    const Rectangle<float> bottomRail { 60.0f, 715.0f, 1821.0f, 48.0f };

    constexpr float frameCorner = 7.0f;
    constexpr float titleHeight = 30.0f;

    juce::Font titleFont()   { return ArtFonts::serif (25.0f, false, 0.14f); }
    juce::Font captionFont() { return ArtFonts::serif (20.0f, false, 0.08f); }

    /** A darker well inside a frame, lit from above. */
    void fillInset (juce::Graphics& g, Rectangle<float> area, float corner, float depth)
    {
        // The well is 40% darker at the top than at the bottom: a depth of 0.12 gives alpha 0.168
        // at the top edge, falling to 0.12 at the bottom. Both ends of the gradient share x, so it
        // runs straight down.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (depth * 1.4f), 0.0f, area.getY(),
                                                 juce::Colours::black.withAlpha (depth), 0.0f, area.getBottom(), false));
        g.fillRoundedRectangle (area, corner);
    }

    /** A section frame whose top edge is open between two x positions, for its title. */
    void frameWithGap (juce::Graphics& g, Rectangle<float> frame, float gapLeft, float gapRight)
    {
        juce::Graphics::ScopedSaveState state (g);
        // The cut-out is titleHeight tall and centred on the frame's top edge, from y - 15 to y +
        // 15. It is rounded to whole units because the clip takes an integer rectangle. The saved
        // state restores the clip afterwards, so only this frame loses the gap.
        g.excludeClipRegion (Rectangle<float> (gapLeft, frame.getY() - 0.5f * titleHeight, gapRight - gapLeft, titleHeight).toNearestInt());
        ArtDrawing::goldFrame (g, frame, frameCorner);
    }

    /** A dark seat an LED's bezel sits in. */
    void ledSeat (juce::Graphics& g, Rectangle<int> led)
    {
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // The seat is grown 3 units past the LED on every side and lowered by 1, so the dark ring
        // shows mostly below the bezel.
        g.fillEllipse (led.toFloat().expanded (3.0f).translated (0.0f, 1.0f));
    }

    /** A frame with its title centred on a gap in its top edge. */
    void titledFrame (juce::Graphics& g, Rectangle<float> frame, const juce::String& title, float centreX)
    {
        const auto font = titleFont();
        // This is half the gap's width: half the title's rounded-up width, plus 22. A title 200
        // wide gives 122, so the gap runs from centreX - 122 to centreX + 122 and the text box
        // sits 10 in from each end, 224 wide.
        const auto half = 0.5f * std::ceil (ArtDrawing::textWidth (font, title)) + 22.0f;
        frameWithGap (g, frame, centreX - half, centreX + half);

        g.setFont (font);
        ArtDrawing::engravedText (g, title, { centreX - half + 10.0f, frame.getY() - 0.5f * titleHeight, 2.0f * half - 20.0f, titleHeight },
                                  juce::Justification::centred, ArtColours::caption);
    }

    /** A frame titled at the left of its top edge, the title followed by its on/off LED. */
    void frameWithSwitch (juce::Graphics& g, Rectangle<float> frame, const juce::String& title, Rectangle<int> led)
    {
        const auto font = titleFont();
        const auto width = std::ceil (ArtDrawing::textWidth (font, title));
        // The title ends 10 units left of the LED, and the gap runs from 12 left of the title to
        // 10 right of the LED. With ECHO's LED at x 269 and a title 70 wide, the text starts at
        // 189 and the gap spans 177 to 309.
        const auto textLeft = (float) led.getX() - 10.0f - width;
        frameWithGap (g, frame, textLeft - 12.0f, (float) led.getRight() + 10.0f);

        g.setFont (font);
        ArtDrawing::engravedText (g, title, { textLeft, frame.getY() - 0.5f * titleHeight, width + 2.0f, titleHeight },
                                  juce::Justification::centredLeft, ArtColours::caption);
        ledSeat (g, led);
    }
}

const SkinPalette& blackSkin()
{
    // The fields are, in order: name, top and bottom face colours, socket tint and sheen strength.
    // The static is built once, and every caller shares it by reference.
    static const SkinPalette palette { "black", Colour (0xff2a2724), Colour (0xff161412), Colour (0xff45403a), 0.07f };
    return palette;
}

const SkinPalette& redSkin()
{
    static const SkinPalette palette { "red", Colour (0xff8a1c22), Colour (0xff5a0f14), Colour (0xff4e0e12), 0.08f };
    return palette;
}

const SkinPalette& greenSkin()
{
    static const SkinPalette palette { "green", Colour (0xff4c5a3a), Colour (0xff2f3924), Colour (0xff28311f), 0.07f };
    return palette;
}

PanelArt::PanelArt (const SkinPalette& paletteToUse)
    : palette (paletteToUse)
{
}

juce::Image PanelArt::render (int width) const
{
    // The image starts cleared to transparent and is always drawn at the fixed design size,
    // whatever width is asked for.
    juce::Image design (juce::Image::ARGB, PanelLayout::designWidth, PanelLayout::designHeight, true);

    {
        // The Graphics lives in its own block so that it is gone before the image is returned or
        // copied from.
        juce::Graphics g (design);
        drawFace (g);
        drawHeader (g);
        drawSections (g);
        drawTubeRecess (g);
        drawVuMeterHousing (g);
        drawLedMeterRecess (g);
        drawKnobSockets (g);
        drawCaptions (g);
        drawBottomRail (g);
    }

    if (width == design.getWidth())
        return design;

    juce::Image wide (juce::Image::ARGB, width, design.getHeight(), true);
    juce::Graphics g (wide);
    g.drawImageAt (design, 0, 0);

    // Each extra column copies the design's last column, one pixel wide and full height. A width
    // below the design width runs no iterations, and the drawImageAt above then crops the design
    // on the right.
    for (int x = design.getWidth(); x < width; ++x)
        g.drawImage (design, x, 0, 1, design.getHeight(), design.getWidth() - 1, 0, 1, design.getHeight());

    return wide;
}

void PanelArt::drawFace (juce::Graphics& g) const
{
    const auto w = (float) PanelLayout::designWidth;
    const auto h = (float) PanelLayout::designHeight;

    g.setGradientFill (juce::ColourGradient (palette.top, 0.0f, 0.0f, palette.bottom, 0.0f, h, false));
    g.fillAll();

    // Light from above the middle, falling off towards the corners.
    {
        juce::Graphics::ScopedSaveState state (g);
        // This scales y by h / w * 1.3, about 0.54 for 1941 x 810, so the radial gradients below
        // become ellipses wider than they are tall. The w-by-w square then covers about 1053 units
        // of height, which is more than the face.
        g.addTransform (juce::AffineTransform::scale (1.0f, h / w * 1.3f));
        // The sheen is centred at the top middle and fades to clear 0.75 w out: about 1456 units
        // sideways and about 790 downward after the scale.
        juce::ColourGradient sheen (juce::Colours::white.withAlpha (palette.sheen), { 0.5f * w, 0.0f },
                                    juce::Colours::white.withAlpha (0.0f), { 0.5f * w + 0.75f * w, 0.0f }, true);
        g.setGradientFill (sheen);
        g.fillRect (0.0f, 0.0f, w, w);

        // The vignette is centred 0.35 w down in unscaled space, about 368 units down the face.
        // The stop at 0.6 keeps the inner 60% of the radius clear, so only the outer part darkens,
        // up to 0.4 alpha.
        juce::ColourGradient vignette (juce::Colours::black.withAlpha (0.0f), { 0.5f * w, 0.35f * w },
                                       juce::Colours::black.withAlpha (0.4f), { 0.5f * w + 0.62f * w, 0.35f * w }, true);
        vignette.addColour (0.6, juce::Colours::black.withAlpha (0.0f));
        g.setGradientFill (vignette);
        g.fillRect (0.0f, 0.0f, w, w);
    }

    // Rolled edge of the faceplate.
    const auto edge = Rectangle<float> (w, h);
    // A dark 3-unit border comes first. Light lines on the top and left and darker ones on the
    // bottom and right then light the rolled edge from the upper left.
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRect (edge, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawLine (4.0f, 4.5f, w - 4.0f, 4.5f, 1.5f);
    g.drawLine (4.5f, 4.0f, 4.5f, h - 4.0f, 1.0f);
    g.setColour (juce::Colours::black.withAlpha (0.35f));
    g.drawLine (4.0f, h - 5.0f, w - 4.0f, h - 5.0f, 2.0f);
    g.drawLine (w - 5.0f, 4.0f, w - 5.0f, h - 4.0f, 1.5f);

    // The screws sit 32 units in from each corner. The last argument grows with position: 0.446 at
    // the top-left, 1.192 at the bottom-left, 4.2 at the top-right and 4.946 at the bottom-right.
    for (auto corner : { Point<float> (32.0f, 32.0f), Point<float> (w - 32.0f, 32.0f),
                         Point<float> (32.0f, h - 32.0f), Point<float> (w - 32.0f, h - 32.0f) })
        ArtDrawing::screw (g, corner, 10.0f, 0.35f + 0.002f * corner.x + 0.001f * corner.y);
}

void PanelArt::drawHeader (juce::Graphics& g) const
{
    // Product name: gold lettering stamped into the face.
    const auto nameFont = ArtFonts::serif (64.0f, true, 0.22f);
    const auto nameArea = Rectangle<float> (96.0f, 34.0f, 700.0f, 72.0f);
    // The name is turned into a path so that it can be filled with a gradient, offset for its
    // shadow and outlined.
    const auto name = ArtDrawing::textPath (nameFont, "SELVANE", nameArea, juce::Justification::centredLeft);

    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillPath (name, juce::AffineTransform::translation (1.5f, 3.0f));
    const auto bounds = name.getBounds();
    // The gold runs pale to dark over the lettering's own bounds, not over nameArea, with a
    // lighter stop at 45%.
    juce::ColourGradient gold (ArtColours::paleGold, 0.0f, bounds.getY(), ArtColours::darkGold, 0.0f, bounds.getBottom(), false);
    gold.addColour (0.45, Colour (0xffe1bd72));
    g.setGradientFill (gold);
    g.fillPath (name);
    g.setColour (Colour (0x803a2810));
    g.strokePath (name, juce::PathStrokeType (0.8f));

    // The subtitle and the rule both take their extent from where the lettering actually ends, so
    // a different font moves them with it.
    const auto nameRight = bounds.getRight();
    g.setFont (ArtFonts::serif (17.0f, false, 0.42f));
    ArtDrawing::engravedText (g, "VOCAL CHANNEL STRIP", { 100.0f, 112.0f, nameRight - 100.0f, 22.0f },
                              juce::Justification::centredLeft, ArtColours::caption.withAlpha (0.9f));

    // A gold rule trails off from the name towards the de-esser.
    const auto ruleY = 72.0f;
    // The rule starts 24 units past the name and fades to clear at x 1010, short of the de-esser
    // strip at 1040. Its shadow strip has the same length and sits 1.5 lower.
    juce::ColourGradient rule (ArtColours::gold.withAlpha (0.8f), nameRight + 24.0f, 0.0f,
                               ArtColours::gold.withAlpha (0.0f), 1010.0f, 0.0f, false);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRect (nameRight + 24.0f, ruleY + 1.5f, 1010.0f - nameRight - 24.0f, 2.0f);
    g.setGradientFill (rule);
    g.fillRect (nameRight + 24.0f, ruleY, 1010.0f - nameRight - 24.0f, 2.0f);

    // De-esser well (the editor draws its outline and title) and the status window.
    fillInset (g, PanelLayout::deEsserStrip.toFloat(), frameCorner, 0.16f);

    const auto status = Rectangle<float> (1586.0f, 94.0f, 244.0f, 44.0f);
    fillInset (g, status, 6.0f, 0.35f);
    // A dark line just inside the top and a faint light one below the bottom make the window look
    // sunk into the face.
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawLine (status.getX() + 5.0f, status.getY() + 1.0f, status.getRight() - 5.0f, status.getY() + 1.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.1f));
    g.drawLine (status.getX() + 5.0f, status.getBottom() + 0.5f, status.getRight() - 5.0f, status.getBottom() + 0.5f, 1.0f);
}

void PanelArt::drawSections (juce::Graphics& g) const
{
    // The wells go in before the frames, so the gold edges stay on top.
    for (auto frame : { compressorFrame, outputFrame, echoFrame, plateFrame })
        fillInset (g, frame, frameCorner, 0.12f);

    // The compressor's title sits over its knob row; the output's over its own middle.
    titledFrame (g, compressorFrame, "TUBE COMPRESSOR", 1150.0f);
    titledFrame (g, outputFrame, "OUTPUT", outputFrame.getCentreX());

    // The title and its gap are placed from the LED's position, so moving a switch in PanelLayout
    // moves them with it.
    frameWithSwitch (g, echoFrame, "ECHO", PanelLayout::ledSwitches[2]);
    frameWithSwitch (g, plateFrame, "PLATE", PanelLayout::ledSwitches[3]);

    // The de-esser's and the compressor's switches sit on the face itself.
    ledSeat (g, PanelLayout::ledSwitches[0]);
    ledSeat (g, PanelLayout::ledSwitches[1]);
}

void PanelArt::drawKnobSockets (juce::Graphics& g) const
{
    const auto darker = palette.tint.darker (0.6f);
    const auto lighter = palette.tint.brighter (0.15f);

    for (const auto& knob : PanelLayout::smallKnobs)
    {
        const auto c = Point<float> ((float) knob.cx, (float) knob.cy);
        // Each 80-unit knob gets a socket 98 units across. Its scale dots sit 58 from the centre,
        // 9 beyond the socket's edge.
        const auto radius = 49.0f;
        const auto socket = Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (c);

        // Scale: eleven dots along the knob's travel, the ends and middle larger.
        for (int i = 0; i <= 10; ++i)
        {
            // The dots step by a tenth of the 300-degree travel from 7π/6 to 17π/6, so they fall
            // every 30 degrees; i = 5 lands at 2π, straight up.
            const auto a = PanelLayout::knobStartAngle + (float) i / 10.0f * (PanelLayout::knobEndAngle - PanelLayout::knobStartAngle);
            const auto major = i == 0 || i == 5 || i == 10;
            const auto dot = ArtDrawing::polar (c, 58.0f, a);
            const auto r = major ? 2.6f : 1.7f;
            g.setColour (juce::Colours::black.withAlpha (0.5f));
            g.fillEllipse (Rectangle<float> (2.0f * r, 2.0f * r).withCentre (dot.translated (0.6f, 1.2f)));
            g.setColour (ArtColours::tickGold);
            g.fillEllipse (Rectangle<float> (2.0f * r, 2.0f * r).withCentre (dot));
        }

        // The same recess the editor paints behind the output knob, in this skin's tint.
        g.setGradientFill (juce::ColourGradient (darker, c.x, socket.getY(), lighter, c.x, socket.getBottom(), false));
        g.fillEllipse (socket);
        g.setColour (palette.tint);
        // The tint sample point (825, 307) is THRESHOLD's centre and falls inside this 60-unit
        // disc, so the editor reads exactly palette.tint there. Drawing anything else over the
        // disc changes the colour it picks up.
        g.fillEllipse (Rectangle<float> (60.0f, 60.0f).withCentre (c));
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // A shadow ring sits 2 units lower, inside the rim, and the gold rim is drawn last, on top
        // of it.
        g.drawEllipse (socket.reduced (2.0f).translated (0.0f, 2.0f), 3.0f);
        g.setColour (ArtColours::gold.withAlpha (0.85f));
        g.drawEllipse (socket, 1.6f);
    }
}

void PanelArt::drawCaptions (juce::Graphics& g) const
{
    g.setFont (captionFont());

    // Each caption box is 150 wide, centred on its knob, and runs from 88 to 62 units above the
    // knob's centre, clear of the 49-unit socket.
    for (const auto& knob : PanelLayout::smallKnobs)
        ArtDrawing::engravedText (g, knob.caption, { (float) knob.cx - 75.0f, (float) knob.cy - 88.0f, 150.0f, 26.0f },
                                  juce::Justification::centred, ArtColours::caption);

    const auto toggle = PanelLayout::pingPongToggle.toFloat();
    // This uses 613, the echo row's knob height, so PING-PONG lines up with the echo captions
    // whatever the toggle's own y.
    ArtDrawing::engravedText (g, "PING-PONG", { toggle.getCentreX() - 75.0f, 613.0f - 88.0f, 150.0f, 26.0f },
                              juce::Justification::centred, ArtColours::caption);

    // The compressor's switch, under its first knob, and the de-esser's, in its strip.
    const auto compLed = PanelLayout::ledSwitches[1].toFloat();
    g.setFont (ArtFonts::serif (17.0f, false, 0.2f));
    // The compressor's ON sits 9 units right of its LED and is centred on it vertically.
    ArtDrawing::engravedText (g, "ON", { compLed.getRight() + 9.0f, compLed.getY(), 60.0f, compLed.getHeight() },
                              juce::Justification::centredLeft, ArtColours::caption);

    const auto deEsserLed = PanelLayout::ledSwitches[0].toFloat();
    g.setFont (ArtFonts::serif (13.0f, false, 0.2f));
    // The de-esser's ON goes 2 units below its LED, in a smaller font.
    ArtDrawing::engravedText (g, "ON", { deEsserLed.getCentreX() - 20.0f, deEsserLed.getBottom() + 2.0f, 40.0f, 15.0f },
                              juce::Justification::centred, ArtColours::caption);

    const auto meter = PanelLayout::ledMeter.toFloat();
    // PEAK spans y 190 to 212, just above the meter's top at 216.
    ArtDrawing::engravedText (g, "PEAK", { meter.getCentreX() - 50.0f, 190.0f, 100.0f, 22.0f },
                              juce::Justification::centred, ArtColours::caption);
}

void PanelArt::drawVuMeterHousing (juce::Graphics& g) const
{
    const auto face = PanelLayout::vuFace;
    // The housing is 14 units wider than the face on every side and reaches 36 below it, down to y
    // 454. This puts the needle's pivot at y 443.9 inside the housing rather than on the paper.
    const auto housing = face.expanded (14.0f).withBottom (face.getBottom() + 36.0f);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (housing.translated (2.0f, 4.0f).expanded (2.0f), 14.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff221d19), 0.0f, housing.getY(), Colour (0xff0c0a08), 0.0f, housing.getBottom(), false));
    g.fillRoundedRectangle (housing, 12.0f);
    g.setColour (ArtColours::gold);
    g.drawRoundedRectangle (housing.reduced (1.0f), 11.0f, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawRoundedRectangle (housing.reduced (4.0f), 9.0f, 1.0f);

    // Backlit paper: brightest a little below the scale's middle.
    const auto glowCentre = Point<float> (face.getCentreX(), face.getY() + 0.62f * face.getHeight());
    // The glow is centred at y 340.5 on the 204-high face, which starts at 214. It darkens to the
    // rim colour 0.62 of the face width out, about 226 units, with a middle stop at 55%.
    juce::ColourGradient paper (Colour (0xfffbeecb), glowCentre, Colour (0xffd6b87c), glowCentre.translated (0.62f * face.getWidth(), 0.0f), true);
    paper.addColour (0.55, Colour (0xfff0dcaa));
    g.setGradientFill (paper);
    g.fillRect (face);

    // The face's edge in shadow under the housing's lip.
    g.setGradientFill (juce::ColourGradient (juce::Colours::black.withAlpha (0.35f), 0.0f, face.getY(),
                                             juce::Colours::black.withAlpha (0.0f), 0.0f, face.getY() + 14.0f, false));
    g.fillRect (face.withHeight (14.0f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawRect (face.expanded (1.0f), 1.5f);

    // A thin gold lip along the face's lower edge, where the needle disappears.
    g.setColour (ArtColours::gold.withAlpha (0.6f));
    g.drawLine (face.getX(), face.getBottom() + 2.0f, face.getRight(), face.getBottom() + 2.0f, 1.2f);
}

void PanelArt::drawTubeRecess (juce::Graphics& g) const
{
    const auto tube = PanelLayout::tubeArea.toFloat();
    // The recess is 10 units wider on each side and 9 taller at top and bottom: tubeArea at 148,
    // 205, 87 x 235 gives a recess at 138, 196, 107 x 253.
    const auto recess = tube.expanded (10.0f, 9.0f);

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.fillRoundedRectangle (recess.translated (1.5f, 3.0f).expanded (2.0f), 14.0f);
    g.setGradientFill (juce::ColourGradient (Colour (0xff070605), 0.0f, recess.getY(), Colour (0xff1d1713), 0.0f, recess.getBottom(), false));
    g.fillRoundedRectangle (recess, 12.0f);

    // A warm back wall, as if a tube had been glowing there for years.
    juce::ColourGradient wall (Colour (0x30ff8a2a), { tube.getCentreX(), tube.getY() + 0.42f * tube.getHeight() },
                               Colour (0x00ff8a2a), { tube.getCentreX() + 70.0f, tube.getY() + 0.42f * tube.getHeight() }, true);
    // The glow is centred 42% down the tube and fades to clear 70 units out. It is filled in the
    // recess's own rounded shape, over the dark fill.
    g.setGradientFill (wall);
    g.fillRoundedRectangle (recess, 12.0f);

    g.setColour (ArtColours::gold);
    g.drawRoundedRectangle (recess.reduced (1.0f), 11.0f, 2.0f);
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.drawRoundedRectangle (recess.reduced (3.0f), 9.0f, 2.0f);
}

void PanelArt::drawLedMeterRecess (juce::Graphics& g) const
{
    // The shadow, 1 unit right and 2 down, and the body are both translucent black, so where they
    // overlap their darkening adds up.
    const auto meter = PanelLayout::ledMeter.toFloat().expanded (4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.fillRoundedRectangle (meter.translated (1.0f, 2.0f), 9.0f);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.fillRoundedRectangle (meter, 9.0f);
}

void PanelArt::drawBottomRail (juce::Graphics& g) const
{
    fillInset (g, bottomRail, 8.0f, 0.2f);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // A dark line runs along the top and a faint light one along the bottom, both 8 units in from
    // the ends, as on the status window.
    g.drawLine (bottomRail.getX() + 8.0f, bottomRail.getY() + 0.5f, bottomRail.getRight() - 8.0f, bottomRail.getY() + 0.5f, 1.5f);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.drawLine (bottomRail.getX() + 8.0f, bottomRail.getBottom() + 0.5f, bottomRail.getRight() - 8.0f, bottomRail.getBottom() + 0.5f, 1.0f);

    // A recess for the maker's plate.
    const auto plate = PanelLayout::brandPlate.expanded (7.0f, 5.0f);
    // The plate recess is 7 units wider and 5 taller than the brand plate on each side, with a
    // faint gold rim.
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.fillRoundedRectangle (plate, 8.0f);
    g.setColour (ArtColours::gold.withAlpha (0.35f));
    g.drawRoundedRectangle (plate, 8.0f, 1.0f);
}
