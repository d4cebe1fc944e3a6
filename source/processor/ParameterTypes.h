#pragma once

#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

/*  Selvane's three kinds of parameter. They behave as JUCE's AudioParameterFloat, Bool and Choice
    do, value for value and text for text, with one difference: none of them ever takes a value
    that is not a number, wherever it comes from (a host's normalised value, a text typed into a
    host or a value box, or code). A NaN leaves the parameter at the value it had, a text that
    reads as NaN reads as the current value, and a NaN asked to be shown shows the current value.
    Infinities and values outside 0 to 1 go to the range ends.

    They are our own classes rather than subclasses of JUCE's, because JUCE keeps the functions a
    subclass would need to call (setValue, getText, getValueForText) private. */

/** A continuous value in a NormalisableRange, shown and read through the given functions. */
class FloatParameter final : public juce::RangedAudioParameter
{
public:
    FloatParameter (const juce::ParameterID& parameterId,
                    const juce::String& parameterName,
                    juce::NormalisableRange<float> normalisableRange,
                    float defaultValue,
                    const juce::AudioParameterFloatAttributes& attributes);

    /** The current value, in the range's own units. */
    float get() const noexcept { return value.load(); }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    const juce::NormalisableRange<float> range;
    std::atomic<float> value;
    const float valueDefault;
    std::function<juce::String (float, int)> stringFromValue;
    std::function<float (const juce::String&)> valueFromString;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatParameter)
};

/** An on/off switch, shown as "On" and "Off". */
class SwitchParameter final : public juce::RangedAudioParameter
{
public:
    SwitchParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultOn);

    bool get() const noexcept { return value.load() >= 0.5f; }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    std::atomic<float> value;
    const float valueDefault;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchParameter)
};

/** One of a list of named items, shown by its name. */
class ChoiceParameter final : public juce::RangedAudioParameter
{
public:
    ChoiceParameter (const juce::ParameterID& parameterId,
                     const juce::String& parameterName,
                     const juce::StringArray& choicesToUse,
                     int defaultItemIndex);

    int getIndex() const noexcept { return juce::roundToInt (value.load()); }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    juce::String getText (float normalisedValue, int maximumLength) const override;
    float getValueForText (const juce::String& text) const override;

    const juce::StringArray choices;

private:
    const juce::NormalisableRange<float> range;
    std::atomic<float> value;
    const float defaultValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceParameter)
};
