/*
 * Paints the tube's glow in three layers whose strength is glow times flicker, clamped to 0 to 1:
 * an orange radial halo, the unlit tube image with the lit one over it at an opacity that rises
 * with that strength, and a bright core ellipse clipped to the tube's rectangle. Both images come
 * from embedded data through ImageCache, and an invalid one is skipped. The component ignores
 * clicks, so they reach what lies below.
 */
#include "TubeWindow.h"

#include "BinaryData.h"

namespace
{
const juce::Colour orange { 0xffff8a2au };
constexpr float tubeInset = 40.0f;
} // namespace

TubeWindow::TubeWindow()
    : offImage (juce::ImageCache::getFromMemory (BinaryData::tube_off_png, BinaryData::tube_off_pngSize)),
      onImage (juce::ImageCache::getFromMemory (BinaryData::tube_on_png, BinaryData::tube_on_pngSize))
{
    setInterceptsMouseClicks (false, false);
}

void TubeWindow::paint (juce::Graphics& g)
{
    const auto w = static_cast<float> (getWidth());
    const auto h = static_cast<float> (getHeight());
    // jmax keeps the rectangle from going negative when the component is smaller than twice the
    // inset.
    const juce::Rectangle<float> inner (tubeInset, tubeInset, juce::jmax (0.0f, w - 2.0f * tubeInset), juce::jmax (0.0f, h - 2.0f * tubeInset));
    const auto amount = juce::jlimit (0.0f, 1.0f, glow * flicker);

    if (amount > 0.01f)
    {
        const juce::Point<float> centre (inner.getX() + 0.5f * inner.getWidth(), inner.getY() + 0.42f * inner.getHeight());
        // The halo's radius is 0.6 of the width and its ellipse runs from -0.1 to 1.1 of the
        // width, so it fades out at and past the sides.
        juce::ColourGradient halo (orange.withAlpha (0.9f * amount), centre, orange.withAlpha (0.0f), centre.translated (0.6f * w, 0.0f), true);
        halo.addColour (0.55, orange.withAlpha (0.5f * amount));
        halo.addColour (0.8, orange.withAlpha (0.16f * amount));
        g.setGradientFill (halo);
        g.fillEllipse (-0.1f * w, 0.0f, 1.2f * w, h);
    }

    if (offImage.isValid())
        g.drawImage (offImage, inner, juce::RectanglePlacement::stretchToFit);

    // The 1.35 factor makes the lit tube fully opaque from a strength of about 0.74 up.
    g.setOpacity (juce::jlimit (0.0f, 1.0f, 1.35f * amount));

    if (onImage.isValid())
        g.drawImage (onImage, inner, juce::RectanglePlacement::stretchToFit);

    // Reset so the core's gradient is not faded by the lit image's opacity.
    g.setOpacity (1.0f);

    // The core follows the square of the glow: it comes up late and strongly with the drive.
    if (amount > 0.05f)
    {
        // The saved state restores the clip when the block ends.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (inner.toNearestInt());

        // E.g. strength 0.5 gives 0.25, so the core's centre alpha is about 0.21 while the halo's
        // is 0.45.
        const auto squared = amount * amount;
        const auto coreWidth = 0.95f * inner.getWidth();
        const auto coreHeight = 0.5f * inner.getHeight();
        const juce::Point<float> centre (inner.getX() + 0.5f * inner.getWidth(), inner.getY() + 0.44f * inner.getHeight());

        juce::ColourGradient core (juce::Colour (0xffffe8c0u).withAlpha (0.85f * squared),
                                   centre,
                                   orange.withAlpha (0.0f),
                                   centre.translated (0.5f * coreWidth, 0.0f),
                                   true);
        core.addColour (0.35, juce::Colour (0xffffa850u).withAlpha (0.5f * squared));
        g.setGradientFill (core);
        g.fillEllipse (juce::Rectangle<float> (coreWidth, coreHeight).withCentre (centre));
    }
}
