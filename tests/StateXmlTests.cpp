#include <optional>

#include <gtest/gtest.h>

#include "processor/StateXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
juce::MemoryBlock blobWithText (const std::string& text, std::optional<int> declaredLength = {})
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt (declaredLength.value_or ((int) text.size()));
    out.write (text.data(), text.size());
    out.writeByte (0);
    return blob;
}

bool reads (const juce::MemoryBlock& blob)
{
    return readStateXml (blob.getData(), (int) blob.getSize()) != nullptr;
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
    EXPECT_TRUE (reads (blobWithText ("<PARAMS preset=\"2\"/>", 5000)));
}

TEST (StateXml, refusesDamagedBlobsWithoutParsingThem)
{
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
    };

    for (const auto& c : cases)
        EXPECT_FALSE (reads (c.blob)) << c.what;

    EXPECT_EQ (readStateXml (nullptr, 100), nullptr);
}
