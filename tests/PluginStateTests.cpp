/*
 * Tests how the processor saves and restores its state as a binary blob. The blob holds four magic
 * bytes, a little-endian text length, single-line XML and a terminating zero. The tests cover
 * round trips within one instance and between instances, and how the saved program, modified mark,
 * parameter values and skin choice are clamped, snapped or kept. They also check that unusable,
 * random or mutated blobs leave the processor unchanged or still well formed. The helpers wrap
 * `getStateInformation`/`setStateInformation`, build blobs around arbitrary text, and capture a
 * `Snapshot` so a test can compare state before and after a restore. The last test saves and
 * restores on two threads while the main thread keeps changing the skin.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string_view>
#include <thread>

#include "support/BinaryXmlLayout.h"
#include "support/HostCallRecorder.h"
#include "support/ProcessorTestHelpers.h"

using namespace testing_helpers;

namespace
{
juce::MemoryBlock save (MarnelAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    return blob;
}

void restore (MarnelAudioProcessor& processor, const juce::MemoryBlock& blob)
{
    // The size is narrowed to int because `setStateInformation` takes an int.
    processor.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
}

/** A blob in the saved layout around any bytes: magic, length, text, terminating zero. */
juce::MemoryBlock blobFromBytes (std::string_view bytes)
{
    return testing_helpers::binaryXmlBlob (bytes.data(), bytes.size());
}

juce::MemoryBlock blobFromText (const juce::String& text)
{
    // Passes the UTF-8 bytes and their count without the terminator, so text is wrapped exactly as
    // given.
    return blobFromBytes ({ text.toRawUTF8(), text.getNumBytesAsUTF8() });
}

juce::String savedText (MarnelAudioProcessor& processor)
{
    const auto blob = save (processor);
    // Skips the 8-byte header (4 magic bytes plus 4 length bytes) and the trailing zero, so 9
    // bytes are left out: a 100-byte blob yields 91 bytes of text.
    return juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, static_cast<int> (blob.getSize()) - 9);
}

/** The processor's whole observable state, to compare before and after. */
struct Snapshot
{
    // Raw values in `getParameters()` order, so two snapshots are compared position by position.
    std::vector<float> values;
    int program;
    bool modified;
    // The saved XML text, so properties that are not parameter values, such as the skin or unknown
    // attributes, are compared too.
    juce::String tree;

    bool operator== (const Snapshot& other) const
    {
        return values == other.values && program == other.program && modified == other.modified && tree == other.tree;
    }
};

Snapshot snapshotOf (MarnelAudioProcessor& processor)
{
    // `savedText` performs a save, so a snapshot also captures whatever a save leaves behind in
    // the processor.
    Snapshot snapshot { {}, processor.getCurrentProgram(), processor.presetModified.load(), savedText (processor) };

    for (auto* parameter : processor.getParameters())
        snapshot.values.push_back (processor.parameters.getRawParameterValue (dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID())->load());

    return snapshot;
}

/** A processor in a state no fresh one has: program, mark, moved parameters, meter mode and skin. */
void setDistinctState (MarnelAudioProcessor& processor)
{
    processor.setCurrentProgram (5);
    // Parameters are moved after the program is chosen, so the restore tests expect the modified
    // mark to be set.
    setParameter (processor, "deessAmount", 77.0f);
    setParameter (processor, "compThreshold", -31.5f);
    setParameter (processor, "tubeType", 3.0f);
    setParameter (processor, "meterMode", 1.0f);
    processor.setSkinChoice ("green");
}

