// The bounded reading of the section JUCE's VST3 wrapper keeps behind the processor's state (our
// patch of the wrapper), checked against JUCE's own writer and reader.

#include <cstring>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include <juce_audio_plugin_client/detail/juce_VST3PrivateState.h>
#include <juce_data_structures/juce_data_structures.h>

#include "support/WrapperStateLayout.h"

namespace
{
using juce::detail::ValueTreeBytesCheck;
using Sections = juce::detail::VST3StateSections;
using testing_helpers::privateTree;
using testing_helpers::withPrivateSection;

// Serialises a tree with JUCE's own writer, so the bytes the check is judged on are the bytes JUCE
// produces for that tree and not a hand-built copy of its format.
juce::MemoryBlock bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

// Passes the block's full size to the check under test. The tests below compare its verdict with
// what JUCE's reader does with the same bytes.
bool isReadable (const juce::MemoryBlock& bytes)
{
    return ValueTreeBytesCheck::isReadable (bytes.getData(), bytes.getSize());
}

/** A tree of `depth` levels of children below the root. */
juce::ValueTree nestedChildren (int depth)
{
    juce::ValueTree tree ("level");

    // Each pass wraps the tree built so far in a new parent. A depth of 0 returns a lone root. A
    // depth of 2 gives root → level → level: three nodes, with the deepest two levels below the
    // root.
    for (auto level = 0; level < depth; ++level)
    {
        juce::ValueTree parent ("level");
        parent.appendChild (tree, nullptr);
        tree = parent;
    }

    return tree;
}

/** A tree whose one property holds arrays nested so that the innermost value lies `depth` levels
    below the root (the property's value is one level down). */
juce::ValueTree nestedArrays (int depth)
{
    // The innermost value starts as the int 1, and the loop wraps it in a one-item array depth − 1
    // times. For depth 3 the property holds [[1]]: the outer array is at level 1, the inner array
    // at level 2 and the 1 at level 3. A depth of 1 leaves a plain 1 one level down.
    juce::var value (1);

    for (auto level = 1; level < depth; ++level)
        value = juce::Array<juce::var> { value };

    return juce::ValueTree ("arrays").setProperty ("a", value, nullptr);
}

/** A tree holding every kind of value JUCE's writer writes, with children and an array. */
juce::ValueTree everyKindOfValue()
{
    // The explicit size keeps the embedded zero byte. This exercises a length-counted binary value
    // rather than a zero-terminated one.
    juce::MemoryBlock binary ("\x00\x01\xff", 3);
    juce::ValueTree tree ("JUCEPrivateData");
    // Each setProperty returns the tree, so the calls chain. The int64 is 2^40 = 1099511627776,
    // beyond 32 bits, so it cannot be stored as a plain int. The text holds a non-ASCII UTF-8
    // sequence, and the empty string and the void var cover values with nothing after their kind.
    // The array nests a second array.
    tree.setProperty ("Bypass", true, nullptr)
        .setProperty ("off", false, nullptr)
        .setProperty ("int", -123456, nullptr)
        .setProperty ("int64", (juce::int64) 1 << 40, nullptr)
        .setProperty ("double", 0.25, nullptr)
        .setProperty ("text", juce::String::fromUTF8 ("caf\xc3\xa9"), nullptr)
        .setProperty ("empty", juce::String(), nullptr)
        .setProperty ("binary", binary, nullptr)
        .setProperty ("void", juce::var(), nullptr)
        .setProperty ("array", juce::Array<juce::var> { 1, "two", juce::Array<juce::var> { 3.0 } }, nullptr);
    // One plain child, then a three-level chain, so the tree has children below children as well
    // as properties.
    tree.appendChild (juce::ValueTree ("child").setProperty ("x", 1, nullptr), nullptr);
    tree.appendChild (nestedChildren (3), nullptr);
    return tree;
}

/** A name's bytes as they stand, where writeString would take them for Latin-1 and encode them. */
void writeRawName (juce::MemoryOutputStream& out, const char* bytes)
{
    // strlen stops at the first zero, so a name given here cannot hold one. The + 1 writes the
    // terminating zero that the reader needs to find the name's end.
    out.write (bytes, std::strlen (bytes) + 1);
}

/** Reads like a MemoryInputStream and remembers any read that asked for more than was left. */
class BoundsRecordingStream final : public juce::InputStream
{
public:
    // The stream holds a reference to the block, not a copy. The block must outlive the stream;
    // each use in this file builds both in the same scope.
    explicit BoundsRecordingStream (const juce::MemoryBlock& b) : block (b) {}

