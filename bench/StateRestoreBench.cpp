// What restoring a crafted saved state costs a host: a VST3 module loaded through JUCE's VST3
// hosting restores one state, as the component state a host hands back, and the program prints
// the time that took with the process's peak memory and address space. Each state is restored in
// a fresh process (scripts/restorebench.sh runs them), so every peak belongs to one restore; the
// baseline is junk of the same size, which no reader takes and which costs only the host's own
// reading.
//
//   SelvaneStateRestoreBench write SHAPE FILE [VST3]   writes what a host saved, with that state
//   SelvaneStateRestoreBench restore FILE [VST3]       restores it: seconds, peak MiB, changed
//   SelvaneStateRestoreBench shapes                    lists the shapes

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>

#include <juce_audio_plugin_client/detail/juce_VST3PrivateState.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/StateXml.h"
#include "support/BinaryXmlLayout.h"
#include "support/HostedState.h"
#include "support/WrapperStateLayout.h"

namespace
{
using testing_helpers::privateTree;
using testing_helpers::writeChildWithNothingBelow;
using testing_helpers::writeChildWithoutAType;
using testing_helpers::withPrivateSection;

// Size of the random-bytes baseline state.
constexpr size_t hundredMegabytes = 100'000'000;

// Returns an empty pointer unless the bundle yields exactly one plug-in type; the instance is
// created at 48 kHz with 512-sample blocks and any error text is dropped.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (const juce::String& bundle)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle);

    if (found.size() != 1)
        return {};

    juce::String error;
    return format.createInstanceFromDescription (*found.getFirst(), 48000.0, 512, error);
}

