/*
 * Builds the processor's 26 parameters and the text functions they show and read values with.
 * formatValueWithUnit, formatFrequency and formatRatio write a value in its own units, and
 * valueFromText reads each of those texts back, so each attribute maker pairs a writer with that
 * reader. createParameterLayout adds switches, floats and choices in a fixed order, and each ID
 * carries the same version number. Each float range is either evenly stepped or skewed so that a
 * chosen value sits at the control's midpoint.
 */
#include "Parameters.h"

#include "ParameterTypes.h"
#include "PluginProcessor.h"

#include "dsp/TubeModels.h"

juce::String formatValueWithUnit (float value, const juce::String& unit, int decimals)
{
    const auto widened = static_cast<double> (value);

    // With no decimals the value is rounded to a whole number, so 35.4 gives "35 %"; a negative
    // count is treated as zero. A space always separates number and unit, which is why percentages
    // read "35 %".
    if (decimals <= 0)
        return juce::String (juce::roundToInt (widened)) + " " + unit;

    return juce::String (widened, decimals) + " " + unit;
}

juce::String formatFrequency (float value)
{
    // From 1000 up the value is shown in kHz with one decimal: 6500 shows as "6.5 kHz" and 12000
    // as "12.0 kHz". Below 1000 it is rounded to whole hertz, so 999.6 already shows as "1000 Hz".
    if (value >= 1000.0f)
        return juce::String (static_cast<double> (value / 1000.0f), 1) + " kHz";

    return juce::String (juce::roundToInt (value)) + " Hz";
}

juce::String formatRatio (float value)
{
    // Always one decimal before ":1": 4 gives "4.0:1", 20 gives "20.0:1".
    return juce::String (static_cast<double> (value), 1) + ":1";
}

float valueFromText (const juce::String& text)
{
    // JUCE's own number reading, so a plain number reads exactly as the default does; it stops
    // at the first character that is not part of the number.
    auto position = text.getCharPointer();
    const auto number = juce::CharacterFunctions::readDoubleValue (position);
    // position is left just after the number, and the first non-space character after it decides
    // the scale: "6.5 kHz" reads 6.5, sees 'k' and gives 6500, while "-18.0 dB" sees 'd' and stays
    // -18.
    const auto next = *position.findEndOfWhitespace();
    const auto scale = next == 'k' || next == 'K' ? 1000.0 : 1.0;
    return static_cast<float> (number * scale);
}

juce::AudioParameterFloatAttributes makeUnitAttributes (const juce::String& unit, int decimals)
{
    // The label carries the unit. The lambda captures unit and decimals by value and ignores the
    // maximum length it is given.
    return juce::AudioParameterFloatAttributes()
        .withLabel (unit)
        .withStringFromValueFunction ([unit, decimals] (float value, int) { return formatValueWithUnit (value, unit, decimals); })
        .withValueFromStringFunction (valueFromText);
}

juce::AudioParameterFloatAttributes makeFrequencyAttributes()
{
    return juce::AudioParameterFloatAttributes()
        .withLabel ("Hz")
        .withStringFromValueFunction ([] (float value, int) { return formatFrequency (value); })
        .withValueFromStringFunction (valueFromText);
}

namespace
{
// One version number for every ID; makeId stores it with each ID.
constexpr int parameterVersion = 1;

juce::ParameterID makeId (const char* id)
{
    return { id, parameterVersion };
}

juce::NormalisableRange<float> linearRange (float start, float end, float interval)
{
    // An interval of 0 leaves the range continuous. An interval of 0.1 snaps it to tenths, so -40
    // to 0 dB holds 401 values.
    return { start, end, interval };
}

juce::NormalisableRange<float> skewedRange (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);
    // Sets the skew so that normalised 0.5 maps to centre: halfway along the de-ess frequency's
    // 3000 to 12000 Hz then reads 6500 Hz rather than 7500.
    range.setSkewForCentre (centre);
    return range;
}

std::unique_ptr<SwitchParameter> makeSwitch (const char* id, const char* name, bool defaultOn)
{
    return std::make_unique<SwitchParameter> (makeId (id), name, defaultOn);
}

