#include <juce_core/juce_core.h>

#include <iostream>

// Prints the plug-in state that the standalone program keeps in its own settings file ("filterState",
// written when the window is closed): the preset, its modified mark and the skin, then one line per
// parameter, each as "name=value". The end-to-end tests read the program's state through it.
namespace
{
// JUCE's binary XML: a magic number, the text's length, the text.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

int fail (const juce::String& message)
{
    std::cerr << "SelvaneStateDump: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::cerr << "usage: SelvaneStateDump <the standalone program's Selvane.settings>" << std::endl;
        return 2;
    }

    const auto settings = juce::parseXML (juce::File (juce::CharPointer_UTF8 (argv[1])));

    if (settings == nullptr)
        return fail ("cannot read the settings file");

    juce::String encoded;

    for (auto* value : settings->getChildWithTagNameIterator ("VALUE"))
        if (value->getStringAttribute ("name") == "filterState")
            encoded = value->getStringAttribute ("val");

    juce::MemoryBlock blob;

    if (encoded.isEmpty() || ! blob.fromBase64Encoding (encoded) || blob.getSize() < 8)
        return fail ("the settings file holds no saved state");

    juce::MemoryInputStream in (blob, false);
    const auto magic = static_cast<juce::uint32> (in.readInt());
    const auto length = static_cast<size_t> (static_cast<juce::uint32> (in.readInt()));

    if (magic != binaryXmlMagic || length > blob.getSize() - 8)
        return fail ("the saved state is not binary XML");

    const auto state = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (length)));

    if (state == nullptr || ! state->hasTagName ("PARAMS"))
        return fail ("the saved state holds no parameters");

    for (const auto* property : { "preset", "presetModified", "skinChoice" })
        std::cout << property << "=" << state->getStringAttribute (property) << "\n";

    for (auto* parameter : state->getChildWithTagNameIterator ("PARAM"))
        std::cout << parameter->getStringAttribute ("id") << "=" << parameter->getStringAttribute ("value") << "\n";

    return 0;
}
