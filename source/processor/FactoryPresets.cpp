/*
 * Holds the factory presets as a table of parameter IDs and values in each parameter's own units,
 * builds that table once on first use, finds a preset by program index and applies one to a
 * processor's parameter tree. makeFactoryPresets is reached only through getFactoryPresets, which
 * keeps its result in a function-local static, so findFactoryPreset and every other caller share
 * one list whose order is the program order. applyPreset visits every ranged parameter of the
 * processor, not just those a preset names, which is what makes an omitted parameter fall back to
 * its default.
 */
#include "FactoryPresets.h"

#include "Parameters.h"

namespace
{
// Entries are plain values, not normalised ones: switches are 0 or 1, choices an item index, the
// rest a value inside the parameter's own range. applyPreset snaps each to a legal value before
// converting it, so an entry outside a parameter's range lands on the nearest end rather than
// failing.
std::vector<FactoryPreset> makeFactoryPresets()
{
    namespace id = ParameterIds;

    // Each brace group is a name, a category, then the settings that preset changes. Presets with
    // delay or reverb switched off name only the switch, so that effect's other parameters return
    // to their defaults when applied. "Default" names nothing and so resets every parameter except
    // the meter mode. A preset's position in this list is the program index findFactoryPreset
    // takes, so inserting one moves every later index.
    return {
        { "Default", "", {} },
        { "Pop Vocal",
          "Music",
          { { id::deessOn, 1.0f }, { id::deessAmount, 40.0f }, { id::deessFreq, 7000.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -20.0f }, { id::compRatio, 4.0f }, { id::compAttack, 8.0f },
            { id::compRelease, 120.0f }, { id::compDrive, 6.0f }, { id::compMakeup, 5.7f }, { id::tubeType, 2.0f },
            { id::delayOn, 1.0f }, { id::delayTime, 375.0f }, { id::delayFeedback, 25.0f }, { id::delayTone, 5000.0f },
            { id::delayPingPong, 0.0f }, { id::delayMix, 15.0f },
            { id::reverbOn, 1.0f }, { id::reverbSize, 45.0f }, { id::reverbDamping, 50.0f }, { id::reverbWidth, 100.0f },
            { id::reverbPreDelay, 30.0f }, { id::reverbLowCut, 250.0f }, { id::reverbMix, 18.0f } } },
        { "Rock Vocal",
          "Music",
          { { id::deessOn, 1.0f }, { id::deessAmount, 35.0f }, { id::deessFreq, 6000.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -22.0f }, { id::compRatio, 6.0f }, { id::compAttack, 5.0f },
            { id::compRelease, 100.0f }, { id::compDrive, 14.0f }, { id::compMakeup, 8.8f }, { id::tubeType, 0.0f },
            { id::delayOn, 1.0f }, { id::delayTime, 110.0f }, { id::delayFeedback, 10.0f }, { id::delayTone, 4000.0f },
            { id::delayPingPong, 0.0f }, { id::delayMix, 18.0f },
            { id::reverbOn, 1.0f }, { id::reverbSize, 30.0f }, { id::reverbDamping, 55.0f }, { id::reverbWidth, 90.0f },
            { id::reverbPreDelay, 15.0f }, { id::reverbLowCut, 300.0f }, { id::reverbMix, 10.0f } } },
        { "Ballad",
          "Music",
          { { id::deessOn, 1.0f }, { id::deessAmount, 35.0f }, { id::deessFreq, 6500.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -20.0f }, { id::compRatio, 3.0f }, { id::compAttack, 15.0f },
            { id::compRelease, 300.0f }, { id::compDrive, 6.0f }, { id::compMakeup, 3.2f }, { id::tubeType, 7.0f },
            { id::delayOn, 1.0f }, { id::delayTime, 500.0f }, { id::delayFeedback, 35.0f }, { id::delayTone, 4500.0f },
            { id::delayPingPong, 1.0f }, { id::delayMix, 18.0f },
            { id::reverbOn, 1.0f }, { id::reverbSize, 75.0f }, { id::reverbDamping, 40.0f }, { id::reverbWidth, 100.0f },
            { id::reverbPreDelay, 40.0f }, { id::reverbLowCut, 250.0f }, { id::reverbMix, 28.0f } } },
        { "Soul Glue",
          "Music",
          { { id::deessOn, 1.0f }, { id::deessAmount, 30.0f }, { id::deessFreq, 6500.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -24.0f }, { id::compRatio, 3.0f }, { id::compAttack, 20.0f },
            { id::compRelease, 400.0f }, { id::compDrive, 10.0f }, { id::compMakeup, 8.7f }, { id::tubeType, 6.0f },
            { id::delayOn, 1.0f }, { id::delayTime, 250.0f }, { id::delayFeedback, 20.0f }, { id::delayTone, 3500.0f },
            { id::delayPingPong, 0.0f }, { id::delayMix, 10.0f },
            { id::reverbOn, 1.0f }, { id::reverbSize, 50.0f }, { id::reverbDamping, 55.0f }, { id::reverbWidth, 100.0f },
            { id::reverbPreDelay, 25.0f }, { id::reverbLowCut, 250.0f }, { id::reverbMix, 16.0f } } },
        { "Rap / Hip-Hop",
          "Music",
          { { id::deessOn, 1.0f }, { id::deessAmount, 50.0f }, { id::deessFreq, 6500.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -18.0f }, { id::compRatio, 5.0f }, { id::compAttack, 3.0f },
            { id::compRelease, 80.0f }, { id::compDrive, 4.0f }, { id::compMakeup, 6.6f }, { id::tubeType, 8.0f },
            { id::delayOn, 1.0f }, { id::delayTime, 250.0f }, { id::delayFeedback, 10.0f }, { id::delayTone, 3500.0f },
            { id::delayPingPong, 1.0f }, { id::delayMix, 8.0f },
            { id::reverbOn, 1.0f }, { id::reverbSize, 20.0f }, { id::reverbDamping, 60.0f }, { id::reverbWidth, 80.0f },
            { id::reverbPreDelay, 10.0f }, { id::reverbLowCut, 350.0f }, { id::reverbMix, 6.0f } } },
        { "Podcast",
          "Speech",
          { { id::deessOn, 1.0f }, { id::deessAmount, 45.0f }, { id::deessFreq, 6500.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -24.0f }, { id::compRatio, 4.0f }, { id::compAttack, 10.0f },
            { id::compRelease, 150.0f }, { id::compDrive, 3.0f }, { id::compMakeup, 8.9f }, { id::tubeType, 1.0f },
            { id::delayOn, 0.0f },
            { id::reverbOn, 0.0f } } },
        { "Voice-Over",
          "Speech",
          { { id::deessOn, 1.0f }, { id::deessAmount, 50.0f }, { id::deessFreq, 6000.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -28.0f }, { id::compRatio, 6.0f }, { id::compAttack, 5.0f },
            { id::compRelease, 120.0f }, { id::compDrive, 5.0f }, { id::compMakeup, 14.0f }, { id::tubeType, 4.0f },
            { id::delayOn, 0.0f },
            { id::reverbOn, 0.0f } } },
        { "Hot Tube",
          "Character",
          { { id::deessOn, 1.0f }, { id::deessAmount, 35.0f }, { id::deessFreq, 6500.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -20.0f }, { id::compRatio, 4.0f }, { id::compAttack, 8.0f },
            { id::compRelease, 150.0f }, { id::compDrive, 22.0f }, { id::compMakeup, 6.7f }, { id::tubeType, 0.0f },
            { id::delayOn, 0.0f },
            { id::reverbOn, 1.0f }, { id::reverbSize, 35.0f }, { id::reverbDamping, 50.0f }, { id::reverbWidth, 90.0f },
            { id::reverbPreDelay, 20.0f }, { id::reverbLowCut, 250.0f }, { id::reverbMix, 10.0f } } },
        { "Vintage Radio",
          "Character",
          { { id::deessOn, 1.0f }, { id::deessAmount, 30.0f }, { id::deessFreq, 5000.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -16.0f }, { id::compRatio, 8.0f }, { id::compAttack, 5.0f },
            { id::compRelease, 100.0f }, { id::compDrive, 18.0f }, { id::compMakeup, 4.9f }, { id::tubeType, 3.0f },
            { id::delayOn, 0.0f },
            { id::reverbOn, 1.0f }, { id::reverbSize, 15.0f }, { id::reverbDamping, 70.0f }, { id::reverbWidth, 30.0f },
            { id::reverbPreDelay, 5.0f }, { id::reverbLowCut, 500.0f }, { id::reverbMix, 8.0f } } },
        { "Slapback 50s",
          "Character",
          { { id::deessOn, 1.0f }, { id::deessAmount, 30.0f }, { id::deessFreq, 6500.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -18.0f }, { id::compRatio, 4.0f }, { id::compAttack, 10.0f },
            { id::compRelease, 150.0f }, { id::compDrive, 10.0f }, { id::compMakeup, 2.4f }, { id::tubeType, 4.0f },
            { id::delayOn, 1.0f }, { id::delayTime, 120.0f }, { id::delayFeedback, 5.0f }, { id::delayTone, 3500.0f },
            { id::delayPingPong, 0.0f }, { id::delayMix, 30.0f },
            { id::reverbOn, 1.0f }, { id::reverbSize, 25.0f }, { id::reverbDamping, 60.0f }, { id::reverbWidth, 70.0f },
            { id::reverbPreDelay, 10.0f }, { id::reverbLowCut, 300.0f }, { id::reverbMix, 8.0f } } },
        { "Dub Echo",
          "Effects",
          { { id::deessOn, 1.0f }, { id::deessAmount, 35.0f }, { id::deessFreq, 6500.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -20.0f }, { id::compRatio, 4.0f }, { id::compAttack, 10.0f },
            { id::compRelease, 150.0f }, { id::compDrive, 8.0f }, { id::compMakeup, 6.2f }, { id::tubeType, 6.0f },
            { id::delayOn, 1.0f }, { id::delayTime, 375.0f }, { id::delayFeedback, 70.0f }, { id::delayTone, 2500.0f },
            { id::delayPingPong, 1.0f }, { id::delayMix, 30.0f },
            { id::reverbOn, 1.0f }, { id::reverbSize, 55.0f }, { id::reverbDamping, 60.0f }, { id::reverbWidth, 100.0f },
            { id::reverbPreDelay, 20.0f }, { id::reverbLowCut, 300.0f }, { id::reverbMix, 15.0f } } },
        { "Huge Plate",
          "Effects",
          { { id::deessOn, 1.0f }, { id::deessAmount, 40.0f }, { id::deessFreq, 7000.0f },
            { id::compOn, 1.0f }, { id::compThreshold, -20.0f }, { id::compRatio, 3.0f }, { id::compAttack, 12.0f },
            { id::compRelease, 250.0f }, { id::compDrive, 5.0f }, { id::compMakeup, 2.8f }, { id::tubeType, 5.0f },
            { id::delayOn, 1.0f }, { id::delayTime, 500.0f }, { id::delayFeedback, 40.0f }, { id::delayTone, 4000.0f },
            { id::delayPingPong, 1.0f }, { id::delayMix, 15.0f },
            { id::reverbOn, 1.0f }, { id::reverbSize, 90.0f }, { id::reverbDamping, 30.0f }, { id::reverbWidth, 100.0f },
            { id::reverbPreDelay, 60.0f }, { id::reverbLowCut, 300.0f }, { id::reverbMix, 35.0f } } },
    };
}
} // namespace

