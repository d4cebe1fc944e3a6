#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "AmpPanel.h"

class MarnelAudioProcessor;

/** The plug-in's window: the main panel, drawn in its design space and scaled uniformly to the
    window, which keeps the panel's aspect ratio. */
class MarnelAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit MarnelAudioProcessorEditor (MarnelAudioProcessor& processorToEdit);
    ~MarnelAudioProcessorEditor() override = default;

    void resized() override;

    AmpPanel ampPanel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarnelAudioProcessorEditor)
};
