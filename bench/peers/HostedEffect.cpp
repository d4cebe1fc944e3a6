/*
 * Loads an LV2, LADSPA or VST3 plug-in through JUCE's hosting and wraps it so that a stereo block
 * can be passed through it in place. describePlugin picks the first description found under an
 * identifier. load then creates, prepares and configures one instance, or two for a one-port
 * plug-in, applying each named setting through applySetting and recording the values the plug-in
 * reports back. Numeric settings become normalised positions by bisection against the plug-in's
 * own value text. process routes the block by port count.
 */
#include "HostedEffect.h"

namespace
{
juce::AudioPluginFormat* findFormat (juce::AudioPluginFormatManager& formats, PeerFormat format)
{
    // The name must equal the format's getName() exactly; any value other than lv2 or ladspa
    // selects VST3.
    const auto* wanted = format == PeerFormat::lv2 ? "LV2" : format == PeerFormat::ladspa ? "LADSPA" : "VST3";

    for (auto* candidate : formats.getFormats())
        if (candidate->getName() == wanted)
            return candidate;

    return nullptr;
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    // The reported name is trimmed and compared ignoring case; when two parameters share a name,
    // the first one wins.
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (1024).trim().equalsIgnoreCase (name))
            return parameter;

    return nullptr;
}

bool isNumber (const juce::String& text)
{
    // Only digits, sign, point and 'e' pass, so "6000" or "-18" count as numbers while "Split"
    // goes on to choice matching.
    return text.isNotEmpty() && text.containsOnly ("0123456789.-+e");
}

/** The value the plug-in reports for a normalised position, as a number. */
double reportedValue (juce::AudioProcessorParameter& parameter, float normalised)
{
    // Leaves the parameter at this position; the caller sets the final position afterwards.
    parameter.setValue (normalised);
    return parameter.getCurrentValueAsText().getDoubleValue();
}

/** Hosted parameters take normalised values whose mapping (linear, logarithmic, scaled by the
    rate) only the plug-in's wrapper knows, so the position is found by bisection on what the
    plug-in reports back. */
bool setNumber (juce::AudioProcessorParameter& parameter, double target, juce::String& error)
{
    auto lo = 0.0f;
    auto hi = 1.0f;
    const auto atLo = reportedValue (parameter, lo);
    const auto atHi = reportedValue (parameter, hi);
    // Lets the bisection also work for parameters whose reported value falls as the position
    // rises.
    const auto rising = atHi >= atLo;

    // The 1e-6 tolerance lets a target that matches an end value only up to rounding of the
    // reported text pass.
    if (target < juce::jmin (atLo, atHi) - 1.0e-6 || target > juce::jmax (atLo, atHi) + 1.0e-6)
    {
        error = "value " + juce::String (target) + " outside " + juce::String (atLo) + " ... " + juce::String (atHi);
        return false;
    }

    // Each step halves the bracket [lo, hi] around the target; for a rising parameter, a reading
    // below the target at mid moves lo up.
    for (auto step = 0; step < 40; ++step)
    {
        const auto mid = 0.5f * (lo + hi);
        const auto below = reportedValue (parameter, mid) < target;

        if (below == rising)
            lo = mid;
        else
            hi = mid;
    }

    // Both bracket ends are read again and the nearer one is set, rather than leaving the
    // parameter on the last probe.
    const auto loError = std::abs (reportedValue (parameter, lo) - target);
    const auto hiError = std::abs (reportedValue (parameter, hi) - target);
    parameter.setValue (loError <= hiError ? lo : hi);
    return true;
}
} // namespace

std::unique_ptr<juce::PluginDescription> describePlugin (juce::AudioPluginFormatManager& formats, PeerFormat format,
                                                         const juce::String& identifier, juce::String& error)
{
    auto* pluginFormat = findFormat (formats, format);

    if (pluginFormat == nullptr)
    {
        error = "this host was built without that plug-in format";
        return {};
    }

    juce::OwnedArray<juce::PluginDescription> found;
    pluginFormat->findAllTypesForFile (found, identifier);

    if (found.isEmpty())
    {
        error = "not found (is its Debian package installed?)";
        return {};
    }

    return std::make_unique<juce::PluginDescription> (*found.getFirst());
}

bool applySetting (juce::AudioPluginInstance& plugin, const PeerSetting& setting, juce::String& error)
{
    auto* parameter = findParameter (plugin, setting.parameterName);

    if (parameter == nullptr)
    {
        error = "no parameter named \"" + juce::String (setting.parameterName) + "\"";
        return false;
    }

    const juce::String text (setting.value);

    // Any value other than "on" (in any case) or "1" switches off, and "on" or "off" is treated as
    // a switch even on a non-boolean parameter.
    if (parameter->isBoolean() || text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("off"))
    {
        parameter->setValue (text.equalsIgnoreCase ("on") || text == "1" ? 1.0f : 0.0f);
        return true;
    }

    if (isNumber (text))
        return setNumber (*parameter, text.getDoubleValue(), error);

    // A choice is set from its text and read back; a case-sensitive mismatch means the plug-in did
    // not know that choice.
    parameter->setValue (parameter->getValueForText (text));

    if (parameter->getCurrentValueAsText() != text)
    {
        error = "\"" + juce::String (setting.parameterName) + "\" has no choice \"" + text + "\"";
        return false;
    }

    return true;
}

