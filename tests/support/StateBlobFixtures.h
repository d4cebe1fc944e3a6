#pragma once

#include <utility>
#include <vector>

#include <juce_core/juce_core.h>

namespace testing_helpers
{
/** The blobs in one folder of tests/fixtures, with their file names, in name order. */
inline std::vector<std::pair<juce::String, juce::MemoryBlock>> fixtureBlobs (const char* folder)
{
    auto files = juce::File (SELVANE_TEST_FIXTURES_DIR).getChildFile (folder).findChildFiles (juce::File::findFiles, false, "*.bin");
    files.sort();

    std::vector<std::pair<juce::String, juce::MemoryBlock>> blobs;

    for (const auto& file : files)
    {
        juce::MemoryBlock blob;
        file.loadFileAsData (blob);
        blobs.emplace_back (file.getFileName(), blob);
    }

    return blobs;
}

/** The blobs in tests/fixtures/state-blobs, as a host hands them to setStateInformation: texts
    that end inside a character reference, on which JUCE's XML reader read past the end of its
    buffer (and, in reader-spins.bin, went on reading the bytes behind a NUL for ever). */
inline std::vector<std::pair<juce::String, juce::MemoryBlock>> blobsEndingInsideAReference()
{
    return fixtureBlobs ("state-blobs");
}

/** The blobs in tests/fixtures/state-trailers: saved VST3 component states whose private section
    at the end, which JUCE's wrapper reads, is damaged. */
inline std::vector<std::pair<juce::String, juce::MemoryBlock>> statesWithDamagedTrailers()
{
    return fixtureBlobs ("state-trailers");
}
} // namespace testing_helpers
