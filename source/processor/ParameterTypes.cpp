#include "ParameterTypes.h"

#include <cmath>

namespace
{
/** What a normalised value from outside stands for: the current one when it is not a number,
    else the value brought into 0 to 1. */
float acceptNormalised (float newValue, float currentValue) noexcept
{
    return std::isnan (newValue) ? currentValue : juce::jlimit (0.0f, 1.0f, newValue);
}
} // namespace

//==============================================================================
FloatParameter::FloatParameter (const juce::ParameterID& parameterId,
                                const juce::String& parameterName,
                                juce::NormalisableRange<float> normalisableRange,
                                float defaultValue,
                                const juce::AudioParameterFloatAttributes& attributes)
    : RangedAudioParameter (parameterId, parameterName, attributes.getAudioProcessorParameterWithIDAttributes()),
      range (normalisableRange),
      value (defaultValue),
      valueDefault (defaultValue),
      stringFromValue (attributes.getStringFromValueFunction()),
      valueFromString (attributes.getValueFromStringFunction())
{
    // Every float parameter of the layout brings both functions.
    jassert (stringFromValue != nullptr && valueFromString != nullptr);
}

float FloatParameter::getValue() const { return convertTo0to1 (value.load()); }
float FloatParameter::getDefaultValue() const { return convertTo0to1 (valueDefault); }
int FloatParameter::getNumSteps() const { return juce::AudioProcessorParameter::getNumSteps(); }

void FloatParameter::setValue (float newValue)
{
    // Converting the current value back and forth could move it by a rounding step, so a NaN
    // leaves the stored value itself untouched.
    if (! std::isnan (newValue))
        value = convertFrom0to1 (newValue);
}

juce::String FloatParameter::getText (float normalisedValue, int maximumLength) const
{
    return stringFromValue (convertFrom0to1 (acceptNormalised (normalisedValue, getValue())), maximumLength);
}

float FloatParameter::getValueForText (const juce::String& text) const
{
    const auto read = valueFromString (text);
    return std::isnan (read) ? getValue() : convertTo0to1 (read);
}

//==============================================================================
SwitchParameter::SwitchParameter (const juce::ParameterID& parameterId, const juce::String& parameterName, bool defaultOn)
    : RangedAudioParameter (parameterId, parameterName),
      value (defaultOn ? 1.0f : 0.0f),
      valueDefault (defaultOn ? 1.0f : 0.0f)
{
}

float SwitchParameter::getValue() const { return value.load(); }
void SwitchParameter::setValue (float newValue) { value = acceptNormalised (newValue, value.load()); }
float SwitchParameter::getDefaultValue() const { return valueDefault; }
int SwitchParameter::getNumSteps() const { return 2; }
bool SwitchParameter::isDiscrete() const { return true; }
bool SwitchParameter::isBoolean() const { return true; }

juce::String SwitchParameter::getText (float normalisedValue, int maximumLength) const
{
    // As JUCE's switches, the whole word whatever the length asked for.
    juce::ignoreUnused (maximumLength);
    return acceptNormalised (normalisedValue, getValue()) >= 0.5f ? TRANS ("On") : TRANS ("Off");
}

float SwitchParameter::getValueForText (const juce::String& text) const
{
    // The words JUCE's own switches read, else any whole number other than 0 for on.
    static const juce::StringArray onWords { TRANS ("on"), TRANS ("yes"), TRANS ("true") };
    static const juce::StringArray offWords { TRANS ("off"), TRANS ("no"), TRANS ("false") };
    const auto lowercase = text.toLowerCase();

    if (onWords.contains (lowercase))
        return 1.0f;

    if (offWords.contains (lowercase))
        return 0.0f;

    return text.getIntValue() != 0 ? 1.0f : 0.0f;
}

//==============================================================================
ChoiceParameter::ChoiceParameter (const juce::ParameterID& parameterId,
                                  const juce::String& parameterName,
                                  const juce::StringArray& choicesToUse,
                                  int defaultItemIndex)
    : RangedAudioParameter (parameterId, parameterName),
      choices (choicesToUse),
      range ([this]
             {
                 // The index range as JUCE's choice parameter maps it, so normalised values and
                 // indices correspond as they always have.
                 juce::NormalisableRange<float> indices { 0.0f,
                                                          static_cast<float> (choices.size()) - 1.0f,
                                                          [] (float, float end, float v) { return juce::jlimit (0.0f, end, v * end); },
                                                          [] (float, float end, float v) { return juce::jlimit (0.0f, 1.0f, v / end); },
                                                          [] (float start, float end, float v) { return static_cast<float> (juce::roundToInt (juce::jlimit (start, end, v))); } };
                 indices.interval = 1.0f;
                 return indices;
             }()),
      value (static_cast<float> (defaultItemIndex)),
      defaultValue (convertTo0to1 (static_cast<float> (defaultItemIndex)))
{
    jassert (choices.size() > 1);
}

float ChoiceParameter::getValue() const { return convertTo0to1 (value.load()); }
float ChoiceParameter::getDefaultValue() const { return defaultValue; }
int ChoiceParameter::getNumSteps() const { return choices.size(); }
bool ChoiceParameter::isDiscrete() const { return true; }

void ChoiceParameter::setValue (float newValue)
{
    if (! std::isnan (newValue))
        value = convertFrom0to1 (newValue);
}

juce::String ChoiceParameter::getText (float normalisedValue, int maximumLength) const
{
    // As JUCE's choices, the whole name whatever the length asked for.
    juce::ignoreUnused (maximumLength);
    return choices[static_cast<int> (convertFrom0to1 (acceptNormalised (normalisedValue, getValue())))];
}

float ChoiceParameter::getValueForText (const juce::String& text) const
{
    return convertTo0to1 (static_cast<float> (choices.indexOf (text)));
}
