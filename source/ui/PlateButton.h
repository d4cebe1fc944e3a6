#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A push button drawn as a gold plate (primary) or a dark plate with a gold rim. */
class PlateButton : public juce::Button
{
public:
    /** The text is the button's name and text; the caller sets onClick. */
    PlateButton (const juce::String& buttonText, bool isPrimary);
    ~PlateButton() override = default;

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const bool primary;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlateButton)
};
