#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

enum class PeerFormat
{
    lv2,
    ladspa,
    vst3
};

/** One setting of a hosted plug-in: a parameter name and a value, a number in the parameter's
    own units, "on" or "off" for a switch, or the text of a choice. */
struct PeerSetting
{
    const char* parameterName;
    const char* value;
};

/** How to find a plug-in: an LV2 URI, a LADSPA library path or a VST3 bundle path. */
struct PeerSpec
{
    const char* name;
    PeerFormat format;
    juce::String identifier;
    std::vector<PeerSetting> settings;

    /** Sets up what names and texts cannot, before preparation; may be empty. */
    std::function<void (juce::AudioPluginInstance&)> configure;
};

/** A plug-in loaded, set up and prepared: one instance for a stereo plug-in, one per channel
    for a mono one. Processes two channels in place. */
class HostedEffect
{
public:
    /** Null on failure, with the reason in error. */
    static std::unique_ptr<HostedEffect> load (juce::AudioPluginFormatManager& formats, const PeerSpec& spec,
                                               double sampleRate, int blockSize, juce::String& error);

    void process (juce::AudioBuffer<float>& stereoBlock);

    /** "LV2, stereo", "LADSPA, 2 x mono" and the like. */
    juce::String describeLayout() const;

    /** Each setting as the plug-in reports it back. */
    juce::StringArray describeSettings() const;

private:
    HostedEffect() = default;

    std::vector<std::unique_ptr<juce::AudioPluginInstance>> instances;
    PeerFormat format = PeerFormat::lv2;
    int numPorts = 2;
    juce::StringArray appliedSettings;
    juce::AudioBuffer<float> wideBlock;
    juce::MidiBuffer midi;
};

/** The description of the first plug-in found under an LV2 URI, a LADSPA library or a VST3
    bundle; null with the reason in error when there is none. */
std::unique_ptr<juce::PluginDescription> describePlugin (juce::AudioPluginFormatManager& formats, PeerFormat format,
                                                         const juce::String& identifier, juce::String& error);

/** Sets one parameter by name; false with the reason in error when it cannot. */
bool applySetting (juce::AudioPluginInstance& plugin, const PeerSetting& setting, juce::String& error);

/** Every parameter with its current value and range ends, for finding names to set. */
void printParameters (juce::AudioPluginInstance& plugin);