void printParameters (juce::AudioPluginInstance& plugin)
{
    std::printf ("%s: %d in, %d out\n", plugin.getName().toRawUTF8(), plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());

    for (auto* parameter : plugin.getParameters())
    {
        const auto current = parameter->getValue();
        const auto low = parameter->getText (0.0f, 64);
        const auto high = parameter->getText (1.0f, 64);
        // Puts back the value read before the range ends were queried, so listing leaves each
        // parameter where it was.
        parameter->setValue (current);
        std::printf ("  [%d] \"%s\" = %s   (%s ... %s)\n", parameter->getParameterIndex(), parameter->getName (1024).toRawUTF8(),
                     parameter->getCurrentValueAsText().toRawUTF8(), low.toRawUTF8(), high.toRawUTF8());
    }
}

std::unique_ptr<HostedEffect> HostedEffect::load (juce::AudioPluginFormatManager& formats, const PeerSpec& spec,
                                                  double sampleRate, int blockSize, juce::String& error)
{
    const auto description = describePlugin (formats, spec.format, spec.identifier, error);

    if (description == nullptr)
        return {};

    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<HostedEffect> effect (new HostedEffect());
    effect->format = spec.format;

    // Used for both instances of a mono plug-in, so each gets the same preparation, settings and
    // configure call; any failure is written into the caller's error.
    const auto createInstance = [&]() -> std::unique_ptr<juce::AudioPluginInstance>
    {
        auto instance = formats.createPluginInstance (*description, sampleRate, blockSize, error);

        if (instance == nullptr)
            return {};

        // After preparing: JUCE's LV2 hosting makes a new instance there, from the ports'
        // values, which a setting made before would not have reached yet.
        instance->setNonRealtime (false);
        instance->prepareToPlay (sampleRate, blockSize);

        for (const auto& setting : spec.settings)
            if (! applySetting (*instance, setting, error))
                return {};

        if (spec.configure)
            spec.configure (*instance);

        return instance;
    };

    auto first = createInstance();

    if (first == nullptr)
        return {};

    const auto ins = first->getTotalNumInputChannels();
    const auto outs = first->getTotalNumOutputChannels();
    // The wider side decides the routing in process: 1 means two mono instances, 2 one stereo
    // instance, and more one instance fed through wideBlock.
    effect->numPorts = juce::jmax (ins, outs);
    effect->instances.push_back (std::move (first));

    // A mono plug-in gets one instance per channel, as a host runs it on a stereo track.
    if (effect->numPorts == 1)
    {
        auto second = createInstance();

        if (second == nullptr)
            return {};

        effect->instances.push_back (std::move (second));
    }

    // Allocated once here, so process needs no allocation for plug-ins with more than two ports.
    effect->wideBlock.setSize (juce::jmax (2, effect->numPorts), blockSize);

    // Read back from the first instance after configure has run, so the list shows what the
    // plug-in made of each setting.
    for (const auto& setting : spec.settings)
        if (auto* parameter = findParameter (*effect->instances.front(), setting.parameterName))
            effect->appliedSettings.add (juce::String (setting.parameterName) + " " + parameter->getCurrentValueAsText());

    return effect;
}

void HostedEffect::process (juce::AudioBuffer<float>& stereoBlock)
{
    const auto numSamples = stereoBlock.getNumSamples();

    if (numPorts == 1)
    {
        for (size_t c = 0; c < 2; ++c)
        {
            auto* channel = stereoBlock.getWritePointer (static_cast<int> (c));
            // Wraps the channel's own memory as a one-channel buffer, so instance c processes that
            // channel in place.
            juce::AudioBuffer<float> view (&channel, 1, numSamples);
            instances[c]->processBlock (view, midi);
        }

        return;
    }

    if (numPorts == 2)
    {
        instances.front()->processBlock (stereoBlock, midi);
        return;
    }

    // Side-chain inputs hear the signal itself, as with an internal side chain.
    for (auto c = 0; c < numPorts; ++c)
        wideBlock.copyFrom (c, 0, stereoBlock, c % 2, 0, numSamples);

    juce::AudioBuffer<float> view (wideBlock.getArrayOfWritePointers(), numPorts, numSamples);
    instances.front()->processBlock (view, midi);

    for (auto c = 0; c < 2; ++c)
        stereoBlock.copyFrom (c, 0, view, c, 0, numSamples);
}

juce::String HostedEffect::describeLayout() const
{
    const auto* formatName = format == PeerFormat::lv2 ? "LV2" : format == PeerFormat::ladspa ? "LADSPA" : "VST3";
    const auto layout = numPorts == 1 ? juce::String ("2 x mono") : numPorts == 2 ? juce::String ("stereo") : juce::String (numPorts) + " ports";
    return juce::String (formatName) + ", " + layout;
}

juce::StringArray HostedEffect::describeSettings() const
{
    return appliedSettings;
}
