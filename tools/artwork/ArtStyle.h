#pragma once

#include <juce_graphics/juce_graphics.h>

/** The serif face that all baked lettering uses, read from Debian's fonts-dejavu-core files
    so the output does not depend on which fonts the machine happens to match. */
class ArtFonts
{
public:
    /** Reads both weights; false when the font files are missing. */
    static bool load();

    static juce::Font serif (float height, bool bold, float kerningFactor);

private:
    static juce::Typeface::Ptr& regular();
    static juce::Typeface::Ptr& bold();
};

/** Colours shared with the editor's own painting, so baked and painted parts match. */
namespace ArtColours
{
    inline const juce::Colour cream { 0xffead6ab };
    inline const juce::Colour caption { 0xffe8d09e };
    inline const juce::Colour gold { 0xffc9a666 };
    inline const juce::Colour paleGold { 0xfff6dc9a };
    inline const juce::Colour darkGold { 0xff9a7330 };
    inline const juce::Colour tickGold { 0xffd8b878 };
    inline const juce::Colour ink { 0xff1e140c };
}

/** Small drawing steps used by every piece of artwork. */
namespace ArtDrawing
{
    /** Text over its own shadow, offset (+1, +2) at alpha 0x80, as the editor draws its texts. */
    void engravedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, juce::Colour colour);

    /** Width of a single line of text in a font. */
    float textWidth (const juce::Font& font, const juce::String& text);

    /** Outline of a text line as a path, for gradient-filled lettering. */
    juce::Path textPath (const juce::Font& font, const juce::String& text, juce::Rectangle<float> area,
                         juce::Justification justification);

    /** The gold outline the editor gives its de-esser strip: a shadow line under a gold line. */
    void goldFrame (juce::Graphics& g, juce::Rectangle<float> area, float cornerSize);

    /** A radial gradient between two colours, centred on a point, reaching a radius. */
    juce::ColourGradient radial (juce::Point<float> centre, float radius, juce::Colour inner, juce::Colour outer);

    /** Points on a circle, angles clockwise from 12 o'clock in radians. */
    juce::Point<float> polar (juce::Point<float> centre, float radius, float angle);

    /** A slotted, domed screw head. */
    void screw (juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);

    /** Writes an image as PNG; false when the file cannot be written. */
    bool writePng (const juce::Image& image, const juce::File& file);
}
