/*
 * Draws a toggle button as one of two embedded lever images over an elliptical shadow; the image
 * follows the toggle state alone, with no hover or press look.
 */
#include "ImageToggle.h"

#include "BinaryData.h"
#include "DrawingHelpers.h"

ImageToggle::ImageToggle()
    : onImage (juce::ImageCache::getFromMemory (BinaryData::toggle_up_png, BinaryData::toggle_up_pngSize)),
      offImage (juce::ImageCache::getFromMemory (BinaryData::toggle_down_png, BinaryData::toggle_down_pngSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ImageToggle::paintButton (juce::Graphics& g, bool, bool)
{
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x59)));
    // Shadow is 62% by 55% of the button, centred 2 right and 4 down; a 40x40 button gets a
    // 24.8x22 ellipse centred at (22, 24).
    g.fillEllipse (juce::Rectangle<float> (0.62f * bounds.getWidth(), 0.55f * bounds.getHeight())
                       .withCentre ({ 0.5f * bounds.getWidth() + 2.0f, 0.5f * bounds.getHeight() + 4.0f }));

    drawImageWithOpacity (g, getToggleState() ? onImage : offImage, bounds, 1.0f);
}
