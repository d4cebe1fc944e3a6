/*
 * A look-and-feel that draws knobs from two embedded images, draws labels with a drop shadow, and
 * sets the text-box, editor and popup-menu colours. The constructor loads both images through
 * ImageCache and sets the colour ids. drawRotarySlider reads the slider's properties to choose the
 * image, the drawn diameter and whether to add a tick scale. It then draws the shadow, the ticks
 * and the image rotated to the slider's position.
 */
#include "AmpLookAndFeel.h"

#include "BinaryData.h"
#include "DrawingHelpers.h"

// If the embedded data cannot be decoded, ImageCache returns an invalid image; drawRotarySlider
// checks for that and skips the face.
AmpLookAndFeel::AmpLookAndFeel()
    : smallKnobImage (juce::ImageCache::getFromMemory (BinaryData::knob_small_png, BinaryData::knob_small_pngSize)),
      largeKnobImage (juce::ImageCache::getFromMemory (BinaryData::knob_large_png, BinaryData::knob_large_pngSize))
{
    setColour (juce::Slider::textBoxTextColourId, creamColour);
    // Fully transparent outline and background let the panel artwork show behind slider text
    // boxes.
    setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000u));
    setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0x00000000u));
    setColour (juce::Label::textColourId, creamColour);
    setColour (juce::TextEditor::textColourId, creamColour);
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff3a080bu));
    setColour (juce::TextEditor::highlightColourId, juce::Colour (0x40ead6abu));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000u));
    setColour (juce::CaretComponent::caretColourId, creamColour);
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff2a0709u));
    setColour (juce::PopupMenu::textColourId, creamColour);
    setColour (juce::PopupMenu::headerTextColourId, juce::Colour (0xffe2c27eu));
    setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (0xff6a1a1fu));
    setColour (juce::PopupMenu::highlightedTextColourId, juce::Colour (0xfffff0d0u));
}

juce::Font AmpLookAndFeel::getPopupMenuFont()
{
    return serifFont (17.0f, false, 0.05f);
}

void AmpLookAndFeel::drawRotarySlider (juce::Graphics& g,
                                       int x,
                                       int y,
                                       int width,
                                       int height,
                                       float sliderPosProportional,
                                       float rotaryStartAngle,
                                       float rotaryEndAngle,
                                       juce::Slider& slider)
{
    const auto& properties = slider.getProperties();
    // A slider without the property gets the small image.
    const auto& image = static_cast<bool> (properties.getWithDefault ("largeKnob", false)) ? largeKnobImage : smallKnobImage;

    const auto cx = static_cast<float> (x) + 0.5f * static_cast<float> (width);
    const auto cy = static_cast<float> (y) + 0.5f * static_cast<float> (height);
    // Without "knobDiameter" the diameter is the smaller side of the area: a 116 x 142 area gives
    // 116. A stored value passes through int, so a fractional value is truncated.
    const auto diameter = static_cast<float> (static_cast<int> (properties.getWithDefault ("knobDiameter", juce::jmin (width, height))));
    // A linear blend of the two angles. Example: with a start of -2.4 and an end of 2.4 radians,
    // position 0.5 gives 0, straight up.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    // Four stacked layers darken towards the knob and fall down and slightly right of it.
    const auto face = juce::Rectangle<float> (diameter, diameter).withCentre ({ cx, cy }).reduced (0.04f * diameter);
    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x1f)));

    // Layer n grows by n pixels and shifts 0.8n right and 1.6n down. Layer 4 is drawn first,
    // furthest out, and each 0x1f layer adds to those below. The face is 4% smaller than the
    // diameter, so the layers show past the image's edge.
    for (int n = 4; n >= 1; --n)
    {
        const auto layer = static_cast<float> (n);
        g.fillEllipse (face.expanded (layer).translated (0.8f * layer, 1.6f * layer));
    }

    if (static_cast<bool> (properties.getWithDefault ("drawTicks", false)))
    {
        g.setColour (juce::Colour (0xffd8b878u));

        // Eleven ticks at tenths of the sweep, with 0, 5 and 10 drawn thicker. x uses sin and y
        // uses -cos, so angle 0 points straight up, the same as the image.
        for (int i = 0; i <= 10; ++i)
        {
            const auto a = rotaryStartAngle + (static_cast<float> (i) / 10.0f) * (rotaryEndAngle - rotaryStartAngle);
            const auto pointAt = [&] (float radius) { return juce::Point<float> (cx + radius * std::sin (a), cy - radius * std::cos (a)); };
            const auto isMajor = i == 0 || i == 5 || i == 10;
            // Ticks run from 0.62 to 0.74 of the diameter from the centre, beyond the face's
            // radius of 0.48.
            g.drawLine ({ pointAt (0.62f * diameter), pointAt (0.74f * diameter) }, isMajor ? 2.2f : 1.6f);
        }
    }

    // Without an image, the shadow and ticks are still drawn.
    if (! image.isValid())
        return;

    const auto imageWidth = static_cast<float> (image.getWidth());
    const auto imageHeight = static_cast<float> (image.getHeight());
    // Steps in order: centre the image on the origin, scale its width to the diameter, rotate
    // about its centre, then move it to (cx, cy). A 200-pixel image at diameter 116 scales by
    // 0.58. Height uses the same factor, so the aspect ratio is kept.
    const auto transform = juce::AffineTransform::translation (-0.5f * imageWidth, -0.5f * imageHeight)
                               .scaled (diameter / imageWidth)
                               .rotated (angle)
                               .translated (cx, cy);
    // The last colour set may be the 0x1f shadow colour. Without resetting the opacity here, the
    // image would be drawn at that translucency.
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, transform);
}

void AmpLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // While editing, the label's text editor shows in its place.
    if (label.isBeingEdited())
        return;

    g.setFont (getLabelFont (label));

    const auto text = label.getText();
    const auto area = label.getLocalBounds();
    const auto justification = label.getJustificationType();

    g.setColour (juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x8c)));
    // The shadow copy sits 1 right and 2 down. Both copies are one line and may shrink to 80%
    // width before the text is cut.
    g.drawFittedText (text, area.translated (1, 2), justification, 1, 0.8f);

    // A disabled label is drawn at half alpha.
    g.setColour (label.isEnabled() ? creamColour : creamColour.withMultipliedAlpha (0.5f));
    g.drawFittedText (text, area, justification, 1, 0.8f);
}

juce::Font AmpLookAndFeel::getLabelFont (juce::Label&)
{
    return serifFont (21.0f, false, 0.06f);
}
