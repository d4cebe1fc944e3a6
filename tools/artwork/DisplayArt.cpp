/*
 * Draws the tube and LED meter images. The tube is drawn in a fixed 182 x 480 frame and scaled by
 * a transform on the Graphics; its glass and insides are clipped to the glass outline inside a
 * saved state, after which the outline, bakelite base and chassis plate are drawn unclipped
 * because they reach past the glass. The meter is drawn in fractions of its own width and height:
 * each LED's centre comes from meterLedSpots as fractions of width and height, its label from
 * meterLedLabels, and its colours from ledInks by index.
 */
#include "DisplayArt.h"

#include "ArtStyle.h"

namespace
{
    using juce::Colour;
    using juce::Point;
    using juce::Rectangle;

    /** The tube drawn in a 182 x 480 frame; other sizes are scaled. */
    constexpr float tubeFrameWidth = 182.0f;
    // Every coordinate in the tube's drawing functions is in this frame; the frame's centre line
    // is x = 91.
    constexpr float tubeFrameHeight = 480.0f;

    juce::Path glassOutline()
    {
        juce::Path glass;
        // Only the top corners are rounded, with a radius of half the 122 px width, so the top is
        // a full dome; the square bottom at y = 384 lies behind the base, which starts at y = 366.
        const auto body = Rectangle<float> (30.0f, 8.0f, 122.0f, 376.0f);
        glass.addRoundedRectangle (body.getX(), body.getY(), body.getWidth(), body.getHeight(),
                                   61.0f, 61.0f, true, true, false, false);
        return glass;
    }

    void drawTubeInsides (juce::Graphics& g, bool glowing)
    {
        // Support rods and lead wires.
        g.setColour (Colour (0xff8f8a82));
        // The two rods sit the same distance either side of x = 91. Each lead wire leans 4 px
        // outwards, left of centre to the left and right of it to the right.
        for (auto x : { 48.0f, 134.0f })
            g.drawLine (x, 88.0f, x, 372.0f, 2.2f);

        g.setColour (Colour (0xff7b766e));
        for (auto x : { 62.0f, 78.0f, 104.0f, 120.0f })
            g.drawLine (x, 310.0f, x + (x < 91.0f ? -4.0f : 4.0f), 372.0f, 1.4f);

        // Micas, top and bottom.
        for (auto y : { 94.0f, 304.0f })
        {
            // The micas at y = 94 and 304 bracket the cathode, 104 to 306, and the plates, 112 to
            // 298.
            g.setColour (Colour (0x90dcd3c2));
            g.fillRoundedRectangle (42.0f, y, 98.0f, 8.0f, 2.0f);
            g.setColour (Colour (0x60ffffff));
            g.drawLine (44.0f, y + 1.5f, 138.0f, y + 1.5f, 1.0f);
        }

        // Cathode sleeve seen through the gap between the plate halves.
        const auto cathode = Rectangle<float> (85.0f, 104.0f, 12.0f, 202.0f);

        if (glowing)
        {
            // The heat gradient is orange at both edges and brightest in the middle, so the sleeve
            // looks round.
            juce::ColourGradient heat (Colour (0xffd8560e), cathode.getX(), 0.0f,
                                       Colour (0xffd8560e), cathode.getRight(), 0.0f, false);
            heat.addColour (0.5, Colour (0xffffc878));
            g.setGradientFill (heat);
        }
        else
        {
            g.setGradientFill (juce::ColourGradient (Colour (0xff8d877d), cathode.getX(), 0.0f,
                                                     Colour (0xff4e4a44), cathode.getRight(), 0.0f, false));
        }

        g.fillRect (cathode);

        // The grid's winding across the cathode; lit, the cathode glows between its turns.
        g.setColour (juce::Colours::black.withAlpha (glowing ? 0.45f : 0.55f));
        // Grid turns every 5 px from 4 px below the cathode's top, each 3 px past either side and
        // sloping 1 px: from y = 108 to the last one above y = 304.
        for (auto y = cathode.getY() + 4.0f; y < cathode.getBottom() - 2.0f; y += 5.0f)
            g.drawLine (cathode.getX() - 3.0f, y, cathode.getRight() + 3.0f, y + 1.0f, 1.1f);

        if (glowing)
        {
            // Where the heater loops out under the lower mica it burns brightest.
            const auto loop = Point<float> (cathode.getCentreX(), 318.0f);
            // The loop sits at y = 318, below the lower mica's bottom at y = 312.
            g.setGradientFill (juce::ColourGradient (Colour (0xffffd890), loop, Colour (0x00ff7414), loop.translated (16.0f, 0.0f), true));
            g.fillEllipse (Rectangle<float> (32.0f, 16.0f).withCentre (loop));
        }

        // Plates: two folded grey halves with pressed ribs.
        for (auto plate : { Rectangle<float> (52.0f, 112.0f, 31.0f, 186.0f), Rectangle<float> (99.0f, 112.0f, 31.0f, 186.0f) })
        {
            // The plates span x 52 to 83 and 99 to 130, so the 12 px cathode at 85 to 97 shows
            // through the 16 px gap between them; each plate is shaded from a lighter left to a
            // dark right.
            juce::ColourGradient metal (Colour (0xff6b6660), plate.getX(), 0.0f, Colour (0xff2c2926), plate.getRight(), 0.0f, false);
            metal.addColour (0.35, Colour (0xff8a857d));
            g.setGradientFill (metal);
            g.fillRect (plate);

            g.setColour (juce::Colours::black.withAlpha (0.35f));
            // Ribs every 8 px, 6 px in from the plate's top and bottom.
            for (auto x = plate.getX() + 6.0f; x < plate.getRight() - 2.0f; x += 8.0f)
                g.drawLine (x, plate.getY() + 6.0f, x, plate.getBottom() - 6.0f, 1.4f);

            g.setColour (Colour (0xff24211e));
            g.drawRect (plate, 1.2f);

            if (glowing)
            {
                // The cathode's light on the plates' inner edges.
                const auto inner = plate.getX() < 90.0f ? plate.getRight() : plate.getX();
                // The left plate (x < 90) is lit from its right edge and the right plate from its
                // left edge; the glow fades over 16 px away from the cathode.
                juce::ColourGradient spill (Colour (0x90ff8a2a), inner, 0.0f, Colour (0x00ff8a2a),
                                            inner + (plate.getX() < 90.0f ? -16.0f : 16.0f), 0.0f, false);
                g.setGradientFill (spill);
                g.fillRect (plate);
            }
        }
    }