    juce::int64 getTotalLength() override { return (juce::int64) block.getSize(); }
    bool isExhausted() override { return position >= block.getSize(); }
    juce::int64 getPosition() override { return (juce::int64) position; }

    bool setPosition (juce::int64 newPosition) override
    {
        // The overrun is recorded before the position is clamped to [0, length]. Later reads
        // therefore stay inside the block while the flag keeps the attempt. For example, with 10
        // bytes, setPosition (12) sets the flag and leaves the position at 10. The call always
        // reports success, like a seekable memory stream.
        ranPastTheEnd = ranPastTheEnd || newPosition > getTotalLength();
        position = (size_t) juce::jlimit ((juce::int64) 0, getTotalLength(), newPosition);
        return true;
    }

    void skipNextBytes (juce::int64 numBytes) override
    {
        // A negative count is raised to 0, so skipping never moves backwards. A skip beyond the
        // end goes through setPosition, which records it.
        setPosition (getPosition() + juce::jmax ((juce::int64) 0, numBytes));
    }

    int read (void* destination, int howMany) override
    {
        // The copy is limited both to a non-negative request and to the bytes left. With 5 bytes
        // left and a request for 8, it copies 5, returns 5 and records the overrun, so a reader
        // that checks return values is not the only thing judged.
        const auto available = block.getSize() - position;
        const auto count = juce::jmin ((size_t) juce::jmax (0, howMany), available);
        ranPastTheEnd = ranPastTheEnd || (size_t) howMany > available;
        std::memcpy (destination, static_cast<const char*> (block.getData()) + position, count);
        position += count;
        return (int) count;
    }

    // Public so a test can inspect it after JUCE's reader returns. It is only ever ORed with new
    // results, so one overrun anywhere in the read keeps it true.
    bool ranPastTheEnd = false;

private:
    const juce::MemoryBlock& block;
    size_t position = 0;
};
} // namespace

TEST (WrapperPrivateState, everyTreeJucesWriterMakesIsReadableAndReadsBackTheSame)
{
    // Each entry pairs a label, printed on failure, with a tree. The two deepest entries sit
    // exactly at the check's maxDepth, and the default-constructed invalid tree still gives bytes
    // from JUCE's writer.
    const std::pair<const char*, juce::ValueTree> trees[] = {
        { "the wrapper's own", juce::ValueTree ("JUCEPrivateData").setProperty ("Bypass", true, nullptr) },
        { "every kind of value", everyKindOfValue() },
        { "children to the deepest level", nestedChildren (ValueTreeBytesCheck::maxDepth) },
        { "arrays to the deepest level", nestedArrays (ValueTreeBytesCheck::maxDepth) },
        { "an invalid tree", juce::ValueTree() },
    };

    for (const auto& [name, tree] : trees)
    {
        const auto bytes = bytesOf (tree);
        // Both conditions are needed: acceptance alone would pass a check that waved everything
        // through, and the read-back equality shows JUCE's reader takes these bytes as the tree
        // that was written.
        EXPECT_TRUE (isReadable (bytes)) << name;
        EXPECT_TRUE (juce::ValueTree::readFromData (bytes.getData(), bytes.getSize()).isEquivalentTo (tree)) << name;
    }

    // One level past maxDepth is refused for both kinds of nesting. Together with the entries
    // above, this places the limit exactly at maxDepth for children and for arrays alike.
    EXPECT_FALSE (isReadable (bytesOf (nestedChildren (ValueTreeBytesCheck::maxDepth + 1))));
    EXPECT_FALSE (isReadable (bytesOf (nestedArrays (ValueTreeBytesCheck::maxDepth + 1))));
}

