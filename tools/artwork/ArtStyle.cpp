/*
 * Loads the two serif weights from font files into function-local statics and builds fonts from
 * them, alongside small drawing helpers that every piece of artwork uses. ArtFonts::load has to
 * run before serif is asked for, since until then both statics hold null pointers. The ArtDrawing
 * helpers draw straight onto the Graphics they are given and leave its colour or fill changed, so
 * callers set their own before drawing again. polar turns a clockwise-from-top angle into a point
 * and carries the circular geometry of the knob, toggle and screw faces.
 */
#include "ArtStyle.h"

namespace
{
    const char* const fontFolder = "/usr/share/fonts/truetype/dejavu";

    // Gives a null pointer when the file cannot be read, which load reports as false.
    juce::Typeface::Ptr loadTypeface (const char* fileName)
    {
        juce::MemoryBlock data;

        if (! juce::File (fontFolder).getChildFile (fileName).loadFileAsData (data))
            return {};

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }
}

// The pointer lives in a function-local static, so it is created on first call and load can assign
// through the returned reference.
juce::Typeface::Ptr& ArtFonts::regular()
{
    static juce::Typeface::Ptr face;
    return face;
}

juce::Typeface::Ptr& ArtFonts::bold()
{
    static juce::Typeface::Ptr face;
    return face;
}

// Both files are tried even when the first fails; the result is true only when both typefaces were
// made.
bool ArtFonts::load()
{
    regular() = loadTypeface ("DejaVuSerif.ttf");
    bold() = loadTypeface ("DejaVuSerif-Bold.ttf");
    return regular() != nullptr && bold() != nullptr;
}

// The flag picks which loaded typeface the FontOptions wrap; height and kerning are applied on
// top.
juce::Font ArtFonts::serif (float height, bool isBold, float kerningFactor)
{
    return juce::Font (juce::FontOptions (isBold ? bold() : regular())
                           .withHeight (height)
                           .withKerningFactor (kerningFactor));
}

namespace ArtDrawing
{
    // Shadow first, then the text over it, so the text covers all but the offset edge of its
    // shadow.
    void engravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, juce::Colour colour)
    {
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
        g.drawText (text, area.translated (1.0f, 2.0f), justification, false);
        g.setColour (colour);
        g.drawText (text, area, justification, false);
    }

    float textWidth (const juce::Font& font, const juce::String& text)
    {
        return juce::GlyphArrangement::getStringWidth (font, text);
    }

    // The glyphs are laid out from the origin with their baseline at y = 0, so the line box's top
    // sits at minus the ascent.
    juce::Path textPath (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                         juce::Justification justification)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);

        // Place by the font's line box, not by the ink, so texts of one size share a baseline.
        const auto lineBox = juce::Rectangle<float> (0.0f, -font.getAscent(), textWidth (font, text), font.getHeight());
        // Example: ascent 16, height 20, width 50, centred in (0, 0, 100, 40) gives a line box of
        // (0, -16, 50, 20) placed at (25, 10), so the path moves by (25, 26) and the baseline
        // lands at y = 26 whatever letters the text holds.
        const auto placed = justification.appliedToRectangle (lineBox, area);
        path.applyTransform (juce::AffineTransform::translation (placed.getX() - lineBox.getX(),
                                                                 placed.getY() - lineBox.getY()));
        return path;
    }

    // Both lines are 2 px wide; the dark one is offset (1, 1.5) down and to the right.
    void goldFrame (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize)
    {
        g.setColour (juce::Colour (0x73000000));
        g.drawRoundedRectangle (area.translated (1.0f, 1.5f), cornerSize, 2.0f);
        g.setColour (ArtColours::gold);
        g.drawRoundedRectangle (area, cornerSize, 2.0f);
    }

    juce::ColourGradient radial (juce::Point<float> centre, float radius, juce::Colour inner, juce::Colour outer)
    {
        // The gradient reaches the outer colour at the second point, placed radius to the right of
        // centre, so its length is the radius.
        return juce::ColourGradient (inner, centre, outer, centre.translated (radius, 0.0f), true);
    }

    // y grows downwards, so angle 0 points straight up; angle pi / 2 with radius 10 gives centre +
    // (10, 0).
    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle)
    {
        return { centre.x + radius * std::sin (angle), centre.y - radius * std::cos (angle) };
    }

    void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
    {
        const auto head = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);

        // Drop shadow offset down-right and 1 px larger all round, then a head shaded from a light
        // top-left to a dark bottom-right with a middle stop at 0.45.
        g.setColour (juce::Colours::black.withAlpha (0.45f));
        g.fillEllipse (head.translated (0.8f, 1.6f).expanded (1.0f));

        juce::ColourGradient metal (juce::Colour (0xfff0e6d0), head.getTopLeft(),
                                    juce::Colour (0xff4e473c), head.getBottomRight(), false);
        metal.addColour (0.45, juce::Colour (0xffb5aa94));
        g.setGradientFill (metal);
        g.fillEllipse (head);

        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (head, 0.8f);

        // The slot runs through the centre from slotAngle to slotAngle + pi, stopping at 78% of
        // the radius on each side.
        const auto a = polar (centre, radius * 0.78f, slotAngle);
        const auto b = polar (centre, radius * 0.78f, slotAngle + juce::MathConstants<float>::pi);
        g.setColour (juce::Colour (0xff1d1911));
        g.drawLine ({ a, b }, radius * 0.28f);
        // A lit lower lip makes the slot read as cut into the dome.
        const auto lip = juce::Point<float> (0.0f, radius * 0.16f);
        g.setColour (juce::Colours::white.withAlpha (0.22f));
        g.drawLine ({ a + lip, b + lip }, radius * 0.1f);
    }

    bool writePng (const juce::Image& image, const juce::File& file)
    {
        // The old file is deleted first because a JUCE FileOutputStream writes after the existing
        // contents rather than replacing them.
        file.deleteFile();
        juce::FileOutputStream out (file);

        if (! out.openedOk())
            return false;

        juce::PNGImageFormat png;
        return png.writeImageToStream (image, out);
    }
}