    void drawTubeSocket (juce::Graphics& g)
    {
        // The tube's own bakelite base, sitting on the chassis plate.
        const auto base = Rectangle<float> (36.0f, 366.0f, 110.0f, 40.0f);
        // The base is drawn outside the clip, over the glass's lower end and down onto the plate
        // at y = 402.
        juce::ColourGradient bakelite (Colour (0xff2a2421), base.getX(), 0.0f, Colour (0xff0a0807), base.getRight(), 0.0f, false);
        bakelite.addColour (0.3, Colour (0xff4a413a));
        g.setGradientFill (bakelite);
        g.fillRoundedRectangle (base, 6.0f);

        // The chassis plate under the tube, where the editor writes the tube's name.
        const auto plate = Rectangle<float> (3.0f, 402.0f, 176.0f, 76.0f);
        // The plate's shadow is offset 2 px down, then the plate, a gold border inset by 1.5 px
        // and a faint highlight line near the top.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (plate.translated (0.0f, 2.0f), 9.0f);
        g.setGradientFill (juce::ColourGradient (Colour (0xff1c1612), 0.0f, plate.getY(), Colour (0xff0d0a08), 0.0f, plate.getBottom(), false));
        g.fillRoundedRectangle (plate, 9.0f);
        g.setColour (Colour (0xff8a6d3a));
        g.drawRoundedRectangle (plate.reduced (1.5f), 8.0f, 2.0f);
        g.setColour (juce::Colours::white.withAlpha (0.08f));
        g.drawLine (plate.getX() + 12.0f, plate.getY() + 4.5f, plate.getRight() - 12.0f, plate.getY() + 4.5f, 1.2f);
    }

    // The four inks of one LED: hot centre, bright glow, and the inner and outer colours of its
    // dark lens.
    struct LedInks
    {
        Colour hot, bright, darkInner, darkOuter;
    };