TEST (WrapperPrivateState, refusesATreeThatWouldBeReadPastItsBytesOrReserveMoreThanItsBytesHold)
{
    constexpr auto maxInt = std::numeric_limits<int>::max();
    using Out = juce::MemoryOutputStream;

    // After one complete child, a child without a type ends the children in JUCE's reader. The
    // declared count therefore has to be judged against what the bytes could hold, not against
    // what the reader goes on to read.
    const auto oneChildThenTheEnd = [] (Out& out)
    {
        testing_helpers::writeChildWithNothingBelow (out);
        testing_helpers::writeChildWithoutAType (out);
    };

    // Each row writes what follows the tree's name.
    const std::pair<const char*, std::function<void (Out&)>> rows[] = {
        { "more properties than bytes", [] (Out& out) { out.writeCompressedInt (10); out.writeString ("a"); out.writeByte (0); } },
        { "2^31-1 children", [] (Out& out) { out.writeCompressedInt (0); out.writeCompressedInt (maxInt); } },
        // JUCE's reader reserves storage for every child declared before it reads the first.
        { "one child more than the bytes left", [&] (Out& out) { out.writeCompressedInt (0); out.writeCompressedInt (6); oneChildThenTheEnd (out); } },
        { "2^30 children", [&] (Out& out) { out.writeCompressedInt (0); out.writeCompressedInt (1 << 30); oneChildThenTheEnd (out); } },
        { "more array items than bytes", [] (Out& out) { out.writeCompressedInt (1); out.writeString ("a"); out.writeCompressedInt (3); out.writeByte (7); out.writeCompressedInt (9); out.writeByte (0); } },
        { "a binary value longer than the bytes", [] (Out& out) { out.writeCompressedInt (1); out.writeString ("a"); out.writeCompressedInt (maxInt); out.writeByte (8); out.writeInt (0); } },
        { "a string value longer than the bytes", [] (Out& out) { out.writeCompressedInt (1); out.writeString ("a"); out.writeCompressedInt (9); out.writeByte (5); out.writeString ("abc"); } },
        { "an unknown kind longer than the bytes", [] (Out& out) { out.writeCompressedInt (1); out.writeString ("a"); out.writeCompressedInt (9); out.writeByte (42); out.writeInt (0); } },
        { "an int cut short", [] (Out& out) { out.writeCompressedInt (1); out.writeString ("a"); out.writeCompressedInt (5); out.writeByte (1); out.writeByte (1); } },
        { "a name without its zero", [] (Out& out) { out.writeCompressedInt (1); out.write ("Bypass", 6); } },
        { "a count cut short", [] (Out& out) { out.writeByte (4); out.writeByte (1); } },
        { "the most negative count negated", [] (Out& out) { out.writeByte ((char) 0x84); out.writeInt (std::numeric_limits<int>::min()); } },
        { "no count of children", [] (Out& out) { out.writeCompressedInt (0); } },
        // Names are pooled, and the pool would take these for "Bypass".
        { "a name with a lone continuation byte", [] (Out& out) { out.writeCompressedInt (1); writeRawName (out, "Bypass\x80"); out.writeCompressedInt (0); out.writeCompressedInt (0); } },
        { "a name with an overlong zero", [] (Out& out) { out.writeCompressedInt (1); writeRawName (out, "Bypass\xc0\x80"); out.writeCompressedInt (0); out.writeCompressedInt (0); } },
        { "a child's type with an overlong letter", [] (Out& out) { out.writeCompressedInt (0); out.writeCompressedInt (1); writeRawName (out, "Byp\xc1\xa1ss"); out.writeCompressedInt (0); out.writeCompressedInt (0); } },
    };

    // Every row must be refused, and the row's label names the case that was accepted.
    for (const auto& [name, body] : rows)
        EXPECT_FALSE (isReadable (privateTree (body))) << name;

    // Each count fits the bytes left behind it; together they are far more than the bytes.
    EXPECT_FALSE (isReadable (testing_helpers::siblingsDeclaringTheBytesLeft (200))) << "siblings each declaring the bytes left";

    // Four bytes of a type name with no terminating zero and nothing after it: the shortest
    // refusal, with the tree's own name cut short.
    const juce::MemoryBlock typeWithoutItsZero ("JUCE", 4);
    EXPECT_FALSE (isReadable (typeWithoutItsZero));
}

