#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The ping-pong toggle switch: a lever up (on) or down (off) over a soft shadow. */
class ImageToggle : public juce::ToggleButton
{
public:
    ImageToggle();
    ~ImageToggle() override = default;

    /** The lever up, drawn while on. */
    juce::Image onImage;

    /** The lever down, drawn while off. */
    juce::Image offImage;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageToggle)
};