/** Every parameter finite and inside its range, the program a valid index. */
void expectWellFormed (MarnelAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&> (*parameter);
        const auto value = processor.parameters.getRawParameterValue (ranged.getParameterID())->load();
        // `getRange` gives the plain, unnormalised bounds, which is what the raw values are
        // compared with.
        const auto range = ranged.getNormalisableRange().getRange();

        // An ASSERT inside a void helper only returns from the helper, so callers wrap it in
        // `ASSERT_NO_FATAL_FAILURE` to stop the test.
        ASSERT_TRUE (std::isfinite (value)) << ranged.getParameterID();
        ASSERT_GE (value, range.getStart()) << ranged.getParameterID();
        ASSERT_LE (value, range.getEnd()) << ranged.getParameterID();
    }

    ASSERT_GE (processor.getCurrentProgram(), 0);
    ASSERT_LT (processor.getCurrentProgram(), processor.getNumPrograms());
}

// Used for continuous values that pass through float storage and text; stepped choices such as
// `tubeType` are compared exactly.
constexpr float valueTolerance = 1.0e-3f;
} // namespace

TEST (PluginState, BlobIsMagicLengthSingleLineXmlAndATerminatingZero)
{
    MarnelAudioProcessor processor;
    // The block starts with 35 bytes of old data, so the magic check at offset 0 shows that saving
    // replaces the contents rather than appending to them.
    juce::MemoryBlock blob ("leftover bytes from an earlier save", 35);
    processor.getStateInformation (blob);

    // More than 9 bytes means there is at least one text byte beyond the header and the
    // terminator.
    ASSERT_GT (blob.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (blob.getData());

    EXPECT_EQ (std::memcmp (bytes, "VC2!", 4), 0);
    // The length counts only the text: the whole size minus the 8 header bytes and the 1
    // terminator.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 9);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = savedText (processor);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    // Neither CR nor LF may appear, which keeps the XML on one line.
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PARAMS"));
    EXPECT_EQ (xml->getIntAttribute ("preset", -1), 0);
    EXPECT_EQ (xml->getStringAttribute ("presetModified"), "0");
    EXPECT_EQ (xml->getNumChildElements(), 26);
    // An unset skin is left out entirely rather than saved as an empty attribute.
    EXPECT_FALSE (xml->hasAttribute ("skinChoice"));
}

TEST (PluginState, SavingLeavesTheLiveTreeWithoutTheProgramProperties)
{
    MarnelAudioProcessor processor;
    processor.setCurrentProgram (4);
    // The program properties belong only in the blob; the live tree must not keep them after a
    // save.
    save (processor);

    EXPECT_FALSE (processor.parameters.state.hasProperty ("preset"));
    EXPECT_FALSE (processor.parameters.state.hasProperty ("presetModified"));
}

TEST (PluginState, RestoringASaveLeavesEverythingAsItWas)
{
    MarnelAudioProcessor processor;
    setDistinctState (processor);
    const auto before = snapshotOf (processor);

    restore (processor, save (processor));

    EXPECT_TRUE (snapshotOf (processor) == before);
    EXPECT_EQ (processor.getSkinChoice(), "green");
}

TEST (PluginState, AFreshInstanceTakesTheSavedValuesAndProgramWithoutReapplyingThePreset)
{
    MarnelAudioProcessor original;
    setDistinctState (original);
    const auto blob = save (original);

    MarnelAudioProcessor restored;
    restore (restored, blob);

    EXPECT_EQ (restored.getCurrentProgram(), 5);
    EXPECT_TRUE (restored.presetModified.load());
    EXPECT_NEAR (getParameter (restored, "deessAmount"), 77.0f, valueTolerance);
    EXPECT_NEAR (getParameter (restored, "compThreshold"), -31.5f, valueTolerance);
    EXPECT_EQ (getParameter (restored, "tubeType"), 3.0f);
    EXPECT_EQ (getParameter (restored, "meterMode"), 1.0f);
    EXPECT_EQ (restored.getSkinChoice(), "green");

    // Byte equality shows that restoring adds nothing of its own and that saving the same state
    // gives the same bytes.
    EXPECT_EQ (save (restored), blob) << "a restored instance saves the very same bytes";
}

TEST (PluginState, SavedProgramIsClampedAndMissingPropertiesReadAsProgramZeroUnmarked)
{
    // Program 7 is kept; 40 is clamped to 12 and -3 to 0; text that is not a number reads as 0;
    // with no attributes the program is 0 and the mark is clear.
    const std::pair<const char*, int> cases[] {
        { R"(preset="7" presetModified="1")", 7 },
        { R"(preset="40" presetModified="1")", 12 },
        { R"(preset="-3" presetModified="1")", 0 },
        { R"(preset="later" presetModified="1")", 0 },
        { "", 0 },
    };

    for (const auto& [attributes, program] : cases)
    {
        SCOPED_TRACE (attributes);
        MarnelAudioProcessor processor;
        // Starting from program 9 with a moved parameter means a result of 0 shows that the
        // restore overwrote the program.
        processor.setCurrentProgram (9);
        setParameter (processor, "deessAmount", 60.0f);

        restore (processor, blobFromText (juce::String ("<PARAMS ") + attributes + "/>"));

        EXPECT_EQ (processor.getCurrentProgram(), program);
        // Every non-empty row carries `presetModified="1"`, so the mark should be set exactly when
        // attributes are present.
        EXPECT_EQ (processor.presetModified.load(), juce::String (attributes).isNotEmpty());
    }
}

TEST (PluginState, ParametersWithoutAUsableSavedValueKeepTheirPresentValue)
{
    // The `deessAmount` record is absent, has no value, holds NaN, or holds a number that
    // overflows float.
    const char* records[] {
        "",
        R"(<PARAM id="deessAmount"/>)",
        R"(<PARAM id="deessAmount" value="nan"/>)",
        R"(<PARAM id="deessAmount" value="5e99999999999"/>)",
    };

    for (const auto* record : records)
    {
        SCOPED_TRACE (record);
        MarnelAudioProcessor processor;
        setParameter (processor, "deessAmount", 77.0f);

        // The `compRatio` record shows the blob was applied, while `deessAmount` keeps its value
        // of 77.
        restore (processor, blobFromText (juce::String (R"(<PARAMS><PARAM id="compRatio" value="8"/>)") + record + "</PARAMS>"));

        EXPECT_NEAR (getParameter (processor, "deessAmount"), 77.0f, valueTolerance);
        EXPECT_NEAR (getParameter (processor, "compRatio"), 8.0f, valueTolerance);
    }
}

TEST (PluginState, SavedValuesAreClampedAndSnappedToTheirParameter)
{
    // -99 clamps to the minimum of -40; 3.04 snaps to 3.0; 1e40 clamps to the maximum of 95;
    // `tubeType` 12 clamps to 8 and 2.6 rounds to 3.
    const std::tuple<const char*, const char*, float> cases[] {
        { "compThreshold", "-99", -40.0f },
        { "outputGain", "3.04", 3.0f },
        { "delayFeedback", "1e40", 95.0f },
        { "tubeType", "12", 8.0f },
        { "tubeType", "2.6", 3.0f },
        { "deessOn", "0", 0.0f },
        { "meterMode", "1", 1.0f },
    };

    for (const auto& [id, text, expected] : cases)
    {
        SCOPED_TRACE (juce::String (id) + " " + text);
        MarnelAudioProcessor processor;

        restore (processor, blobFromText (juce::String ("<PARAMS><PARAM id=\"") + id + "\" value=\"" + text + "\"/></PARAMS>"));

        EXPECT_NEAR (getParameter (processor, id), expected, valueTolerance);
    }
}

TEST (PluginState, ALaterCopyOfARecordCannotHideTheNextSave)
{
    MarnelAudioProcessor processor;
    // With two records for the same ID, the first one (10) is the one applied.
    restore (processor, blobFromText (R"(<PARAMS><PARAM id="deessAmount" value="10"/><PARAM id="deessAmount" value="90"/></PARAMS>)"));
    EXPECT_NEAR (getParameter (processor, "deessAmount"), 10.0f, valueTolerance);

    setParameter (processor, "deessAmount", 55.0f);
    MarnelAudioProcessor reopened;
    // The reopened instance must read the live 55, not the second stale record's 90.
    restore (reopened, save (processor));

    EXPECT_NEAR (getParameter (reopened, "deessAmount"), 55.0f, valueTolerance);
}

TEST (PluginState, UnknownPropertiesAndChildrenAreKeptAndSavedAgain)
{
    MarnelAudioProcessor processor;
    // Contains an unknown attribute, a `PARAM` with an unknown ID and an unknown element, none of
    // which the processor uses.
    restore (processor, blobFromText (R"(<PARAMS futureFlag="yes"><PARAM id="retiredKnob" value="3"/><LAYOUT width="800"/></PARAMS>)"));

    const auto xml = juce::parseXML (savedText (processor));
    ASSERT_NE (xml, nullptr);

    EXPECT_EQ (xml->getStringAttribute ("futureFlag"), "yes");
    ASSERT_NE (xml->getChildByAttribute ("id", "retiredKnob"), nullptr);
    EXPECT_EQ (xml->getChildByAttribute ("id", "retiredKnob")->getStringAttribute ("value"), "3");
    ASSERT_NE (xml->getChildByName ("LAYOUT"), nullptr);
    EXPECT_EQ (xml->getChildByName ("LAYOUT")->getIntAttribute ("width"), 800);
    // The blob had no `deessAmount` record, yet the next save contains one.
    EXPECT_NE (xml->getChildByAttribute ("id", "deessAmount"), nullptr) << "parameters missing from the blob get their record back";
}

TEST (PluginState, TheSkinChoiceTravelsWithTheStateAndABlobWithoutOneRemovesIt)
{
    MarnelAudioProcessor processor;
    EXPECT_EQ (processor.getSkinChoice(), "");

    restore (processor, blobFromText (R"(<PARAMS skinChoice="red"/>)"));
    EXPECT_EQ (processor.getSkinChoice(), "red");

    processor.setSkinChoice ("green");
    EXPECT_EQ (juce::parseXML (savedText (processor))->getStringAttribute ("skinChoice"), "green");

    // A valid blob without `skinChoice` clears the skin instead of keeping the previous one.
    restore (processor, blobFromText ("<PARAMS/>"));
    EXPECT_EQ (processor.getSkinChoice(), "");
    EXPECT_FALSE (juce::parseXML (savedText (processor))->hasAttribute ("skinChoice"));
}

TEST (PluginState, TextsHoldingEveryCharacterTheWriterEscapesComeBackWhole)
{
    // Each in the form JUCE's writer gives it: &amp; &quot; &lt; &gt; and decimal references.
    const auto text = juce::String::fromUTF8 ("a&b\"c<d>e'f\tg\nh\ri^j\xc3\xa9k\xe2\x80\xa6l\xf0\x9f\x8e\xb5m");
    MarnelAudioProcessor original;
    setDistinctState (original);
    original.setSkinChoice (text);
    const auto blob = save (original);

    // Each escape form must appear in the saved text; tab, newline and CR are written as
    // references, which keeps the text on one line.
    for (const auto* escaped : { "&amp;", "&quot;", "&lt;", "&gt;", "&#9;", "&#10;", "&#13;", "&#94;", "&#233;", "&#8230;", "&#127925;" })
        EXPECT_TRUE (savedText (original).contains (escaped)) << escaped;

    MarnelAudioProcessor restored;
    restore (restored, blob);

    EXPECT_EQ (restored.getSkinChoice(), text);
    EXPECT_EQ (save (restored), blob);
}

TEST (PluginState, UnusableBlobsChangeNothing)
{
    MarnelAudioProcessor reference;
    setParameter (reference, "deessAmount", 12.0f);
    const auto valid = save (reference);

    // Overwrites the 32-bit length word at byte offset 4, stored little-endian through
    // `swapIfBigEndian`.
    const auto withLength = [&valid] (juce::uint32 length)
    {
        auto blob = valid;
        static_cast<juce::uint32*> (blob.getData())[1] = juce::ByteOrder::swapIfBigEndian (length);
        return blob;
    };

    auto wrongMagic = valid;
    static_cast<char*> (wrongMagic.getData())[0] = 'W';

    // Cases fault the header, the length, the text encoding or the XML, and each one must be
    // rejected as a whole.
    const std::pair<const char*, juce::MemoryBlock> cases[] {
        { "empty", {} },
        { "header only", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "zero length", withLength (0) },
        { "length with its top bit set", withLength (0x80000000u | static_cast<juce::uint32> (valid.getSize() - 9)) },
        { "truncated text", juce::MemoryBlock (valid.getData(), valid.getSize() / 2) },
        { "malformed xml", blobFromText (R"(<PARAMS preset="3"><PARAM id="deessAmount" value="90"></PARAMS>)") },
        { "another root tag", blobFromText (R"(<STATE preset="3"><PARAM id="deessAmount" value="90"/></STATE>)") },
        { "plain text", blobFromText ("deessAmount=90") },
        { "an entity defined by itself", blobFromText (R"(<?xml version="1.0"?><!DOCTYPE PARAMS [<!ENTITY c "&Xc;">]><PARAMS preset="3" a="&c;"/>)") },
        { "text that is not UTF-8", blobFromBytes ("<PARAMS preset=\"3\" a=\"\xc3\xc3\"/>") },
        { "a processing instruction before text", blobFromText (R"(<PARAMS preset="3"><?x?>text</PARAMS>)") },
        { "elements nested far too deep", blobFromText ("<PARAMS preset=\"3\">" + juce::String::repeatedString ("<a>", 100000) + juce::String::repeatedString ("</a>", 100000) + "</PARAMS>") },
    };

    for (const auto& [name, blob] : cases)
    {
        SCOPED_TRACE (name);
        MarnelAudioProcessor processor;
        setDistinctState (processor);
        const auto before = snapshotOf (processor);
        // Any recorded host call fails the case, so a rejected blob must not notify the host
        // either.
        HostCallRecorder recorder (processor);

        restore (processor, blob);

        EXPECT_TRUE (snapshotOf (processor) == before);
        EXPECT_TRUE (recorder.calls.empty());
        EXPECT_EQ (processor.getSkinChoice(), "green");
    }

    MarnelAudioProcessor processor;
    setDistinctState (processor);
    const auto before = snapshotOf (processor);
    // Null data with a non-zero size must also leave everything as it was.
    processor.setStateInformation (nullptr, 100);
    EXPECT_TRUE (snapshotOf (processor) == before);
}

TEST (PluginState, ALengthBeyondTheBlobReadsOnlyTheBytesPresent)
{
    MarnelAudioProcessor reference;
    setParameter (reference, "deessAmount", 12.0f);
    auto blob = save (reference);
    // Sets the length to 100 times the blob size; the value still arrives, so reading is bounded
    // by the bytes actually present.
    static_cast<juce::uint32*> (blob.getData())[1] = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (blob.getSize() * 100));

    MarnelAudioProcessor processor;
    restore (processor, blob);

    EXPECT_NEAR (getParameter (processor, "deessAmount"), 12.0f, valueTolerance);
}

