#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's one look-and-feel: image knobs, shadowed serif labels and the colours of text
    boxes, editors and popup menus. The panel owns it and installs it on itself.

    Knobs are tuned through their component properties: "largeKnob" (bool) picks the large knob
    image, "knobDiameter" (int) sets the drawn diameter, "drawTicks" (bool) adds the scale. */
class AmpLookAndFeel : public juce::LookAndFeel_V4
{
public:
    AmpLookAndFeel();
    ~AmpLookAndFeel() override = default;

    juce::Font getPopupMenuFont() override;

    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPosProportional,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& slider) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    /** Knob faces, drawn pointing straight up at angle 0; a null image draws no face. */
    juce::Image smallKnobImage;
    juce::Image largeKnobImage;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpLookAndFeel)
};
