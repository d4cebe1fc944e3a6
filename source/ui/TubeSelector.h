#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/ParameterTypes.h"

/** The tube chooser under the tube window: the chosen model's name over its tube type, between
    two arrows. A click in the outer 22 % on either side steps to the previous or next model,
    wrapping around; a click in the middle opens a menu of all nine. */
class TubeSelector : public juce::Component
{
public:
    /** Shows and sets parameter, the "tubeType" choice, which outlives the selector. */
    explicit TubeSelector (ChoiceParameter* parameter);
    ~TubeSelector() override = default;

    /** Repaints when the parameter's choice moved since the last call. */
    void refresh();

    /** Sets the choice, wrapped into the nine models, inside one change gesture. */
    void setTubeIndex (int index);

    /** Opens the menu of all models at the selector; returns at once. */
    void showTubeMenu();

    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

private:
    int getCurrentIndex() const;

    /** A "TUBE" header, then one item per model with the ID index + 1, the current one ticked. */
    juce::PopupMenu createTubeMenu() const;

    /** Selects the chosen model, unless the menu was dismissed (0) or the selector is gone. */
    static void handleMenuResult (juce::Component::SafePointer<TubeSelector> selector, int result);

    ChoiceParameter* const tubeParam;
    int lastIndex = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeSelector)
};

/** A closed triangle centred in area, pointing right or left, sized by the area's shorter side. */
juce::Path makeArrowPath (juce::Rectangle<float> area, bool pointsRight);