TEST (PluginState, RandomAndMutatedBlobsNeverLeaveTheProcessorBroken)
{
    MarnelAudioProcessor reference;
    setDistinctState (reference);
    const auto valid = save (reference);

    // A fixed seed makes every round reproducible.
    juce::Random random (0x5e1a7e);
    // One processor is used across all rounds, so changes from accepted blobs accumulate.
    MarnelAudioProcessor processor;

    for (auto round = 0; round < 3000; ++round)
    {
        juce::MemoryBlock blob;

        // Even rounds get noise; odd rounds get a valid blob with a few mutations.
        if (round % 2 == 0)
        {
            // Noise, half of it behind a valid header so the parser sees it.
            blob.setSize (static_cast<size_t> (random.nextInt (400)));
            random.fillBitsRandomly (blob.getData(), blob.getSize());

            // Rounds divisible by 4 whose blob exceeds 8 bytes get the real magic and a matching
            // length; a 100-byte blob gets a length of 92.
            if (round % 4 == 0 && blob.getSize() > 8)
            {
                std::memcpy (blob.getData(), valid.getData(), 4);
                static_cast<juce::uint32*> (blob.getData())[1] = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (blob.getSize() - 8));
            }
        }
        else
        {
            blob = valid;

            // The range end is exclusive, so each blob gets 1 to 5 mutations.
            for (auto mutation = random.nextInt ({ 1, 6 }); --mutation >= 0;)
            {
                // Taken afresh each time: a truncation below may move the block.
                auto* bytes = static_cast<juce::uint8*> (blob.getData());
                // The blob never drops below 1 byte, because truncation keeps bytes up to and
                // including `position`.
                const auto position = static_cast<size_t> (random.nextInt (static_cast<int> (blob.getSize())));

                switch (random.nextInt (3))
                {
                    case 0: bytes[position] = static_cast<juce::uint8> (random.nextInt (256)); break;
                    case 1: bytes[position] ^= static_cast<juce::uint8> (1 << random.nextInt (8)); break;
                    default: blob.setSize (position + 1); break;
                }
            }
        }

        const auto before = snapshotOf (processor);
        restore (processor, blob);

        // If the header is broken, nothing may change; if it is intact, partial changes are
        // allowed but the state must stay well formed.
        const auto headerIntact = blob.getSize() > 8 && std::memcmp (blob.getData(), valid.getData(), 4) == 0;

        if (! headerIntact)
        {
            ASSERT_TRUE (snapshotOf (processor) == before) << "round " << round;
        }

        ASSERT_NO_FATAL_FAILURE (expectWellFormed (processor)) << "round " << round;
    }

    // Whatever the noise left behind still saves and restores cleanly.
    MarnelAudioProcessor reopened;
    restore (reopened, save (processor));
    // Only parameter values are compared, since the program and mark may legitimately differ after
    // noisy rounds.
    EXPECT_TRUE (snapshotOf (reopened).values == snapshotOf (processor).values);
}

