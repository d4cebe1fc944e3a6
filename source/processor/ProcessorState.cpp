#include "PluginProcessor.h"
#include "StateXml.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

namespace
{
const juce::Identifier stateType { "PARAMS" };
const juce::Identifier parameterRecordType { "PARAM" };
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
const juce::Identifier presetProperty { "preset" };
const juce::Identifier presetModifiedProperty { "presetModified" };
const juce::Identifier skinChoiceProperty { "skinChoice" };

/** JUCE's number reader gathers an exponent in an int, which overflows from its tenth digit on.
    No state of ours writes such a number, so a value with one counts as unreadable. */
bool hasOverlongExponent (const juce::String& text)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (c != 'e' && c != 'E')
            continue;

        if (*p == '+' || *p == '-')
            ++p;

        while (*p == '0')
            ++p;

        auto digits = 0;

        for (; p.isDigit(); ++p)
            if (++digits >= 10)
                return true;
    }

    return false;
}

struct RestoredValue
{
    juce::RangedAudioParameter* parameter;
    float normalisedValue;
};

/** The record a restored tree holds for a parameter: the first child carrying its ID, or a new
    empty one. The value-tree state binds a parameter to the last child with its ID while
    restoring reads the first, so later copies are dropped: otherwise the next save would put the
    parameter's value into a record the following restore never reads. */
juce::ValueTree takeParameterRecord (juce::ValueTree& state, const juce::String& parameterId)
{
    juce::ValueTree first;

    for (auto index = 0; index < state.getNumChildren();)
    {
        auto child = state.getChild (index);

        if (child[idProperty].toString() != parameterId)
        {
            ++index;
        }
        else if (! first.isValid())
        {
            first = child;
            ++index;
        }
        else
        {
            state.removeChild (index, nullptr);
        }
    }

    if (! first.isValid())
    {
        first = juce::ValueTree (parameterRecordType, { { idProperty, parameterId } });
        state.appendChild (first, nullptr);
    }

    return first;
}

/** Works out the value each parameter takes from a restored tree and writes it into the
    parameter's record before the tree goes live. The value-tree state applies the records itself
    when the tree is replaced: a record without a value would reset its parameter to the default
    and a NaN would reach the audio thread, so those records, and those whose value cannot be
    read, get the parameter's present value, which the parameter then keeps. Returns the
    parameters to set, with their normalised values. */
std::vector<RestoredValue> settleParameterRecords (juce::ValueTree& state, juce::AudioProcessorValueTreeState& parameters)
{
    std::vector<RestoredValue> restored;

    for (auto* parameter : parameters.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);

        if (ranged == nullptr)
            continue;

        const auto id = ranged->getParameterID();
        auto record = takeParameterRecord (state, id);
        const auto* stored = record.getPropertyPointer (valueProperty);
        const auto readable = stored != nullptr && ! hasOverlongExponent (stored->toString());
        const auto value = readable ? static_cast<float> (*stored) : std::numeric_limits<float>::quiet_NaN();

        if (std::isnan (value))
        {
            record.setProperty (valueProperty, parameters.getRawParameterValue (id)->load(), nullptr);
            continue;
        }

        const auto& range = ranged->getNormalisableRange();
        const auto legalValue = range.snapToLegalValue (value);
        record.setProperty (valueProperty, legalValue, nullptr);
        restored.push_back ({ ranged, range.convertTo0to1 (legalValue) });
    }

    return restored;
}
} // namespace

void MarnelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = [this]
    {
        const juce::ScopedLock lock (stateTreeLock);
        return parameters.copyState();
    }();

    state.setProperty (presetProperty, currentProgram.load(), nullptr);
    state.setProperty (presetModifiedProperty, presetModified.load(), nullptr);

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void MarnelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = readStateXml (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (stateType.toString()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);
    const auto restoredValues = settleParameterRecords (newState, parameters);

    // Read before the tree goes live, where the editor may change its root properties.
    const auto program = juce::jlimit (0, getNumPrograms() - 1, static_cast<int> (newState.getProperty (presetProperty, 0)));
    const auto modified = static_cast<bool> (newState.getProperty (presetModifiedProperty, false));

    loadingState.exchange (true);

    {
        const juce::ScopedLock lock (stateTreeLock);
        parameters.replaceState (newState);
    }

    for (const auto& restored : restoredValues)
        restored.parameter->setValueNotifyingHost (restored.normalisedValue);

    loadingState.exchange (false);
    currentProgram.exchange (program);
    presetModified.exchange (modified);
}

void MarnelAudioProcessor::setSkinChoice (const juce::String& skinName)
{
    const juce::ScopedLock lock (stateTreeLock);
    parameters.state.setProperty (skinChoiceProperty, skinName, nullptr);
}

juce::String MarnelAudioProcessor::getSkinChoice() const
{
    const juce::ScopedLock lock (stateTreeLock);
    return parameters.state.getProperty (skinChoiceProperty).toString();
}
