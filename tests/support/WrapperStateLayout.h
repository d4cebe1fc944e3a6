#pragma once

#include <cstring>
#include <optional>

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace testing_helpers
{
/** What JUCE's VST3 wrapper puts behind the processor's state: an int64 0, its private tree, the
    tree's size and then these characters. */
constexpr const char* privateSectionIdentifier = "JUCEPrivateData";

/** A component state laid out as the wrapper lays it out, with the tree's size in the size field
    unless another is given. */
inline juce::MemoryBlock withPrivateSection (const juce::MemoryBlock& processorPart, const juce::MemoryBlock& tree,
                                             std::optional<juce::uint64> sizeField = {})
{
    juce::MemoryOutputStream out;

    if (! processorPart.isEmpty())
        out.write (processorPart.getData(), processorPart.getSize());

    out.writeInt64 (0);

    if (! tree.isEmpty())
        out.write (tree.getData(), tree.getSize());

    out.writeInt64 ((juce::int64) sizeField.value_or (tree.getSize()));
    out << privateSectionIdentifier;
    return out.getMemoryBlock();
}

/** The processor's bytes and the private tree of a component state the wrapper wrote; empty when
    it ends in no private section. */
struct ComponentStateParts
{
    juce::MemoryBlock processorPart, tree;
};

inline ComponentStateParts splitComponentState (const juce::MemoryBlock& state)
{
    const auto identifierSize = std::strlen (privateSectionIdentifier);
    const auto* bytes = static_cast<const char*> (state.getData());

    if (state.getSize() < identifierSize + 16 || std::memcmp (bytes + state.getSize() - identifierSize, privateSectionIdentifier, identifierSize) != 0)
        return {};

    juce::uint64 treeSize = 0;
    std::memcpy (&treeSize, bytes + state.getSize() - identifierSize - 8, 8);
    treeSize = juce::ByteOrder::swapIfBigEndian (treeSize);

    if (treeSize > state.getSize() - identifierSize - 16)
        return {};

    const auto treeStart = state.getSize() - identifierSize - 8 - (size_t) treeSize;
    return { juce::MemoryBlock (bytes, treeStart - 8), juce::MemoryBlock (bytes + treeStart, (size_t) treeSize) };
}

/** A tree's bytes as ValueTree::writeToStream lays them out, named as the wrapper names its tree,
    with `body` writing what follows the name. */
template <typename Body>
juce::MemoryBlock privateTree (Body&& body)
{
    juce::MemoryOutputStream out;
    out.writeString (privateSectionIdentifier);
    body (out);
    return out.getMemoryBlock();
}

/** A child as ValueTree::writeToStream writes one with no properties and no children. */
inline void writeChildWithNothingBelow (juce::MemoryOutputStream& out)
{
    out.writeString ("a");
    out.writeCompressedInt (0);
    out.writeCompressedInt (0);
}

/** A child without a type, where JUCE's reader stops reading a node's children. */
inline void writeChildWithoutAType (juce::MemoryOutputStream& out)
{
    out.writeByte (0);
}

/** A private tree of exactly `treeSize` bytes whose root's children each declare as many
    children as there are bytes left behind that count, then stop at a child without a type. Every
    count fits the bytes left, but JUCE's reader would reserve storage for each sibling's whole
    count: some 2.9 GB in 64 KiB. */
inline juce::MemoryBlock siblingsDeclaringTheBytesLeft (size_t treeSize)
{
    return privateTree ([treeSize] (juce::MemoryOutputStream& out)
    {
        // Five bytes each, so a count can be known before it is written.
        const auto writeCountOfTheBytesLeft = [&out, treeSize] (size_t divisor)
        {
            const auto left = treeSize - (size_t) out.getDataSize() - 5;
            out.writeByte (4);
            out.writeInt ((int) (left / divisor));
        };

        out.writeCompressedInt (0);
        writeCountOfTheBytesLeft (9);

        while ((size_t) out.getDataSize() + 10 <= treeSize)
        {
            out.writeString ("a");
            out.writeCompressedInt (0);
            writeCountOfTheBytesLeft (1);
            writeChildWithoutAType (out);
        }

        out.writeRepeatedByte (0, treeSize - (size_t) out.getDataSize());
    });
}

/** The wrapper's tree as JUCE writes it, with the bypass given and a binary property that pads
    it to exactly `treeSize` bytes. */
inline juce::MemoryBlock privateTreeOfSize (size_t treeSize, bool bypass)
{
    const auto treeWithPadding = [bypass] (size_t padding)
    {
        juce::ValueTree tree (privateSectionIdentifier);
        tree.setProperty ("Bypass", bypass, nullptr).setProperty ("pad", juce::MemoryBlock (padding, true), nullptr);
        juce::MemoryOutputStream out;
        tree.writeToStream (out);
        return out.getMemoryBlock();
    };

    // The padding's own length field may grow by a byte as the padding grows.
    auto padding = treeSize - treeWithPadding (0).getSize();

    while (treeWithPadding (padding).getSize() > treeSize)
        --padding;

    return treeWithPadding (padding);
}
} // namespace testing_helpers