std::unique_ptr<FloatParameter> makeFloat (const char* id,
                                          const char* name,
                                          juce::NormalisableRange<float> range,
                                          float defaultValue,
                                          juce::AudioParameterFloatAttributes attributes)
{
    return std::make_unique<FloatParameter> (makeId (id), name, range, defaultValue, attributes);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout MarnelAudioProcessor::createParameterLayout()
{
    namespace id = ParameterIds;

    // The adds below fix the order of the parameters. There are 26 in all, the count numParameters
    // declares.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    layout.add (makeSwitch (id::deessOn, "De-Ess On", true));
    layout.add (makeFloat (id::deessAmount, "De-Ess Amount", linearRange (0.0f, 100.0f, 0.0f), 35.0f, makeUnitAttributes ("%", 0)));
    layout.add (makeFloat (id::deessFreq, "De-Ess Freq", skewedRange (3000.0f, 12000.0f, 6500.0f), 6500.0f, makeFrequencyAttributes()));

    layout.add (makeSwitch (id::compOn, "Comp On", true));
    layout.add (makeFloat (id::compThreshold, "Comp Threshold", linearRange (-40.0f, 0.0f, 0.1f), -18.0f, makeUnitAttributes ("dB", 1)));
    // The ratio has no label, because its text already ends in ":1", which valueFromText skips.
    layout.add (makeFloat (id::compRatio,
                           "Comp Ratio",
                           skewedRange (1.0f, 20.0f, 4.0f),
                           4.0f,
                           juce::AudioParameterFloatAttributes()
                               .withStringFromValueFunction ([] (float value, int) { return formatRatio (value); })
                               .withValueFromStringFunction (valueFromText)));
    layout.add (makeFloat (id::compAttack, "Comp Attack", skewedRange (0.1f, 100.0f, 10.0f), 10.0f, makeUnitAttributes ("ms", 1)));
    layout.add (makeFloat (id::compRelease, "Comp Release", skewedRange (20.0f, 1500.0f, 200.0f), 150.0f, makeUnitAttributes ("ms", 0)));
    layout.add (makeFloat (id::compDrive, "Tube Drive", linearRange (0.0f, 24.0f, 0.1f), 6.0f, makeUnitAttributes ("dB", 1)));
    layout.add (makeFloat (id::compMakeup, "Comp Makeup", linearRange (-6.0f, 24.0f, 0.1f), 4.0f, makeUnitAttributes ("dB", 1)));
    // The tube list comes from the tube models, with the first item as the default; the processor
    // rounds this index into the compressor settings.
    layout.add (std::make_unique<ChoiceParameter> (makeId (id::tubeType), "Tube", getTubeChoiceNames(), 0));

    layout.add (makeSwitch (id::delayOn, "Echo On", true));
    // Up to 2000 ms, the two seconds that prepareToPlay sizes the echo line for.
    layout.add (makeFloat (id::delayTime, "Delay Time", skewedRange (1.0f, 2000.0f, 300.0f), 350.0f, makeUnitAttributes ("ms", 0)));
    layout.add (makeFloat (id::delayFeedback, "Delay Feedback", linearRange (0.0f, 95.0f, 0.0f), 35.0f, makeUnitAttributes ("%", 0)));
    layout.add (makeFloat (id::delayTone, "Delay Tone", skewedRange (500.0f, 20000.0f, 4000.0f), 6000.0f, makeFrequencyAttributes()));
    layout.add (makeSwitch (id::delayPingPong, "Ping-Pong", false));
    layout.add (makeFloat (id::delayMix, "Delay Mix", linearRange (0.0f, 100.0f, 0.0f), 25.0f, makeUnitAttributes ("%", 0)));

    layout.add (makeSwitch (id::reverbOn, "Plate On", true));
    layout.add (makeFloat (id::reverbSize, "Reverb Size", linearRange (0.0f, 100.0f, 0.0f), 50.0f, makeUnitAttributes ("%", 0)));
    layout.add (makeFloat (id::reverbDamping, "Reverb Damping", linearRange (0.0f, 100.0f, 0.0f), 50.0f, makeUnitAttributes ("%", 0)));
    layout.add (makeFloat (id::reverbWidth, "Reverb Width", linearRange (0.0f, 100.0f, 0.0f), 100.0f, makeUnitAttributes ("%", 0)));
    // Up to 200 ms, matching the pre-delay line that prepareToPlay sizes at a fifth of a second.
    layout.add (makeFloat (id::reverbPreDelay, "Reverb Pre-Delay", linearRange (0.0f, 200.0f, 0.0f), 20.0f, makeUnitAttributes ("ms", 0)));
    layout.add (makeFloat (id::reverbLowCut, "Reverb Low Cut", skewedRange (20.0f, 1000.0f, 200.0f), 200.0f, makeFrequencyAttributes()));
    layout.add (makeFloat (id::reverbMix, "Reverb Mix", linearRange (0.0f, 100.0f, 0.0f), 20.0f, makeUnitAttributes ("%", 0)));

    layout.add (makeFloat (id::outputGain, "Output", linearRange (-24.0f, 12.0f, 0.1f), 0.0f, makeUnitAttributes ("dB", 1)));
    // The processor's constructor skips this parameter when it registers for changes that mark the
    // preset as modified.
    layout.add (std::make_unique<ChoiceParameter> (makeId (id::meterMode), "Meter Mode", juce::StringArray { "Output", "Gain Reduction" }, 0));

    return layout;
}
