#pragma once

#include <cstddef>
#include <optional>

#include <juce_core/juce_core.h>

namespace testing_helpers
{
/** Any bytes in the layout copyXmlToBinary writes a state in: the magic number, the text's length
    (or the length given), the text and a terminating zero. */
inline juce::MemoryBlock binaryXmlBlob (const void* text, size_t size, std::optional<int> declaredLength = {})
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt (declaredLength.value_or ((int) size));
    out.write (text, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}
} // namespace testing_helpers
