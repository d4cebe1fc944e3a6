#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Parameter IDs, shared by the processor, the presets and the editor. They never change once
    shipped: hosts and saved projects refer to them. */
namespace ParameterIds
{
inline constexpr const char* deessOn = "deessOn";
inline constexpr const char* deessAmount = "deessAmount";
inline constexpr const char* deessFreq = "deessFreq";
inline constexpr const char* compOn = "compOn";
inline constexpr const char* compThreshold = "compThreshold";
inline constexpr const char* compRatio = "compRatio";
inline constexpr const char* compAttack = "compAttack";
inline constexpr const char* compRelease = "compRelease";
inline constexpr const char* compDrive = "compDrive";
inline constexpr const char* compMakeup = "compMakeup";
inline constexpr const char* tubeType = "tubeType";
inline constexpr const char* delayOn = "delayOn";
inline constexpr const char* delayTime = "delayTime";
inline constexpr const char* delayFeedback = "delayFeedback";
inline constexpr const char* delayTone = "delayTone";
inline constexpr const char* delayPingPong = "delayPingPong";
inline constexpr const char* delayMix = "delayMix";
inline constexpr const char* reverbOn = "reverbOn";
inline constexpr const char* reverbSize = "reverbSize";
inline constexpr const char* reverbDamping = "reverbDamping";
inline constexpr const char* reverbWidth = "reverbWidth";
inline constexpr const char* reverbPreDelay = "reverbPreDelay";
inline constexpr const char* reverbLowCut = "reverbLowCut";
inline constexpr const char* reverbMix = "reverbMix";
inline constexpr const char* outputGain = "outputGain";
inline constexpr const char* meterMode = "meterMode";
} // namespace ParameterIds

inline constexpr int numParameters = 26;

/** "35 %", "-18.0 dB": the value rounded half to even when decimals is 0, else fixed-point. */
juce::String formatValueWithUnit (float value, const juce::String& unit, int decimals);

/** "200 Hz" below 1000, "6.5 kHz" from 1000 up. */
juce::String formatFrequency (float value);

/** "4.0:1". */
juce::String formatRatio (float value);

/** Reads a value typed into a host or a knob's text box, in the parameter's own units, so that
    every text the functions above write reads back: the leading number, times 1000 when a "k"
    follows it ("6.5 kHz", "2k"); whatever else follows ("Hz", "ms", "dB", "%", ":1") is ignored.
    A text that starts with no number reads as 0, as JUCE's default reading has it; "nan" reads
    as NaN, which the parameters take as their current value. */
float valueFromText (const juce::String& text);

juce::AudioParameterFloatAttributes makeUnitAttributes (const juce::String& unit, int decimals);
juce::AudioParameterFloatAttributes makeFrequencyAttributes();
