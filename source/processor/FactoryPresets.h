#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

/** One setting of a factory preset, in the parameter's own units (switches 0 or 1, choices the
    item index). */
struct PresetValue
{
    const char* parameterId;
    float value;
};

/** A factory preset: the parameters it names; every other parameter goes back to its default. */
struct FactoryPreset
{
    const char* name;
    const char* category;
    std::vector<PresetValue> values;
};

/** The 13 factory presets, in program order. Built once and shared by every instance. */
const std::vector<FactoryPreset>& getFactoryPresets();

/** The preset at a program index, or nullptr when the index is negative or past the end. */
const FactoryPreset* findFactoryPreset (int index);

/** Sets every parameter except the meter mode to the preset's value, or to its default when the
    preset does not list it, each inside its own change gesture so hosts record the jump. */
void applyPreset (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset);
