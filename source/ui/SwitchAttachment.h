#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Binds a button's toggle state to an on/off parameter, as JUCE's button attachment does, with
    one difference: the button always shows the value the parameter holds. A host may send a
    parameter a NaN, which the parameter refuses but still hands to its listeners; JUCE's own
    attachment would show that as "off". */
class SwitchAttachment final : private juce::Button::Listener
{
public:
    SwitchAttachment (juce::RangedAudioParameter& parameter, juce::Button& button);
    ~SwitchAttachment() override;

private:
    void showParameter();
    void buttonClicked (juce::Button*) override;

    juce::RangedAudioParameter& parameter;
    juce::Button& button;
    juce::ParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (SwitchAttachment)
};
