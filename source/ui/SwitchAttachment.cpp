#include "SwitchAttachment.h"

SwitchAttachment::SwitchAttachment (juce::RangedAudioParameter& parameterToShow, juce::Button& buttonToBind)
    : parameter (parameterToShow),
      button (buttonToBind),
      attachment (parameterToShow, [this] (float) { showParameter(); }, nullptr)
{
    attachment.sendInitialUpdate();
    button.addListener (this);
}

SwitchAttachment::~SwitchAttachment()
{
    button.removeListener (this);
}

void SwitchAttachment::showParameter()
{
    // The value handed on with the change may be one the parameter refused, so it is read back.
    const juce::ScopedValueSetter<bool> settingTheButton (ignoreCallbacks, true);
    button.setToggleState (parameter.getValue() >= 0.5f, juce::sendNotificationSync);
}

void SwitchAttachment::buttonClicked (juce::Button*)
{
    if (ignoreCallbacks)
        return;

    attachment.setValueAsCompleteGesture (button.getToggleState() ? 1.0f : 0.0f);
}
