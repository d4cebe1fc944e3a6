/*
 * Draws the control faces into transparent ARGB images, back to front: shadows and dark bases
 * first, metal and glass next, highlights last, so each layer covers the one below. The square
 * faces are drawn on a SquareCanvas and size every part as a fraction of the side s, so any size
 * gives the same face scaled; the needle instead uses fixed pixel widths. Angles go through
 * ArtDrawing::polar, clockwise from straight up, which is why a pointer at angle 0 points to 12
 * o'clock.
 */
#include "ControlArt.h"

#include "ArtStyle.h"

namespace
{
    using juce::Colour;
    using juce::Point;
    using juce::Rectangle;

    constexpr float pi = juce::MathConstants<float>::pi;

    /** A transparent square image with a context to draw one control face on. */
    struct SquareCanvas
    {
        // Members are built in declaration order: the image is cleared to transparent before the
        // Graphics is bound to it, and s is set before c is computed from it.
        explicit SquareCanvas (int size)
            : image (juce::Image::ARGB, size, size, true), g (image), s ((float) size), c (0.5f * s, 0.5f * s)
        {
        }

        juce::Image image;
        juce::Graphics g;
        const float s;        // side
        const Point<float> c; // centre
    };

    // The bounding square of a circle, as fillEllipse and drawEllipse take it.
    Rectangle<float> circle (Point<float> centre, float radius)
    {
        return Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    }

    void fillCircle (juce::Graphics& g, Point<float> centre, float radius, const juce::ColourGradient& fill)
    {
        g.setGradientFill (fill);
        g.fillEllipse (circle (centre, radius));
    }

    void ring (juce::Graphics& g, Point<float> centre, float radius, float thickness, Colour colour)
    {
        g.setColour (colour);
        g.drawEllipse (circle (centre, radius), thickness);
    }

    /** Fine concentric rings of a spun metal cap; symmetric, so turning the knob keeps its light. */
    void spunFinish (juce::Graphics& g, Point<float> centre, float radius, float pitch)
    {
        int index = 0;

        // Rings step outwards by pitch until they reach the radius, each stroked half a pitch wide
        // so gaps show between them. Example: radius 10, pitch 3 draws rings at 3, 6 and 9 with
        // index 0, 1, 2: one light, then two dark.
        for (float r = pitch; r < radius; r += pitch, ++index)
        {
            const auto shade = (index % 3 == 0) ? juce::Colours::white.withAlpha (0.07f)
                                                : juce::Colours::black.withAlpha (0.05f);
            ring (g, centre, r, pitch * 0.5f, shade);
        }
    }
}