    /** Green up to -12 dB, amber from -9 to -4 dB, red for the top two. */
    LedInks ledInks (int index)
    {
        // Indices 9 and up are red, 6 to 8 amber, everything below green.
        if (index >= 9)
            return { Colour (0xffffd6c8), Colour (0xffff3a26), Colour (0xff3e100e), Colour (0xff140505) };

        if (index >= 6)
            return { Colour (0xfffff2c8), Colour (0xffffb22e), Colour (0xff3e2a0e), Colour (0xff140d04) };

        return { Colour (0xffeaffdc), Colour (0xff62e070), Colour (0xff12321a), Colour (0xff061008) };
    }
}

namespace DisplayArt
{
    juce::Image tube (int width, int height, bool glowing)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        // At 182 x 480, the size the artwork set asks for, the scale is exactly 1 on both axes.
        g.addTransform (juce::AffineTransform::scale ((float) width / tubeFrameWidth, (float) height / tubeFrameHeight));

        const auto glass = glassOutline();

        {
            // The saved state restores the clip when the block ends, so the glass's outline stroke
            // afterwards is not cut by the clip.
            juce::Graphics::ScopedSaveState inside (g);
            g.reduceClipRegion (glass);

            // Smoky glass, darker where the getter has silvered the dome.
            g.setColour (Colour (0x30d8d0c0));
            g.fillPath (glass);
            // The top 62 px darken from 0xc0 alpha at y = 8 to nothing at y = 70.
            g.setGradientFill (juce::ColourGradient (Colour (0xc0504a44), 0.0f, 8.0f, Colour (0x00504a44), 0.0f, 70.0f, false));
            g.fillRect (30.0f, 8.0f, 122.0f, 62.0f);

            drawTubeInsides (g, glowing);

            if (glowing)
            {
                // The warmth is centred at (91, 205), the cathode's centre, and fades out 95 px
                // from it.
                juce::ColourGradient warmth (Colour (0x70ff8a2a), { 91.0f, 205.0f }, Colour (0x00ff8a2a), { 91.0f + 95.0f, 205.0f }, true);
                warmth.addColour (0.5, Colour (0x30ff8a2a));
                g.setGradientFill (warmth);
                g.fillPath (glass);
            }

            // Reflections: a long one on the left of the bulb, a faint one on the right.
            juce::ColourGradient streak (Colour (0x00ffffff), 36.0f, 0.0f, Colour (0x00ffffff), 58.0f, 0.0f, false);
            // The streak is clear at both ends of its 22 px and brightest 40% of the way across.
            streak.addColour (0.4, Colour (0x70ffffff));
            g.setGradientFill (streak);
            g.fillRect (36.0f, 40.0f, 22.0f, 330.0f);
            g.setColour (Colour (0x22ffffff));
            g.fillRect (138.0f, 60.0f, 6.0f, 300.0f);
        }

        // Stroked after the clip is dropped, so the whole line width shows, inside and outside the
        // outline.
        g.setColour (Colour (0x80ffffff));
        g.strokePath (glass, juce::PathStrokeType (1.6f));

