#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_helpers
{
/** JUCE's VST3 host saves a plug-in as binary XML holding each part's bytes in base64; the
    component's part is what the plug-in's wrapper wrote. Empty when there is none. */
inline juce::MemoryBlock componentStateOf (const juce::MemoryBlock& hostState)
{
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;
    juce::MemoryBlock result;

    if (component == nullptr || ! result.fromBase64Encoding (component->getAllSubText().trim()))
        return {};

    return result;
}

/** What a host saved for the plug-in, with `componentState` where the component's bytes were: a
    damaged or crafted project as the host reads it back. Empty when the host saved no component. */
inline juce::MemoryBlock hostStateWithComponentState (const juce::MemoryBlock& hostState, const juce::MemoryBlock& componentState)
{
    auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = hostXml != nullptr ? hostXml->getChildByName ("IComponent") : nullptr;

    if (component == nullptr)
        return {};

    component->deleteAllTextElements();
    component->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (*hostXml, result);
    return result;
}
} // namespace testing_helpers
