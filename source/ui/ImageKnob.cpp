#include "ImageKnob.h"

#include <cmath>
#include <numbers>

namespace
{
int getKnobDiameter (KnobKind kind)
{
    switch (kind)
    {
        case KnobKind::large:
            return 114;
        case KnobKind::tiny:
            return 50;
        case KnobKind::small:
            break;
    }

    return 80;
}
} // namespace

ImageKnob::ImageKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, KnobKind kind)
{
    setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);

    if (kind == KnobKind::tiny)
        setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    else
        setTextBoxStyle (juce::Slider::TextBoxBelow, false, 150, 26);

    // A little slower than JUCE's 250 pixels for the whole range.
    setMouseDragSensitivity (260);

    // 300 degrees clockwise from 7 o'clock to 5 o'clock, with the gap at the bottom.
    constexpr auto pi = std::numbers::pi_v<float>;
    setRotaryParameters (7.0f * pi / 6.0f, 17.0f * pi / 6.0f, true);

    getProperties().set ("largeKnob", kind == KnobKind::large);
    getProperties().set ("knobDiameter", getKnobDiameter (kind));
    getProperties().set ("drawTicks", kind == KnobKind::tiny);

    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterID, *this);

    parameter = state.getParameter (parameterID);

    if (parameter != nullptr)
    {
        // A screen reader announces the knob by its parameter's name, with the value text.
        setTitle (parameter->getName (128));
        setDoubleClickReturnValue (true,
                                   static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue())),
                                   juce::ModifierKeys::altModifier);
    }
}

ImageKnob::~ImageKnob() = default;

void ImageKnob::valueChanged()
{
    // A host may send the parameter a NaN, which the parameter refuses but still hands to its
    // listeners, the attachment among them; a knob at a NaN position is not drawn at all.
    if (parameter != nullptr && std::isnan (getValue()))
        setValue (parameter->convertFrom0to1 (parameter->getValue()), juce::dontSendNotification);
}
