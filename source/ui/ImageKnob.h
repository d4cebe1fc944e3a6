#pragma once

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>

/** The size class of a knob: its drawn diameter, face image, ticks and text box. */
enum class KnobKind
{
    small = 0,
    large = 1,
    tiny = 2
};

/** A rotary knob bound to one parameter and drawn from a knob image by the look-and-feel.
    A double-click, or a click with Alt held, returns it to the parameter's default. */
class ImageKnob : public juce::Slider
{
public:
    /** Binds the knob to parameterID of state; with no such parameter the knob stays unbound. */
    ImageKnob (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID, KnobKind kind);
    ~ImageKnob() override;

private:
    void valueChanged() override;

    juce::RangedAudioParameter* parameter = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageKnob)
};
