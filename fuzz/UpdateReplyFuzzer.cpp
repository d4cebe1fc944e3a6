// libFuzzer target for the update reply: any body a server may send, up to the checker's 64 KiB
// cap, read through the checker's own acceptance (the nesting check, JUCE's JSON parser, the
// version and the page).
//
// Each body is read on a thread with a 256 KiB stack, a small one for a host's thread, so a body
// that the nesting check lets through deeply nested crashes here at once. The run also fails
// (abort, which libFuzzer reports with the input) when an accepted reply hands on a download page
// that the checker would refuse to open.
//
// With SELVANE_FUZZ_WRITE_SEEDS set to a folder, the program writes its seed replies there (a good
// reply, bodies that hide their nesting in strings, one with a malformed UTF-8 sequence) and exits.

#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "ui/UpdateReply.h"

namespace
{
constexpr size_t maxBodyBytes = 64 * 1024;
constexpr size_t readerStackBytes = 256 * 1024;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "update reply fuzzer: %s\n", what);
    std::abort();
}

struct Body
{
    const uint8_t* data;
    size_t size;
};

void* readBody (void* argument)
{
    const auto& body = *static_cast<const Body*> (argument);

    // As the checker turns the bytes it received into text: through a memory stream, whose block
    // always holds a byte more than was written. JUCE's text decoding reads one byte past a body
    // that is a UTF-8 byte order mark alone, which the bare fuzzer input would not survive.
    juce::MemoryOutputStream received;
    received.write (body.data, body.size);
    const auto text = received.toString();
    const auto reply = readUpdateReply (text);

    if (reply.version.isNotEmpty() && ! isAcceptedDownloadPage (reply.page))
        fail ("an accepted reply hands on a page that is not accepted");

    return nullptr;
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    const auto brackets = [] (const char* text, int count) { return juce::String::repeatedString (text, count); };
    const juce::String host ("https://" + getDefaultDownloadPage().fromFirstOccurrenceOf ("//", false, false).upToFirstOccurrenceOf ("/", false, false));

    const juce::String seeds[] {
        "{\"version\": \"1.2.0\", \"url\": \"" + host + "/selvane/download\"}",
        "{\"version\": \"1.2.0\", \"note\": '\\'\\u0022[{', \"x\": [[\"]\"], {\"y\": null}]}",
        "['\"', " + brackets ("[", 65000),
        "['\\'\"', " + brackets ("[", 65000),
        "{\"version\": \"7.7.9\", \"url\": \"" + host + "/x\", \"x\": ['" + brackets ("]", 40) + "', " + brackets ("[", 40) + brackets ("]", 40) + "]}",
    };

    int index = 0;

    for (const auto& seed : seeds)
        folder.getChildFile ("reply-" + juce::String (index++)).replaceWithText (seed);

    // A malformed UTF-8 sequence, which the parser skips whole where it skips blanks.
    const char malformed[] = "{\"version\": \"1.2.0\", \"x\": [\xca.24777777777777777777777]}";
    folder.getChildFile ("reply-" + juce::String (index)).replaceWithData (malformed, sizeof (malformed) - 1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto* folder = std::getenv ("SELVANE_FUZZ_WRITE_SEEDS"))
    {
        writeSeeds (juce::File (juce::String::fromUTF8 (folder)));
        std::exit (0);
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The checker never reads more than its cap.
    if (size > maxBodyBytes)
        return 0;

    Body body { data, size };
    pthread_attr_t attributes;
    pthread_t reader;

    if (pthread_attr_init (&attributes) != 0 || pthread_attr_setstacksize (&attributes, readerStackBytes) != 0
        || pthread_create (&reader, &attributes, readBody, &body) != 0)
        fail ("no reader thread");

    pthread_join (reader, nullptr);
    pthread_attr_destroy (&attributes);
    return 0;
}
