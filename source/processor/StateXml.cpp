#include "StateXml.h"
#include "Utf8Validation.h"

#include <cstring>

namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

bool hasProcessingInstructionAfterTheStart (const char* text, size_t numBytes)
{
    for (size_t i = 1; i + 1 < numBytes && text[i] != 0; ++i)
        if (text[i] == '<' && text[i + 1] == '?')
            return true;

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (declaredLength <= 0)
        return {};

    const auto* text = static_cast<const char*> (data) + 8;
    const auto textLength = (size_t) juce::jmin (sizeInBytes - 8, declaredLength);

    if (! isWellFormedUtf8 (text, textLength) || hasProcessingInstructionAfterTheStart (text, textLength))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text, (int) textLength));
}
