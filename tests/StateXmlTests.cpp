/*
 * Tests readStateXml, which takes the bytes of a binary XML state blob and returns the parsed
 * element, or nullptr when it refuses the blob. The helpers wrap a text in a blob, optionally with
 * a declared length that differs from the bytes actually present. A blob JUCE wrote itself must
 * read back equivalent, and text up to maxStateTextSize must read. A table of damaged or hostile
 * blobs must all be refused. Blobs that end inside a reference must be refused, and passing them
 * to a processor's setStateInformation must leave its saved state byte-for-byte unchanged.
 */
#include <optional>

#include <gtest/gtest.h>

#include "processor/StateXml.h"
#include "support/BinaryXmlLayout.h"
#include "support/ProcessorTestHelpers.h"
#include "support/StateBlobFixtures.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// With no declaredLength the helper is given none, so the header can be made to claim more, zero
// or a negative length for the same text.
juce::MemoryBlock blobWithText (const std::string& text, std::optional<int> declaredLength = {})
{
    return testing_helpers::binaryXmlBlob (text.data(), text.size(), declaredLength);
}

bool reads (const juce::MemoryBlock& blob)
{
    // Narrows the size to int because that is what readStateXml takes; a null result is counted as
    // a refusal.
    return readStateXml (blob.getData(), (int) blob.getSize()) != nullptr;
}

/** A state's text of exactly `length` bytes: one attribute holds what it takes. */
std::string stateTextOfLength (size_t length)
{
    const std::string start ("<PARAMS pad=\""), end ("\"/>");
    // The fixed parts are 13 and 3 bytes, so length 100 yields a pad of 84 'x's; length must be at
    // least 16.
    return start + std::string (length - start.size() - end.size(), 'x') + end;
}
} // namespace

TEST (StateXml, readsWhatJuceWritesAndTheBytesPresentOfALongerDeclaredText)
{
    juce::XmlElement state ("PARAMS");
    state.setAttribute ("preset", 5);
    state.createNewChildElement ("PARAM")->setAttribute ("id", "caf\xc3\xa9");

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (state, blob);
    const auto xml = readStateXml (blob.getData(), (int) blob.getSize());

    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->isEquivalentTo (&state, false));
    // The header declares 5000 bytes but only the short text follows, and the blob still reads.
    EXPECT_TRUE (reads (blobWithText ("<PARAMS preset=\"2\"/>", 5000)));

    const auto longest = blobWithText (stateTextOfLength (maxStateTextSize));
    const auto longestXml = readStateXml (longest.getData(), (int) longest.getSize());
    ASSERT_NE (longestXml, nullptr) << "a text as long as the limit";
    // Subtracting the 16 bytes of markup leaves exactly the pad.
    EXPECT_EQ (longestXml->getStringAttribute ("pad").length(), (int) maxStateTextSize - 16);
}

