/*
 * Draws a toggle button as a lit or dark image fitted to its bounds, faded slightly while the
 * mouse is over it.
 */
#include "LedButton.h"

#include "DrawingHelpers.h"

LedButton::LedButton (juce::Image litImage, juce::Image darkImage)
    : onImage (std::move (litImage)),
      offImage (std::move (darkImage))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

bool LedButton::hitTest (int, int)
{
    // Every point inside the bounds takes clicks, whatever the image shows there.
    return true;
}

void LedButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    drawImageWithOpacity (g,
                          getToggleState() ? onImage : offImage,
                          getLocalBounds().toFloat(),
                          shouldDrawButtonAsHighlighted ? 0.92f : 1.0f);
}
