#include "StateXml.h"
#include "Utf8Validation.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

bool hasProcessingInstructionAfterTheStart (std::string_view text)
{
    return text.find ("<?", 1) != std::string_view::npos;
}

bool isDecimalDigit (char c) { return c >= '0' && c <= '9'; }
bool isHexDigit (char c)     { return isDecimalDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char toLowerAscii (char c)   { return c >= 'A' && c <= 'Z' ? (char) (c - 'A' + 'a') : c; }

/** True when `text`, from its `&`, begins with a complete character reference of a form JUCE's
    reader finishes: five entities by name (in any case), `&#` with up to 12 decimal digits or `&#x`
    with up to 8 hex digits, each closed by `;`. */
bool beginsWithCompleteReference (std::string_view text)
{
    static constexpr std::array<std::string_view, 5> namedEntities { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" };
    const auto sameLetter = [] (char inEntity, char inText) { return toLowerAscii (inText) == inEntity; };

    for (const auto entity : namedEntities)
        if (text.size() >= entity.size() && std::equal (entity.begin(), entity.end(), text.begin(), sameLetter))
            return true;

    if (text.size() < 2 || text[1] != '#')
        return false;

    const auto isHex = text.size() > 2 && (text[2] == 'x' || text[2] == 'X');
    const auto firstDigit = isHex ? size_t { 3 } : size_t { 2 };
    const auto maxDigits = isHex ? size_t { 8 } : size_t { 12 };

    auto end = firstDigit;
    while (end < text.size() && (isHex ? isHexDigit (text[end]) : isDecimalDigit (text[end])))
        ++end;

    const auto numDigits = end - firstDigit;
    return numDigits > 0 && numDigits <= maxDigits && end < text.size() && text[end] == ';';
}

/** JUCE's reader steps over the character on which a `&#x` reference breaks off, so when the text
    ends inside one it reads on past the end of its buffer. It reads an unknown entity's name again
    as XML, where a reference inside the name ends the same way. Each `&` must therefore begin a
    complete reference of a form the reader finishes; a saved state holds no other. */
bool hasOnlyCompleteReferences (std::string_view text)
{
    for (auto i = text.find ('&'); i != std::string_view::npos; i = text.find ('&', i + 1))
        if (! beginsWithCompleteReference (text.substr (i)))
            return false;

    return true;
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
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    const auto textLength = (size_t) juce::jmin (sizeInBytes - 8, declaredLength);

    if (declaredLength <= 0 || textLength > maxStateTextSize || ! isSafeToParse (data, sizeInBytes))
        return {};

    const std::string_view declared (static_cast<const char*> (data) + 8, textLength);

    // The text ends at its first NUL, as JUCE reads it. A saved state's NUL comes after its text,
    // so anything but NULs behind one is a damaged blob.
    const auto text = declared.substr (0, declared.find ('\0'));

    if (declared.find_first_not_of ('\0', text.size()) != std::string_view::npos)
        return {};

    if (! isWellFormedUtf8 (text.data(), text.size()) || hasProcessingInstructionAfterTheStart (text) || ! hasOnlyCompleteReferences (text))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
}
