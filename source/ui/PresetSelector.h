#pragma once

#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "processor/FactoryPresets.h"

class MarnelAudioProcessor;

/** The preset chooser: an engraved "PRESET" caption, then a dark box with the current factory
    preset's name (and " *" once a parameter changed since it was loaded) between two arrows. The
    arrows step through the presets, wrapping around; any other click opens a menu of all of them,
    grouped by category. Every change goes through the processor's programs and is reported to the
    host as a program change. */
class PresetSelector : public juce::Component
{
public:
    explicit PresetSelector (MarnelAudioProcessor& processorToControl);
    ~PresetSelector() override = default;

    /** Takes the processor's current program and modified mark; repaints when either changed. */
    void refresh();

    /** Loads the previous (-1) or next (+1) preset, wrapping around. */
    void stepPreset (int step);

    /** Opens the menu of all presets at the selector, at least as wide as the box; returns at once. */
    void showPresetMenu();

    /** The dark box that holds the arrows and the name. */
    juce::Rectangle<float> getArrowArea() const;

    /** The text the box shows: the name taken by the last refresh, with " *" when modified. */
    juce::String getShownName() const;

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    /** Loads the program, tells the host that the program changed and shows it at once. */
    void selectProgram (int index);

    /** Loads the chosen preset, unless the menu was dismissed (0) or the selector is gone. */
    static void handleMenuResult (juce::Component::SafePointer<PresetSelector> selector, int result);

    MarnelAudioProcessor& processor;
    int lastProgram = -1;
    bool lastModified = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSelector)
};

/** One item per preset with the ID index + 1, the current one ticked, under an upper-case header
    wherever the category changes to a non-empty one. A preset without a category stays in the
    section above it. */
juce::PopupMenu createPresetMenu (const std::vector<FactoryPreset>& presets, int currentProgram);