namespace ControlArt
{
    juce::Image knob (int size, bool large)
    {
        SquareCanvas canvas (size);
        auto& g = canvas.g;
        const auto s = canvas.s;
        const auto c = canvas.c;
        // The skirt's radius leaves 2.5% of the side free at each edge for the outer rings; a 256
        // px knob gets 121.6 px.
        const auto outer = 0.475f * s;

        // Skirt: black with a fluted edge.
        fillCircle (g, c, outer, ArtDrawing::radial (c, outer, Colour (0xff3a3531), Colour (0xff0b0a09)));

        // The flute count is only how many lines go round; with 36, flutes sit 10 degrees apart.
        const int flutes = large ? 48 : 36;

        // Each flute is a dark line from 86% of the radius to the edge, with a fainter light line
        // half a step further round, so dark and light alternate; at 36 flutes the light line sits
        // 5 degrees past the dark one.
        for (int i = 0; i < flutes; ++i)
        {
            const auto a = 2.0f * pi * (float) i / (float) flutes;
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.drawLine ({ ArtDrawing::polar (c, 0.86f * outer, a), ArtDrawing::polar (c, outer, a) }, 0.022f * s);
            const auto lit = a + 0.5f * 2.0f * pi / (float) flutes;
            g.setColour (juce::Colours::white.withAlpha (0.09f));
            g.drawLine ({ ArtDrawing::polar (c, 0.87f * outer, lit), ArtDrawing::polar (c, 0.99f * outer, lit) }, 0.012f * s);
        }

        ring (g, c, outer - 0.004f * s, 0.008f * s, juce::Colours::black.withAlpha (0.7f));

        // Body: a shallow dome stepping up from the skirt.
        const auto body = 0.80f * outer;
        // A dark ring just outside the body, then the body, then a faint light ring just inside
        // its edge, so the body reads as raised above the skirt.
        ring (g, c, body + 0.01f * s, 0.02f * s, juce::Colours::black.withAlpha (0.55f));
        fillCircle (g, c, body, ArtDrawing::radial (c, body, Colour (0xff2e2a27), Colour (0xff161412)));
        ring (g, c, body - 0.006f * s, 0.01f * s, juce::Colours::white.withAlpha (0.12f));

        // Cap: spun brass, set into the body.
        const auto cap = (large ? 0.56f : 0.50f) * outer;
        // The cap is 0.56 of the skirt's radius on large knobs and 0.50 on small: 85.12 px at size
        // 320, 60.8 px at 256. A dark ring just outside it seats it in the body.
        ring (g, c, cap + 0.012f * s, 0.024f * s, juce::Colours::black.withAlpha (0.6f));
        juce::ColourGradient brass = ArtDrawing::radial (c, cap, Colour (0xfff3e2b4), Colour (0xff9c7a3e));
        brass.addColour (0.7, Colour (0xffc9a661));
        fillCircle (g, c, cap, brass);
        spunFinish (g, c, cap, 0.012f * s);
        ring (g, c, cap - 0.006f * s, 0.008f * s, juce::Colours::white.withAlpha (0.35f));

        // Pointer: a cream line across the body, a dark groove across the cap.
        const auto pointerWidth = (large ? 0.032f : 0.036f) * s;
        const auto from = ArtDrawing::polar (c, cap + 0.03f * s, 0.0f);
        const auto to = ArtDrawing::polar (c, 0.95f * outer, 0.0f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.drawLine ({ from, to }, pointerWidth + 0.016f * s);
        g.setColour (Colour (0xfff6ead0));
        g.drawLine ({ from, to }, pointerWidth);

        g.setColour (juce::Colours::black.withAlpha (0.45f));
        // The groove on the cap covers 25% to 90% of the cap's radius at 45% of the pointer's
        // width.
        g.drawLine ({ ArtDrawing::polar (c, 0.25f * cap, 0.0f), ArtDrawing::polar (c, 0.9f * cap, 0.0f) }, 0.45f * pointerWidth);

        return canvas.image;
    }

    juce::Image toggle (int size, bool leverUp)
    {
        SquareCanvas canvas (size);
        auto& g = canvas.g;
        const auto s = canvas.s;
        const auto c = canvas.c;

        // Mounting washer.
        const auto washer = 0.30f * s;
        // The washer's chrome runs diagonally, light top-left to dark bottom-right, with a mid
        // grey halfway.
        juce::ColourGradient chrome (Colour (0xfff2efe8), c.translated (-washer, -washer),
                                     Colour (0xff4f4b45), c.translated (washer, washer), false);
        chrome.addColour (0.5, Colour (0xffaaa59b));
        g.setGradientFill (chrome);
        g.fillEllipse (circle (c, washer));
        ring (g, c, washer - 0.004f * s, 0.008f * s, juce::Colours::black.withAlpha (0.55f));
        ring (g, c, 0.84f * washer, 0.006f * s, juce::Colours::black.withAlpha (0.25f));

        // Hex nut: each flat lit by its own angle to a light at the top left.
        const auto nut = 0.19f * s;

        for (int i = 0; i < 6; ++i)
        {
            // Each flat is the triangle from the centre to two corners 60 degrees apart, the first
            // corners at 30 and 90 degrees, which leaves a flat edge on top.
            const auto a0 = pi / 6.0f + (float) i * pi / 3.0f;
            const auto a1 = a0 + pi / 3.0f;
            juce::Path flat;
            flat.startNewSubPath (c);
            flat.lineTo (ArtDrawing::polar (c, nut, a0));
            flat.lineTo (ArtDrawing::polar (c, nut, a1));
            flat.closeSubPath();

            // The top left lies at -45 degrees, so cos (mid + 45 degrees) is 1 there. The flat
            // centred at 300 degrees gets cos 345 = 0.966 and level 0.936, the brightest; the one
            // at 120 degrees gets -0.966 and 0.164, the darkest.
            const auto facing = std::cos (0.5f * (a0 + a1) + pi / 4.0f); // 1 towards the top left
            const auto level = 0.55f + 0.4f * facing;
            g.setColour (Colour::fromFloatRGBA (level, level * 0.98f, level * 0.94f, 1.0f));
            g.fillPath (flat);
        }

        // The outline passes through the same corners as the flats, so it sits on their outer
        // edges.
        juce::Path hex;
        for (int i = 0; i < 6; ++i)
        {
            const auto p = ArtDrawing::polar (c, nut, pi / 6.0f + (float) i * pi / 3.0f);
            if (i == 0)
                hex.startNewSubPath (p);
            else
                hex.lineTo (p);
        }
        hex.closeSubPath();
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.strokePath (hex, juce::PathStrokeType (0.008f * s));

        // Bushing the lever comes out of.
        const auto bushing = 0.11f * s;
        // The bushing's highlight is moved up-left by 0.3 of its radius, and the gradient reaches
        // 1.4 radii so the far side stays partly lit.
        fillCircle (g, c, bushing, ArtDrawing::radial (c.translated (-0.3f * bushing, -0.3f * bushing), 1.4f * bushing,
                                                       Colour (0xffe9e5dc), Colour (0xff3c3935)));
        ring (g, c, bushing, 0.008f * s, juce::Colours::black.withAlpha (0.6f));

        // Lever: a tapered chrome bat leaning towards the viewer.
        const auto direction = leverUp ? -1.0f : 1.0f;
        // y grows downwards, so the -1 direction puts the tip 0.36 s above the centre. The lever
        // is a trapezoid narrowing from 0.11 s wide at the centre to 0.072 s at the tip.
        const auto tip = c.translated (0.0f, direction * 0.36f * s);
        const auto baseHalf = 0.055f * s;
        const auto tipHalf = 0.036f * s;

        juce::Path lever;
        lever.startNewSubPath (c.translated (-baseHalf, 0.0f));
        lever.lineTo (tip.translated (-tipHalf, 0.0f));
        lever.lineTo (tip.translated (tipHalf, 0.0f));
        lever.lineTo (c.translated (baseHalf, 0.0f));
        lever.closeSubPath();

        g.setColour (juce::Colours::black.withAlpha (0.35f));
        // The lever's shadow goes first, offset (0.01 s, 0.02 s), the same offset the ball's
        // shadow uses.
        g.fillPath (lever, juce::AffineTransform::translation (0.01f * s, 0.02f * s));

        // The gradient runs across the base's width only and is horizontal, so every height of the
        // lever gets the same bands, bright near 0.3 across.
        juce::ColourGradient shaft (Colour (0xff5d5850), c.translated (-baseHalf, 0.0f),
                                    Colour (0xff35322d), c.translated (baseHalf, 0.0f), false);
        shaft.addColour (0.3, Colour (0xfffbfaf6));
        shaft.addColour (0.55, Colour (0xffb4aea2));
        g.setGradientFill (shaft);
        g.fillPath (lever);

        // The ball is drawn after the lever, so it covers the lever's tip end.
        const auto ball = 0.075f * s;
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillEllipse (circle (tip.translated (0.01f * s, 0.02f * s), ball));
        fillCircle (g, tip, ball, ArtDrawing::radial (tip.translated (-0.35f * ball, -0.4f * ball), 1.5f * ball,
                                                      Colour (0xffffffff), Colour (0xff45413b)));
        ring (g, tip, ball, 0.006f * s, juce::Colours::black.withAlpha (0.5f));

        return canvas.image;
    }

    juce::Image led (int size, LedColour colour, bool lit)
    {
        SquareCanvas canvas (size);
        auto& g = canvas.g;
        const auto s = canvas.s;
        const auto c = canvas.c;
        // Only red is checked; any other colour gets the amber inks.
        const auto isRed = colour == LedColour::red;

        const auto hot = isRed ? Colour (0xffffd2c0) : Colour (0xfffff0c8);
        const auto bright = isRed ? Colour (0xffff3a26) : Colour (0xffffb22e);
        const auto deep = isRed ? Colour (0xffa8120e) : Colour (0xffb86a0a);
        const auto darkInner = isRed ? Colour (0xff4a1210) : Colour (0xff4a3210);
        const auto darkOuter = isRed ? Colour (0xff1c0605) : Colour (0xff1e1405);

        // Chrome bezel.
        const auto bezel = 0.44f * s;
        juce::ColourGradient chrome (Colour (0xffe8e2d4), c.translated (-bezel, -bezel),
                                     Colour (0xff3b3731), c.translated (bezel, bezel), false);
        chrome.addColour (0.5, Colour (0xff9a9486));
        g.setGradientFill (chrome);
        g.fillEllipse (circle (c, bezel));
        ring (g, c, bezel - 0.005f * s, 0.01f * s, juce::Colours::black.withAlpha (0.6f));

        // The dark well is 0.03 s wider than the lens, leaving a black rim between bezel and lens.
        const auto lens = 0.31f * s;
        fillCircle (g, c, lens + 0.03f * s, ArtDrawing::radial (c, lens + 0.03f * s, Colour (0xff050403), Colour (0xff1a1815)));

        // Lit: a hot centre through bright to deep at the edge. Dark: a dark gradient whose centre
        // is moved down by 0.15 of the lens.
        if (lit)
        {
            juce::ColourGradient dome = ArtDrawing::radial (c, lens, hot, deep);
            dome.addColour (0.45, bright);
            fillCircle (g, c, lens, dome);

            // Light spilling over the bezel.
            juce::ColourGradient spill = ArtDrawing::radial (c, 0.5f * s, bright.withAlpha (0.55f), bright.withAlpha (0.0f));
            spill.addColour (0.6, bright.withAlpha (0.5f));
            // The spill reaches 0.5 s, the image's half-width, and is drawn over the bezel; it
            // holds about half alpha out to 0.6 of that radius, then fades to nothing at the edge.
            g.setGradientFill (spill);
            g.fillEllipse (circle (c, 0.5f * s));
        }
        else
        {
            fillCircle (g, c, lens, ArtDrawing::radial (c.translated (0.0f, 0.15f * lens), lens, darkInner, darkOuter));
        }

        // Glassy highlight at the top left of the dome.
        const auto glint = Rectangle<float> (0.55f * lens, 0.38f * lens).withCentre (c.translated (-0.3f * lens, -0.45f * lens));
        // The glint is drawn in both states, brighter when lit, fading from its centre to its
        // top-left corner.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (lit ? 0.75f : 0.45f), glint.getCentre(),
                                                 juce::Colours::white.withAlpha (0.0f), glint.getTopLeft(), true));
        g.fillEllipse (glint);