// What JUCE's reader does with odd but bounded bytes is left to it: the check follows it there.
TEST (WrapperPrivateState, whatTheCheckAcceptsJucesReaderReadsWithinItsBytes)
{
    using Out = juce::MemoryOutputStream;
    // Each body is taken by JUCE's reader without leaving its bytes, though it does not round-trip
    // as written. The check must accept these so that it refuses no more than the reader needs.
    const std::pair<const char*, std::function<void (Out&)>> oddButBounded[] = {
        { "a negative count of properties ends the tree", [] (Out& out) { out.writeCompressedInt (-5); } },
        { "an empty name is followed by no value", [] (Out& out) { out.writeCompressedInt (2); out.writeByte (0); out.writeString ("b"); out.writeCompressedInt (0); out.writeCompressedInt (0); } },
        { "a child without a type ends the children", [] (Out& out) { out.writeCompressedInt (0); out.writeCompressedInt (2); out.writeByte (0); out.writeByte ('x'); } },
        { "a size byte over 4 reads as 0", [] (Out& out) { out.writeByte (9); out.writeCompressedInt (0); } },
    };

    // This holds the odd rows above and the cuts and changes built below. Every accepted one is
    // later fed to JUCE's reader through the recording stream.
    std::vector<juce::MemoryBlock> cases;

    for (const auto& [name, body] : oddButBounded)
    {
        cases.push_back (privateTree (body));
        EXPECT_TRUE (isReadable (cases.back())) << name;
    }

    // Every cut and many one-byte changes of a tree holding every kind of value.
    const auto rich = bytesOf (everyKindOfValue());
    // Each byte of the rich tree is replaced in turn by each of these 16 values, which include
    // small counts and bytes with the high bit set.
    const juce::uint8 replacements[] = { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0x7f, 0x80, 0x81, 0x84, 0x85, 0xff };

    // For a tree of N bytes this adds N prefixes (from empty up to one byte short) and 16 N
    // single-byte changes, 17 N cases in all.
    for (size_t i = 0; i < rich.getSize(); ++i)
    {
        // This copies the first i bytes, so i = 0 gives an empty block and the largest i is one
        // byte short of the whole tree.
        cases.emplace_back (rich.getData(), i);

        for (const auto replacement : replacements)
        {
            auto changed = rich;
            changed[i] = (char) replacement;
            cases.push_back (changed);
        }
    }

    auto accepted = 0;

    for (const auto& bytes : cases)
    {
        // Refused bytes are never read. Only bytes the check accepts must be shown to stay within
        // their length when JUCE's reader reads them.
        if (! isReadable (bytes))
            continue;

        ++accepted;
        BoundsRecordingStream stream (bytes);
        juce::ValueTree::readFromStream (stream);
        // The hex dump of the accepted bytes identifies the case in which the reader read or
        // seeked beyond the end.
        EXPECT_FALSE (stream.ranPastTheEnd) << juce::String::toHexString (bytes.getData(), (int) bytes.getSize());
    }

    // Without this guard, a check that refused nearly every changed tree would pass the loop above
    // while testing nothing. More accepted cases than offsets means many changes did reach the
    // reader.
    EXPECT_GT (accepted, (int) rich.getSize()) << "the changes must reach JUCE's reader";

    // Nor did the names read take the place of the names written: JUCE's pool hands out the first
    // name it took that compares equal.
    for (const auto* name : { "JUCEPrivateData", "Bypass", "off", "int", "text", "child", "level" })
        EXPECT_STREQ (juce::Identifier (name).toString().toRawUTF8(), name);
}

