#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** An on/off switch drawn as a lit or dark LED; its whole square takes clicks. */
class LedButton : public juce::ToggleButton
{
public:
    LedButton (juce::Image litImage, juce::Image darkImage);
    ~LedButton() override = default;

    bool hitTest (int x, int y) override;

    /** Drawn while the toggle state is on. */
    juce::Image onImage;

    /** Drawn while the toggle state is off. */
    juce::Image offImage;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedButton)
};