// Returns a reference to the one list; since it is a const static, references and pointers into
// it, such as those findFactoryPreset hands out, stay valid until the program ends.
const std::vector<FactoryPreset>& getFactoryPresets()
{
    // C++ builds a function-local static on the first call and only once, even when several
    // threads make that first call together; later calls just return it.
    static const auto presets = makeFactoryPresets();
    return presets;
}

// Example with the 13 presets: index 0 gives "Default", 12 gives "Huge Plate" and 13 gives
// nullptr. -1 becomes a value far above the size after the cast to unsigned int, so it also gives
// nullptr.
const FactoryPreset* findFactoryPreset (int index)
{
    const auto& presets = getFactoryPresets();

    // The unsigned comparison turns away negative indices too.
    const auto position = static_cast<size_t> (static_cast<unsigned int> (index));
    return position < presets.size() ? &presets[position] : nullptr;
}

// Calls begin, set and end for each ranged parameter, whether or not the preset changes its value,
// so one call produces a notification for every such parameter.
void applyPreset (juce::AudioProcessorValueTreeState& parameters, const FactoryPreset& preset)
{
    for (auto* parameter : parameters.processor.getParameters())
    {
        // Parameters that are not a RangedAudioParameter have no ID or range to match against and
        // are skipped, as is a null entry.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        // The meter mode is a display choice, not part of the sound.
        if (ranged == nullptr || ranged->getParameterID() == ParameterIds::meterMode)
            continue;

        // Example for a linear range of 0 to 100 with step 1: an entry of 37.4 snaps to 37 and
        // converts to 0.37, and an entry of 120 snaps to 100 and converts to 1. A skewed range
        // gives a different fraction for the same value.
        const auto& range = ranged->getNormalisableRange();
        // The default is already normalised, so it is used as is; only preset entries, which are
        // in real units, go through the range conversion.
        auto normalised = ranged->getDefaultValue();

        // No early exit: a later entry for the same parameter overrides an earlier one.
        for (const auto& entry : preset.values)
            if (ranged->getParameterID() == entry.parameterId)
                normalised = range.convertTo0to1 (range.snapToLegalValue (entry.value));

        // The gesture brackets each parameter on its own, so a host writing automation records one
        // step per parameter instead of one gesture spanning the whole preset.
        ranged->beginChangeGesture();
        ranged->setValueNotifyingHost (normalised);
        ranged->endChangeGesture();
    }
}
