#pragma once

#include <atomic>
#include <cmath>

#include <juce_audio_processors/juce_audio_processors.h>

/** A parameter's raw value as the audio side reads it: finite and inside the parameter's range
    whatever the atomic holds, so that no stage indexes memory or feeds a recursion with a value
    the parameter itself could not have. A NaN reads as the default, anything else is clamped to
    the range ends; a value in the range reads unchanged. Read once per block, not per sample. */
class BoundedParameterValue
{
public:
    BoundedParameterValue (juce::AudioProcessorValueTreeState& state, const char* parameterId)
        : source (*state.getRawParameterValue (parameterId))
    {
        const auto& parameter = *state.getParameter (parameterId);
        const auto& range = parameter.getNormalisableRange();
        start = range.start;
        end = range.end;
        fallback = parameter.convertFrom0to1 (parameter.getDefaultValue());
    }

    float load() const noexcept
    {
        const auto value = source.load();
        return std::isnan (value) ? fallback : juce::jlimit (start, end, value);
    }

    /** Sets the raw value behind the parameter's back, as the benchmarks do to change a setting
        without a host. */
    void store (float value) noexcept { source.store (value); }

private:
    std::atomic<float>& source;
    float start = 0.0f, end = 0.0f, fallback = 0.0f;
};
