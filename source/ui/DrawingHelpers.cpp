/*
 * Drawing helpers shared by the panel: a serif font whose face is chosen once from the installed
 * ones, images drawn at an opacity, and text drawn over a dark offset copy for an engraved look.
 */
#include "DrawingHelpers.h"

namespace
{
/** The first installed face of the preferred serif faces. Looked up once: listing the system's
    typefaces is slow, and the answer does not change while the program runs. */
const juce::String& getSerifTypefaceName()
{
    static const juce::String name = []
    {
        const auto installed = juce::Font::findAllTypefaceNames();

        for (const auto* candidate : { "Georgia", "DejaVu Serif" })
            if (installed.contains (candidate))
                return juce::String (candidate);

        // When neither preferred face is installed, JUCE's default serif name is used.
        return juce::Font::getDefaultSerifFontName();
    }();

    return name;
}
} // namespace

juce::Font serifFont (float height, bool bold, float kerningFactor)
{
    return juce::Font (juce::FontOptions (getSerifTypefaceName(), height, bold ? juce::Font::bold : juce::Font::plain)
                           .withKerningFactor (kerningFactor));
}

void drawImageWithOpacity (juce::Graphics& g, const juce::Image& image, juce::Rectangle<float> area, float opacity)
{
    g.setOpacity (opacity);

    if (image.isValid())
        g.drawImage (image, area, juce::RectanglePlacement::centred);

    // Opacity returns to 1 whether or not the image was valid, so later drawing with this context
    // is unaffected.
    g.setOpacity (1.0f);
}

void drawEngravedText (juce::Graphics& g,
                       const juce::String& text,
                       juce::Rectangle<int> area,
                       juce::Justification justification,
                       juce::Colour colour)
{
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    // The shadow copy sits 1 unit right and 2 units down in half-opaque black, and is drawn first
    // so the coloured text covers it.
    g.drawText (text, area.translated (1, 2).toFloat(), justification, true);

    g.setColour (colour);
    g.drawText (text, area.toFloat(), justification, true);
}
