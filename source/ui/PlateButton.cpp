/*
 * Paints a rounded push button in one of two styles fixed at construction: a gold gradient plate
 * with dark bold text, or a dark plate with a gold rim and cream text. Both sit over a black
 * shadow one pixel right and two down of the body. The text is fitted on one line inside a
 * 10-pixel margin on each side.
 */
#include "PlateButton.h"

#include "DrawingHelpers.h"

PlateButton::PlateButton (const juce::String& buttonText, bool isPrimary)
    : juce::Button (buttonText),
      primary (isPrimary)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void PlateButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr auto corner = 6.0f;
    const auto width = getWidth();
    const auto height = getHeight();
    // The body is inset 1.5 on every side; jmax keeps its size non-negative for buttons under 3
    // pixels.
    const auto bodyWidth = static_cast<float> (juce::jmax (width - 3, 0));
    const auto bodyHeight = static_cast<float> (juce::jmax (height - 3, 0));
    const juce::Rectangle<float> body (1.5f, 1.5f, bodyWidth, bodyHeight);

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80)));
    g.fillRoundedRectangle ({ 2.5f, 3.5f, bodyWidth, bodyHeight }, corner);

    if (primary)
    {
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xfff6dc9au), 1.5f, juce::Colour (0xff9a7330u), bodyHeight + 1.5f));
        g.fillRoundedRectangle (body, corner);

        // A white wash lightens the plate, less when pressed (alpha 0x0d) than when only hovered
        // (0x26); pressed wins when both hold.
        if (shouldDrawButtonAsDown || shouldDrawButtonAsHighlighted)
        {
            g.setColour (juce::Colour (shouldDrawButtonAsDown ? 0x0dffffffu : 0x26ffffffu));
            g.fillRoundedRectangle (body, corner);
        }
    }
    else
    {
        g.setColour (juce::Colour (0xf2120d0au));
        g.fillRoundedRectangle (body, corner);

        // The rim is fully opaque on hover, otherwise at alpha 0xb2.
        g.setColour (juce::Colour (shouldDrawButtonAsHighlighted ? 0xffc9a666u : 0xb2c9a666u));
        // The rim is drawn half a pixel inside the body, so the 1.4-wide stroke stays on the
        // plate.
        g.drawRoundedRectangle ({ 2.0f, 2.0f, juce::jmax (bodyWidth - 1.0f, 0.0f), juce::jmax (bodyHeight - 1.0f, 0.0f) }, corner, 1.4f);
    }

    g.setFont (serifFont (19.0f, primary, 0.12f));
    g.setColour (primary ? juce::Colour (0xff2a1a08u) : creamColour);
    // Text may be squeezed to 80% of its width before it is cut short to fit the line.
    g.drawFittedText (getButtonText(), { 10, 0, juce::jmax (width - 20, 0), height }, juce::Justification::centred, 1, 0.8f);
}