TEST (PluginState, SavesDuringSkinChangesAndRestoresAlwaysYieldWellFormedBlobs)
{
    MarnelAudioProcessor processor;
    const auto restorable = save (processor);
    const juce::StringArray skins { "black", "a skin with a rather long name to force the property to be reallocated", "red" };
    std::atomic<bool> stop { false };
    std::atomic<int> malformed { 0 }, saves { 0 };

    std::thread saver ([&]
    {
        while (! stop.load())
        {
            const auto blob = save (processor);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), static_cast<int> (blob.getSize()));

            // A save taken mid-change must parse, keep all 26 children, and carry either no skin
            // or one of the set names, never a torn string.
            const auto wellFormed = xml != nullptr && xml->hasTagName ("PARAMS") && xml->getNumChildElements() == 26
                                    && (! xml->hasAttribute ("skinChoice") || skins.contains (xml->getStringAttribute ("skinChoice")));

            if (! wellFormed)
                ++malformed;

            ++saves;
        }
    });

    std::thread restorer ([&]
    {
        while (! stop.load())
            restore (processor, restorable);
    });

    // Runs at least 20000 changes and keeps going until the saver has completed 200 saves.
    for (auto change = 0; change < 20000 || saves.load() < 200; ++change)
        processor.setSkinChoice (skins[change % skins.size()]);

    // Both worker loops poll this flag, so they stop before being joined.
    stop = true;
    saver.join();
    restorer.join();

    EXPECT_EQ (malformed.load(), 0);
    EXPECT_GE (saves.load(), 200);
}
