#include "StateXml.h"
#include "Utf8Validation.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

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

/** A saved state holds some thirty tags; far more than that is not a state of ours. */
constexpr int maxTagsInState = 512;

/** JUCE's XML reader recurses once per nested element, and expands entities declared in a
    document type declaration with no limit on their recursion, so a crafted blob could overflow
    the stack of whichever host thread restores it. Saved states declare no document type, and
    bounding the number of tags bounds the nesting. */
bool isSafeToParse (const void* data, int sizeInBytes)
{
    const std::string_view text (static_cast<const char*> (data), static_cast<size_t> (juce::jmax (0, sizeInBytes)));
    const std::string_view doctype ("<!DOCTYPE");

    const auto sameLetter = [] (char a, char b) { return std::toupper (static_cast<unsigned char> (a)) == b; };

    return std::count (text.begin(), text.end(), '<') <= maxTagsInState
           && std::search (text.begin(), text.end(), doctype.begin(), doctype.end(), sameLetter) == text.end();
}
} // namespace

std::unique_ptr<juce::XmlElement> readStateXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || ! isSafeToParse (data, sizeInBytes) || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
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