TEST (StateXml, refusesDamagedBlobsWithoutParsingThem)
{
    // Each case carries a description that is streamed into the failure message, so a failing
    // entry names itself.
    const struct { juce::MemoryBlock blob; const char* what; } cases[] = {
        { juce::MemoryBlock ("VC2!\x05\0\0\0", 8), "nothing after the header" },
        { juce::MemoryBlock ("XC2!\x05\0\0\0<A/>", 12), "a wrong magic number" },
        { blobWithText ("<PARAMS/>", 0), "a text length of 0" },
        { blobWithText ("<PARAMS/>", -5), "a text length with its top bit set" },
        { blobWithText ("<N4>&\xc3\xc3\xc3\xc3;</N4>"), "a broken UTF-8 sequence, over which JUCE reads past the end" },
        { blobWithText ("<PARAMS preset=\"3\xff\"/>"), "a byte that never occurs in UTF-8" },
        { blobWithText ("<PARAMS><?x?>text</PARAMS>"), "a processing instruction before text, on which JUCE loops forever" },
        { blobWithText ("<?xml version=\"1.0\"?><?other?><PARAMS/>"), "a second processing instruction" },
        { blobWithText ("<PARAMS>" + juce::String::repeatedString ("<A>", 10000).toStdString() + juce::String::repeatedString ("</A>", 10000).toStdString() + "</PARAMS>"),
          "10,000 nested elements, which overflow a small stack" },
        { blobWithText ("<PARAMS>" + juce::String::repeatedString ("<A/>", 512).toStdString() + "</PARAMS>"), "more than 512 tags" },
        { blobWithText ("<!doctype PARAMS><PARAMS/>"), "a document type declaration" },
        { blobWithText (std::string ("<PARAMS preset=\"3\"/>\0<A/>", 25)), "text behind a NUL" },
        { blobWithText ("<PARAMS>x & y;</PARAMS>"), "an ampersand that begins no reference" },
        { blobWithText (stateTextOfLength (maxStateTextSize + 1)), "a text one byte longer than the limit" },
        { blobWithText ("<PARAMS a=\"&unknown;\"/>"), "an entity JUCE's reader does not know" },
        { blobWithText ("<PARAMS a=\"&#;&#x;\"/>"), "references without digits" },
        { blobWithText ("<PARAMS a=\"&#0000000000065;\"/>"), "a decimal reference with more than 12 digits" },
        { blobWithText ("<PARAMS a=\"&#x00000004a;\"/>"), "a hex reference with more than 8 digits" },
        { blobWithText ("<PARAMS a=\"&#6x5;&#x4g;\"/>"), "references with a digit of the wrong kind" },
        { blobWithText ("<PARAMS>&#65 and then text</PARAMS>"), "a decimal reference without its semicolon" },
    };

    for (const auto& c : cases)
        EXPECT_FALSE (reads (c.blob)) << c.what;

    // Null data must be refused even when a nonzero size is claimed.
    EXPECT_EQ (readStateXml (nullptr, 100), nullptr);
}

TEST (StateXml, readsEveryFormOfReferenceThatJucesReaderFinishes)
{
    // Mixes the case of named entities (QUOT, Apos, gT), uses both x and X for hex, and pads with
    // zeros up to the digit limits: 12 decimal digits and 8 hex digits.
    const auto blob = blobWithText ("<PARAMS a=\"&amp;&QUOT;&Apos;&lt;&gT;&#233;&#x1F3B5;&#X41;&#000000000066;&#x0000004a;\">&lt;&#10;</PARAMS>");
    const auto xml = readStateXml (blob.getData(), (int) blob.getSize());

    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("a"), juce::String::fromUTF8 ("&\"'<>\xc3\xa9\xf0\x9f\x8e\xb5" "ABJ"));
    EXPECT_EQ (xml->getAllSubText(), "<\n");
}

// Run with a time limit of the test runner's: the reader once spun for ever on one of these.
TEST (StateXmlReadingPastTheEnd, aTextEndingInsideAReferenceIsRefusedAndLeavesTheStateAsItWas)
{
    // Moves the program, a parameter and the skin away from their defaults, so that a partial load
    // would show up as changed state.
    MarnelAudioProcessor processor;
    processor.setCurrentProgram (5);
    testing_helpers::setParameter (processor, "outputGain", -3.7f);
    processor.setSkinChoice ("green");

    juce::MemoryBlock before;
    processor.getStateInformation (before);

    const auto blobs = testing_helpers::blobsEndingInsideAReference();
    // Requires a minimum count, so an empty fixture list cannot pass the loop vacuously.
    ASSERT_GE (blobs.size(), 7u);

    for (const auto& [name, blob] : blobs)
    {
        EXPECT_EQ (readStateXml (blob.getData(), (int) blob.getSize()), nullptr) << name;

        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        juce::MemoryBlock after;
        processor.getStateInformation (after);
        // Comparing whole serialised blobs catches any field the refused load might have touched.
        EXPECT_EQ (after, before) << name;
    }
}