// The whole blob a host would save; it feeds both the crafting in write and the before/after
// comparison in restore.
juce::MemoryBlock hostStateOf (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

/** The processor's binary XML, as copyXmlToBinary writes it, with `extra` inserted behind the
    root element's name. */
juce::MemoryBlock processorStateWithRootAttributes (const juce::MemoryBlock& processorPart, const std::function<void (juce::MemoryOutputStream&)>& extra)
{
    // The binary XML is parsed and re-serialised on one line so the root's name can be found in
    // plain text.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (processorPart.getData(), (int) processorPart.getSize());
    const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
    // Finds the declaration's "?>", then the next '<' that opens the root, then the first space
    // after it: for `<?xml ...?><STATE a="1">` the insertion point is just after "STATE". Inserted
    // attributes therefore must begin with their own space.
    const auto nameEnd = text.indexOfChar (text.indexOfChar (text.indexOf ("?>"), '<'), ' ');

    juce::MemoryOutputStream attributes;
    extra (attributes);

    juce::MemoryOutputStream body;
    body << text.substring (0, nameEnd);
    body.write (attributes.getData(), attributes.getDataSize());
    body << text.substring (nameEnd);

    // The edited text is wrapped back into a binary XML block by the test helper.
    return testing_helpers::binaryXmlBlob (body.getData(), body.getDataSize());
}

// The largest private tree the VST3 state sections accept; the "at-limit" shapes fill exactly this
// many bytes.
constexpr auto treeLimit = juce::detail::VST3StateSections::maxPrivateTreeSize;

/** Distinct names of three letters, in the order of their numbers. */
juce::String threeLetterName (int number)
{
    // Base-26 digits, most significant first: 27 gives 0, 1, 1, so "abb". Names are distinct for
    // numbers below 26^3 = 17,576.
    return juce::String::charToString ((juce::juce_wchar) ('a' + number / 676 % 26))
         + juce::String::charToString ((juce::juce_wchar) ('a' + number / 26 % 26))
         + juce::String::charToString ((juce::juce_wchar) ('a' + number % 26));
}

using Shape = std::function<juce::MemoryBlock (const juce::MemoryBlock& processorPart, const juce::MemoryBlock& tree)>;

// Maps each shape's name to its description and a builder that receives the saved processor part
// and private tree; the map is built once, and a builder does its work only when write calls it.
const std::map<juce::String, std::pair<const char*, Shape>>& shapes()
{
    static const std::map<juce::String, std::pair<const char*, Shape>> all {
        { "saved", { "the state as the plug-in saved it", [] (auto& processorPart, auto& tree) { return withPrivateSection (processorPart, tree); } } },
        { "junk", { "100 MB of random bytes, which no reader takes", [] (auto&, auto&)
            {
                juce::MemoryBlock junk (hundredMegabytes);
                // A fixed seed makes every junk file identical.
                juce::Random random (35);

                for (size_t i = 0; i < junk.getSize(); ++i)
                    junk[i] = (char) random.nextInt (256);

                junk[0] = 'X';
                return junk;
            } } },
        { "children-count", { "a private tree declaring 99,000,000 children, one child, then 99,000,000 filler bytes", [] (auto& processorPart, auto&)
            {
                return withPrivateSection (processorPart, privateTree ([] (juce::MemoryOutputStream& out)
                {
                    // No properties, then the declared child count, far more than the children
                    // written.
                    out.writeCompressedInt (0);
                    out.writeCompressedInt (99'000'000);
                    writeChildWithNothingBelow (out);
                    writeChildWithoutAType (out);
                    out.writeRepeatedByte (0, 99'000'000);
                }));
            } } },
        { "small-children", { "a private tree of 25,000,000 small children", [] (auto& processorPart, auto&)
            {
                return withPrivateSection (processorPart, privateTree ([] (juce::MemoryOutputStream& out)
                {
                    out.writeCompressedInt (0);
                    // Every one of the 25,000,000 children is actually written, unlike the shapes
                    // that only declare a count.
                    out.writeCompressedInt (25'000'000);

                    for (int i = 0; i < 25'000'000; ++i)
                        writeChildWithNothingBelow (out);
                }));
            } } },
        { "sibling-reservations", { "a private tree at its size limit whose siblings each declare the bytes left as their children", [] (auto& processorPart, auto&)
            {
                return withPrivateSection (processorPart, testing_helpers::siblingsDeclaringTheBytesLeft (treeLimit));
            } } },
        { "small-section-2^30-children", { "a small private tree declaring 2^30 children, one child, then one without a type", [] (auto& processorPart, auto&)
            {
                return withPrivateSection (processorPart, privateTree ([] (juce::MemoryOutputStream& out)
                {
                    out.writeCompressedInt (0);
                    // 2^30 is 1,073,741,824 declared children, in a section only a few bytes long.
                    out.writeCompressedInt (1 << 30);
                    writeChildWithNothingBelow (out);
                    writeChildWithoutAType (out);
                }));
            } } },
        { "root-attributes", { "the processor's state with 7,000,000 extra attributes on its root", [] (auto& processorPart, auto& tree)
            {
                const auto processor = processorStateWithRootAttributes (processorPart, [] (juce::MemoryOutputStream& out)
                {
                    // Each attribute is 14 characters, so 7,000,000 of them add 98,000,000 bytes
                    // of text, all under the same name.
                    for (int i = 0; i < 7'000'000; ++i)
                        out << " a=\"000000000\"";
                });
                return withPrivateSection (processor, tree);
            } } },
        { "tree-at-limit-children", { "a private tree at its size limit, its root declaring a child for each byte left, with as many children as fit", [] (auto& processorPart, auto&)
            {
                return withPrivateSection (processorPart, privateTree ([] (juce::MemoryOutputStream& out)
                {
                    out.writeCompressedInt (0);
                    // A length byte of 4 followed by a full int is the long form of a compressed
                    // int; its fixed size of 5 bytes lets the count be computed before it is
                    // written, as the bytes that will follow it.
                    out.writeByte (4);
                    out.writeInt ((int) (treeLimit - out.getDataSize() - 4));

                    // Children are added while at least 5 bytes remain, and the rest is
                    // zero-filled so the tree ends exactly at treeLimit.
                    while (out.getDataSize() + 5 <= treeLimit)
                        writeChildWithNothingBelow (out);

                    out.writeRepeatedByte (0, treeLimit - out.getDataSize());
                }));
            } } },
        { "tree-at-limit-properties", { "a private tree at its size limit holding as many properties as fit, names in falling order", [] (auto& processorPart, auto&)
            {
                return withPrivateSection (processorPart, privateTree ([] (juce::MemoryOutputStream& out)
                {
                    // Each property is 5 bytes (three letters, a terminating zero, a one-byte void
                    // value); the 6 reserved bytes are the 5-byte count field and the trailing
                    // one-byte child count.
                    const auto count = (treeLimit - out.getDataSize() - 6) / 5; // a name of three letters and a void value
                    out.writeByte (4);
                    out.writeInt ((int) count);

                    // Counts down, so names are written in falling order.
                    for (auto i = (int) count; --i >= 0;)
                    {
                        out.writeString (threeLetterName (i));
                        out.writeCompressedInt (0);
                    }

                    out.writeCompressedInt (0);
                    out.writeRepeatedByte (0, treeLimit - out.getDataSize());
                }));
            } } },
        { "text-at-limit", { "the processor's text at its size limit, its root carrying as many attributes as fit, names in falling order", [] (auto& processorPart, auto& tree)
            {
                // The text's length, with the 9 bytes of binary framing around it taken off.
                const auto plain = processorPart.getSize() - 9;
                const auto processor = processorStateWithRootAttributes (processorPart, [plain] (juce::MemoryOutputStream& out)
                {
                    // Each attribute ` abc=""` is 7 characters, so this many fill the room left
                    // below maxStateTextSize.
                    for (auto i = (int) ((maxStateTextSize - plain) / 7); --i >= 0;)
                        out << " " << threeLetterName (i) << "=\"\"";

                    // Spaces pad the remainder so the text reaches maxStateTextSize exactly.
                    while (plain + out.getDataSize() < maxStateTextSize)
                        out << " ";
                });
                return withPrivateSection (processor, tree);
            } } },
    };

    return all;
}

struct Memory
{
    double peakResidentMiB = 0.0, peakAddressSpaceMiB = 0.0;
};

// Reads the Linux process status: VmHWM is the peak resident size and VmPeak the peak address
// space, both in kB. A line "VmHWM: 204800 kB" parses to 204800 and gives 200.0 MiB. If the file
// cannot be read, both stay 0.
Memory peakMemory()
{
    Memory memory;

    for (const auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
    {
        const auto kiB = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

        if (line.startsWith ("VmHWM:"))
            memory.peakResidentMiB = (double) kiB / 1024.0;
        else if (line.startsWith ("VmPeak:"))
            memory.peakAddressSpaceMiB = (double) kiB / 1024.0;
    }

    return memory;
}

// Exit code 2 for an unknown shape, 1 if the plug-in won't load or the file can't be written, 0
// otherwise.
int write (const juce::String& shapeName, const juce::File& file, const juce::String& bundle)
{
    const auto shape = shapes().find (shapeName);

    if (shape == shapes().end())
        return std::fprintf (stderr, "no shape %s\n", shapeName.toRawUTF8()), 2;

    auto plugin = loadPlugin (bundle);

    if (plugin == nullptr)
        return std::fprintf (stderr, "the plug-in would not load\n"), 1;

    const auto hostState = hostStateOf (*plugin);
    // The host blob's component state is split into the processor's part and the private tree,
    // which the shape replaces or rebuilds.
    const auto [processorPart, tree] = testing_helpers::splitComponentState (testing_helpers::componentStateOf (hostState));
    // The crafted component state goes back into the host blob so the host's own framing stays as
    // saved.
    const auto crafted = testing_helpers::hostStateWithComponentState (hostState, shape->second.second (processorPart, tree));
    return file.replaceWithData (crafted.getData(), crafted.getSize()) ? 0 : 1;
}

int restore (const juce::File& file, const juce::String& bundle)
{
    auto plugin = loadPlugin (bundle);

    if (plugin == nullptr)
        return std::fprintf (stderr, "the plug-in would not load\n"), 1;

    // Another program than the states hold, so a restore that takes shows as a change.
    plugin->setCurrentProgram (plugin->getNumPrograms() - 1);
    // Snapshot taken after the program change, to compare with the state after the restore.
    const auto before = hostStateOf (*plugin);

    juce::MemoryBlock state;
    file.loadFileAsData (state);

    // Only setStateInformation is timed; reading the file is outside the interval.
    const auto start = std::chrono::steady_clock::now();
    plugin->setStateInformation (state.getData(), (int) state.getSize());
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    // The peaks cover the whole process, including loading the plug-in and the file, not just the
    // restore.
    const auto memory = peakMemory();
    // One line: seconds, peak resident MiB, peak address space MiB, and whether the saved state
    // differs from the snapshot.
    std::printf ("%.3f %.1f %.1f %s\n", seconds, memory.peakResidentMiB, memory.peakAddressSpaceMiB, hostStateOf (*plugin) == before ? "unchanged" : "changed");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Headless: never join an X server that happens to run on JUCE's default display.
    setenv ("DISPLAY", ":65535", 1);
    // JUCE must be initialised before VST3 hosting can scan and load the bundle.
    const juce::ScopedJuceInitialiser_GUI juce;
    // The arguments without the program's name.
    const juce::StringArray args (argv + 1, argc - 1);
    // The optional last argument picks the bundle; otherwise the path built in as
    // SELVANE_VST3_BUNDLE is used.
    const auto bundleAt = [&] (int index) { return index < args.size() ? args[index] : juce::String (SELVANE_VST3_BUNDLE); };

    // With no arguments, args[0] is an empty string, so control falls through to the usage
    // message.
    if (args[0] == "shapes")
    {
        for (const auto& [name, shape] : shapes())
            std::printf ("%s\t%s\n", name.toRawUTF8(), shape.first);

        return 0;
    }

    if (args[0] == "write" && args.size() >= 3)
        return write (args[1], juce::File::getCurrentWorkingDirectory().getChildFile (args[2]), bundleAt (3));

    if (args[0] == "restore" && args.size() >= 2)
        return restore (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]), bundleAt (2));

    // Any other command, or too few arguments, prints usage and exits with 2.
    std::fprintf (stderr, "usage: %s shapes | write SHAPE FILE [VST3] | restore FILE [VST3]\n", argv[0]);
    return 2;
}