        return canvas.image;
    }

    juce::Image needle (int width, int height)
    {
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);

        const auto w = (float) width;
        // The pivot lies on the centre line half a width above the bottom; at 47 x 420 it is
        // (23.5, 396.5).
        const auto pivot = Point<float> (0.5f * w, (float) height - 0.5f * w);
        const auto top = 6.0f;

        // The blade is 4 px wide at its top (y = 6), 9 px wide 30% of the way from pivot to top,
        // and 14 px at the pivot; at 420 px tall the middle width falls at y = 279.35.
        juce::Path blade;
        blade.startNewSubPath (pivot.x - 2.0f, top);
        blade.lineTo (pivot.x + 2.0f, top);
        blade.lineTo (pivot.x + 4.5f, pivot.y - 0.3f * (pivot.y - top));
        blade.lineTo (pivot.x + 7.0f, pivot.y);
        blade.lineTo (pivot.x - 7.0f, pivot.y);
        blade.lineTo (pivot.x - 4.5f, pivot.y - 0.3f * (pivot.y - top));
        blade.closeSubPath();
        g.setColour (Colour (0xff140f0b));
        g.fillPath (blade);

        // The counterweight hub below the face.
        const auto hub = 0.5f * w - 1.0f;
        // The hub's radius is 1 px less than half the width, 22.5 px at width 47, so it stays
        // inside the image.
        fillCircle (g, pivot, hub, ArtDrawing::radial (pivot, hub, Colour (0xff3b332b), Colour (0xff0e0b08)));
        ring (g, pivot, 0.45f * hub, 2.0f, Colour (0xff6b5d4a));

        return image;
    }
}