        drawTubeSocket (g);
        return image;
    }

    juce::Image ledMeter (int width, int height, bool lit)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);

        const auto w = (float) width;
        const auto h = (float) height;
        const auto bounds = Rectangle<float> (w, h);

        // Housing.
        g.setGradientFill (juce::ColourGradient (Colour (0xff231e1a), 0.0f, 0.0f, Colour (0xff0f0c0a), 0.0f, h, false));
        g.fillRoundedRectangle (bounds, 0.075f * w);
        g.setColour (Colour (0xff8a6d3a));
        g.drawRoundedRectangle (bounds.reduced (2.0f), 0.07f * w, 3.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRoundedRectangle (bounds.reduced (0.05f * w), 0.05f * w);

        // The sizes follow the width: at 220 px the label font is 33 px, the lens radius 12.32 px
        // and the bezel radius 17.16 px.
        const auto labelFont = ArtFonts::serif (0.15f * w, false, 0.0f);
        const auto lens = 0.056f * w;
        const auto bezel = 0.078f * w;

        for (int i = 0; i < (int) meterLedSpots.size(); ++i)
        {
            // The spots are fractions of the image, multiplied out to pixels here.
            const auto c = Point<float> (meterLedSpots[(size_t) i].x * w, meterLedSpots[(size_t) i].y * h);
            const auto inks = ledInks (i);

            // The level beside it.
            g.setFont (labelFont);
            const auto minus = juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
            // Index 10 gets no sign; every other label gets the sign string before it.
            const auto label = (i == 10 ? juce::String() : minus) + meterLedLabels[(size_t) i];
            // The label starts 0.06 w right of the bezel's edge, in a box 0.2 w tall centred on
            // the LED's y.
            ArtDrawing::engravedText (g, label, { c.x + bezel + 0.06f * w, c.y - 0.1f * w, 0.52f * w, 0.2f * w },
                                      juce::Justification::centredLeft, ArtColours::cream);

            // A chrome disc with a black disc 0.012 w smaller on top leaves a thin chrome ring.
            const auto bezelArea = Rectangle<float> (2.0f * bezel, 2.0f * bezel).withCentre (c);
            juce::ColourGradient chrome (Colour (0xffb7b0a2), bezelArea.getTopLeft(), Colour (0xff2b2824), bezelArea.getBottomRight(), false);
            g.setGradientFill (chrome);
            g.fillEllipse (bezelArea);
            g.setColour (Colour (0xff050403));
            g.fillEllipse (bezelArea.reduced (0.012f * w));

            const auto lensArea = Rectangle<float> (2.0f * lens, 2.0f * lens).withCentre (c);

            // The dark lens is drawn in both states; lit, the light layers go over it.
            g.setGradientFill (juce::ColourGradient (inks.darkInner, c, inks.darkOuter, c.translated (lens, 0.0f), true));
            g.fillEllipse (lensArea);

            if (lit)
            {
                // The editor lights an LED through a circle that reaches just past the centre of
                // the next LED up. So the light stays in the upper part of each lens: what that
                // circle uncovers of the next, still dark, LED is its unlit lower part.
                const auto fadeTop = c.y;
                // The light is full at the lens top, 0.85 alpha at the centre and gone 0.2 of the
                // lens below it. The lens top is c.y - lens, so the middle stop sits at lens /
                // (1.2 lens), about 0.833.
                const auto fadeBottom = c.y + 0.2f * lens;
                juce::ColourGradient light (inks.bright, 0.0f, lensArea.getY(), inks.bright.withAlpha (0.0f), 0.0f, fadeBottom, false);
                light.addColour ((fadeTop - lensArea.getY()) / (fadeBottom - lensArea.getY()), inks.bright.withAlpha (0.85f));
                g.setGradientFill (light);
                g.fillEllipse (lensArea);

                // The hot core sits 0.32 of the lens above centre and fades out at 0.55 of the
                // lens.
                const auto core = c.translated (0.0f, -0.32f * lens);
                g.setGradientFill (juce::ColourGradient (inks.hot, core, inks.hot.withAlpha (0.0f), core.translated (0.55f * lens, 0.0f), true));
                g.fillEllipse (lensArea);

                // The halo's ellipse is 3.6 bezels wide, so its edge falls where the gradient, 1.8
                // bezels long, reaches zero.
                juce::ColourGradient halo (inks.bright.withAlpha (0.35f), core, inks.bright.withAlpha (0.0f), core.translated (1.8f * bezel, 0.0f), true);
                g.setGradientFill (halo);
                g.fillEllipse (Rectangle<float> (3.6f * bezel, 3.6f * bezel).withCentre (core));
            }

            // Glint in both states, brighter when lit, fading from its centre to its top-left
            // corner.
            const auto glint = Rectangle<float> (0.9f * lens, 0.55f * lens).withCentre (c.translated (-0.3f * lens, -0.5f * lens));
            g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.7f : 0.35f), glint.getCentre(),
                                                     juce::Colours::white.withAlpha (0.0f), glint.getTopLeft(), true));
            g.fillEllipse (glint);
        }

        // The caption is drawn after the loop, so nothing in the column covers it.
        g.setFont (ArtFonts::serif (0.12f * w, false, 0.1f));
        ArtDrawing::engravedText (g, "dB", { 0.52f * w, 0.02f * h, 0.4f * w, 0.05f * h }, juce::Justification::centredLeft,
                                 ArtColours::caption);
        return image;
    }
}