TEST (WrapperPrivateState, findsTheProcessorsBytesAndTheTreeWhereTheWrapperPutsThem)
{
    // The processor's bytes are an opaque 11-byte block. The locating logic must report their size
    // without interpreting them.
    const juce::MemoryBlock processorPart ("VC2!\x03\x00\x00\x00<a>", 11);
    const auto tree = bytesOf (juce::ValueTree ("JUCEPrivateData").setProperty ("Bypass", false, nullptr));
    // The section is looked up by the identifier the wrapper uses for its private tree.
    const auto layoutOf = [] (const juce::MemoryBlock& state) { return Sections::find (state.getData(), state.getSize(), "JUCEPrivateData"); };

    const auto state = withPrivateSection (processorPart, tree);
    const auto sections = layoutOf (state);
    EXPECT_EQ (sections.layout, Sections::Layout::withPrivateData);
    EXPECT_EQ (sections.processorSize, processorPart.getSize());
    // The tree starts 8 bytes past the processor's bytes. With 11 processor bytes, it starts at
    // offset 19.
    EXPECT_EQ (sections.privateDataOffset, processorPart.getSize() + 8);
    EXPECT_EQ (sections.privateDataSize, tree.getSize());

    // Bytes without the section at all are taken as the processor's alone, covering the whole
    // block.
    const auto alone = layoutOf (processorPart);
    EXPECT_EQ (alone.layout, Sections::Layout::processorOnly);
    EXPECT_EQ (alone.processorSize, processorPart.getSize());

    // A section whose tree is empty still counts as a section, with a private size of 0.
    const auto withoutTree = layoutOf (withPrivateSection (processorPart, {}));
    EXPECT_EQ (withoutTree.layout, Sections::Layout::withPrivateData);
    EXPECT_EQ (withoutTree.processorSize, processorPart.getSize());
    EXPECT_EQ (withoutTree.privateDataSize, 0u);

    // With no processor bytes in front, the section is found at the start of the block and the
    // processor's size is 0.
    const auto sectionOnly = layoutOf (withPrivateSection ({}, tree));
    EXPECT_EQ (sectionOnly.layout, Sections::Layout::withPrivateData);
    EXPECT_EQ (sectionOnly.processorSize, 0u);

    // A tree far larger than the wrapper's own is refused unread.
    const auto atTheLimit = testing_helpers::privateTreeOfSize (Sections::maxPrivateTreeSize, true);
    // The padded tree must be exactly the limit's size, or the next lines would not test the
    // boundary.
    ASSERT_EQ (atTheLimit.getSize(), Sections::maxPrivateTreeSize);
    // A tree of exactly maxPrivateTreeSize bytes is still located, so the limit is inclusive.
    EXPECT_EQ (layoutOf (withPrivateSection (processorPart, atTheLimit)).layout, Sections::Layout::withPrivateData);
    EXPECT_TRUE (juce::ValueTree::readFromData (atTheLimit.getData(), atTheLimit.getSize()).getProperty ("Bypass"));

    // The check alone accepts this tree, one byte over the limit. Its refusal among the damaged
    // rows below can therefore come only from its size.
    const auto overTheLimit = testing_helpers::privateTreeOfSize (Sections::maxPrivateTreeSize + 1, true);
    ASSERT_EQ (overTheLimit.getSize(), Sections::maxPrivateTreeSize + 1);
    EXPECT_TRUE (isReadable (overTheLimit)) << "refused for its size alone";

    // The largest size the section could claim is every byte before and including the tree. The
    // rows built from this value probe one byte past it and exactly at it.
    const auto largestThatFits = processorPart.getSize() + tree.getSize();
    // The optional third argument replaces the size the section records, and each value chosen
    // here must be refused. The 23-byte row keeps only what follows the first 8 bytes of an empty
    // section.
    const std::pair<const char*, juce::MemoryBlock> damaged[] = {
        { "a tree one byte over the limit", withPrivateSection (processorPart, overTheLimit) },
        { "a size field over the tree's bytes", withPrivateSection (processorPart, tree, tree.getSize() - 1) },
        { "one more than fits", withPrivateSection (processorPart, tree, largestThatFits + 1) },
        { "all that fits, with no int64 0 before it", withPrivateSection (processorPart, tree, largestThatFits) },
        { "a size that wraps", withPrivateSection (processorPart, tree, std::numeric_limits<juce::uint64>::max() - 22) },
        { "a size field and identifier with no room for the int64 0", juce::MemoryBlock (static_cast<const char*> (withPrivateSection ({}, {}).getData()) + 8, 23) },
        { "an unreadable tree", withPrivateSection (processorPart, privateTree ([] (auto& out) { out.writeCompressedInt (1000); })) },
    };

    for (const auto& [name, bytes] : damaged)
        EXPECT_EQ (layoutOf (bytes).layout, Sections::Layout::damaged) << name;
}
