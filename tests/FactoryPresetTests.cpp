/*
 * Checks the thirteen factory programs against tables written out here: program 0 is Default, and
 * programs 1 to 12 each have a column of values. A program change sets every listed parameter,
 * resets every other parameter to its default, leaves meterMode alone, and clears presetModified.
 * On the test's own thread, each parameter is written inside its own begin/end gesture, as
 * HostCallRecorder captures. When the change is made from another thread, the values change at
 * once, but the host reports wait for the next processed block and carry no gestures. Further
 * tests cover out-of-range indices, program names, the modified flag, and how applyPreset treats
 * duplicate, unknown and out-of-range entries.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

#include "support/HostCallRecorder.h"
#include "support/ProcessorTestHelpers.h"
#include "processor/FactoryPresets.h"

using namespace testing_helpers;

namespace
{
// Marks a cell that the program does not list. Lookups test it with std::isnan, because NaN never
// compares equal to anything.
constexpr auto na = std::numeric_limits<float>::quiet_NaN();

/** The factory programs as the sound designers tabled them: one row per parameter, one column
    per program 1 to 12, na where the program leaves the parameter at its default. */
struct TabledRow
{
    const char* id;
    // Column k holds program k + 1. Default has no column.
    std::array<float, 12> values;
};

// clang-format off
const std::array<TabledRow, 24> tabledPrograms { {
    { "deessOn",        { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    { "deessAmount",    { 40, 35, 35, 30, 50, 45, 50, 35, 30, 30, 35, 40 } },
    { "deessFreq",      { 7000, 6000, 6500, 6500, 6500, 6500, 6000, 6500, 5000, 6500, 6500, 7000 } },
    { "compOn",         { 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1 } },
    { "compThreshold",  { -20, -22, -20, -24, -18, -24, -28, -20, -16, -18, -20, -20 } },
    { "compRatio",      { 4, 6, 3, 3, 5, 4, 6, 4, 8, 4, 4, 3 } },
    { "compAttack",     { 8, 5, 15, 20, 3, 10, 5, 8, 5, 10, 10, 12 } },
    { "compRelease",    { 120, 100, 300, 400, 80, 150, 120, 150, 100, 150, 150, 250 } },
    { "compDrive",      { 6, 14, 6, 10, 4, 3, 5, 22, 18, 10, 8, 5 } },
    { "compMakeup",     { 5.7f, 8.8f, 3.2f, 8.7f, 6.6f, 8.9f, 14, 6.7f, 4.9f, 2.4f, 6.2f, 2.8f } },
    { "tubeType",       { 2, 0, 7, 6, 8, 1, 4, 0, 3, 4, 6, 5 } },
    { "delayOn",        { 1, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1 } },
    { "delayTime",      { 375, 110, 500, 250, 250, na, na, na, na, 120, 375, 500 } },
    { "delayFeedback",  { 25, 10, 35, 20, 10, na, na, na, na, 5, 70, 40 } },
    { "delayTone",      { 5000, 4000, 4500, 3500, 3500, na, na, na, na, 3500, 2500, 4000 } },
    { "delayPingPong",  { 0, 0, 1, 0, 1, na, na, na, na, 0, 1, 1 } },
    { "delayMix",       { 15, 18, 18, 10, 8, na, na, na, na, 30, 30, 15 } },
    { "reverbOn",       { 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1 } },
    { "reverbSize",     { 45, 30, 75, 50, 20, na, na, 35, 15, 25, 55, 90 } },
    { "reverbDamping",  { 50, 55, 40, 55, 60, na, na, 50, 70, 60, 60, 30 } },
    { "reverbWidth",    { 100, 90, 100, 100, 80, na, na, 90, 30, 70, 100, 100 } },
    { "reverbPreDelay", { 30, 15, 40, 25, 10, na, na, 20, 5, 10, 20, 60 } },
    { "reverbLowCut",   { 250, 300, 250, 250, 350, na, na, 250, 500, 300, 300, 300 } },
    { "reverbMix",      { 18, 10, 28, 16, 6, na, na, 10, 8, 8, 15, 35 } },
} };

// numListed must equal the number of non-na cells in that program's column. For Podcast, 24 rows
// minus 5 delay and 6 reverb cells leaves 13.
struct ProgramHeading
{
    const char* name;
    const char* category;
    size_t numListed;
};

const std::array<ProgramHeading, 13> tabledHeadings { {
    { "Default", "", 0 },
    { "Pop Vocal", "Music", 24 },
    { "Rock Vocal", "Music", 24 },
    { "Ballad", "Music", 24 },
    { "Soul Glue", "Music", 24 },
    { "Rap / Hip-Hop", "Music", 24 },
    { "Podcast", "Speech", 13 },
    { "Voice-Over", "Speech", 13 },
    { "Hot Tube", "Character", 19 },
    { "Vintage Radio", "Character", 19 },
    { "Slapback 50s", "Character", 24 },
    { "Dub Echo", "Effects", 24 },
    { "Huge Plate", "Effects", 24 },
} };

/** Every parameter but the meter mode with its default, in its own units. */
const std::array<std::pair<const char*, float>, 25> defaults { {
    { "deessOn", 1 }, { "deessAmount", 35 }, { "deessFreq", 6500 },
    { "compOn", 1 }, { "compThreshold", -18 }, { "compRatio", 4 }, { "compAttack", 10 }, { "compRelease", 150 },
    { "compDrive", 6 }, { "compMakeup", 4 }, { "tubeType", 0 },
    { "delayOn", 1 }, { "delayTime", 350 }, { "delayFeedback", 35 }, { "delayTone", 6000 }, { "delayPingPong", 0 }, { "delayMix", 25 },
    { "reverbOn", 1 }, { "reverbSize", 50 }, { "reverbDamping", 50 }, { "reverbWidth", 100 }, { "reverbPreDelay", 20 },
    { "reverbLowCut", 200 }, { "reverbMix", 20 },
    { "outputGain", 0 },
} };
// clang-format on

/** Every parameter as far from its default as its range allows, so that a reset to the default
    shows. */
void moveEveryParameterAwayFromDefault (MarnelAudioProcessor& processor)
{
    // Going through setValueNotifyingHost also marks the preset modified, which the test asserts
    // before loading a program.
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
}

/** What program `index` should leave a parameter at: its tabled value, else its default. */
float expectedValue (int index, const juce::String& id)
{
    // Index 0 skips the table entirely. A na cell also falls through to the default: program 6's
    // delayTime becomes 350. An id found in neither list, such as meterMode, throws, so callers
    // must skip it.
    if (index > 0)
        for (const auto& row : tabledPrograms)
            if (id == row.id && ! std::isnan (row.values[static_cast<size_t> (index - 1)]))
                return row.values[static_cast<size_t> (index - 1)];

    for (const auto& [defaultId, value] : defaults)
        if (id == defaultId)
            return value;

    throw std::invalid_argument ("no default for " + id.toStdString());
}

// Allows for rounding when a value in its own units goes through the parameter's normalised form
// and back.
constexpr float valueTolerance = 1.0e-3f;
} // namespace

TEST (FactoryPresets, TableHoldsEveryProgramWithItsNameCategoryAndListedValuesInRowOrder)
{
    const auto& presets = getFactoryPresets();
    // Entry k of presets is compared with heading k, and for k above 0 with table column k - 1.
    ASSERT_EQ (presets.size(), tabledHeadings.size());

    for (size_t index = 0; index < presets.size(); ++index)
    {
        SCOPED_TRACE (tabledHeadings[index].name);
        const auto& preset = presets[index];

        EXPECT_STREQ (preset.name, tabledHeadings[index].name);
        EXPECT_STREQ (preset.category, tabledHeadings[index].category);
        // Checking the size first means a preset with extra or missing entries fails here, before
        // the row-by-row comparison.
        ASSERT_EQ (preset.values.size(), tabledHeadings[index].numListed);

        if (index == 0)
            continue;

        size_t position = 0;

        // Rows are walked in table order, skipping na cells. position advances only on listed
        // cells, so the preset's entries must come in the same order as the table's rows.
        for (const auto& row : tabledPrograms)
        {
            const auto tabled = row.values[index - 1];

            if (std::isnan (tabled))
                continue;

            ASSERT_LT (position, preset.values.size());
            EXPECT_STREQ (preset.values[position].parameterId, row.id);
            EXPECT_FLOAT_EQ (preset.values[position].value, tabled) << row.id;
            ++position;
        }
    }
}

TEST (FactoryPresets, EachProgramSetsItsValuesAndDefaultsTheRestButLeavesTheMeterModeAlone)
{
    for (auto index = 0; index < 13; ++index)
    {
        SCOPED_TRACE (index);
        // A fresh processor for each program keeps one iteration's state from leaking into the
        // next.
        MarnelAudioProcessor processor;
        moveEveryParameterAwayFromDefault (processor);
        ASSERT_TRUE (processor.presetModified.load());

        processor.setCurrentProgram (index);

        for (auto* parameter : processor.getParameters())
        {
            const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();

            if (id == "meterMode")
                EXPECT_EQ (getParameter (processor, id.toRawUTF8()), 1.0f) << "presets never choose the meter mode";
            else
                EXPECT_NEAR (getParameter (processor, id.toRawUTF8()), expectedValue (index, id), valueTolerance) << id;
        }

        EXPECT_EQ (processor.getCurrentProgram(), index);
        // A load clears the modified flag even though every parameter was moved just before.
        EXPECT_FALSE (processor.presetModified.load());
    }
}

TEST (FactoryPresets, EveryParameterButTheMeterModeIsWrittenInsideItsOwnGesture)
{
    MarnelAudioProcessor processor;
    HostCallRecorder recorder (processor);

    // Program 6 is loaded on the test's own thread, so each write is wrapped in a gesture.
    processor.setCurrentProgram (6);

    std::vector<HostCallRecorder::Call> expected;

    // The last parameter index, meterMode, is left out. Each other index gets begin, value, end in
    // index order. Because whole vectors are compared, any extra or interleaved call fails the
    // test.
    for (auto index = 0; index < processor.getParameters().size() - 1; ++index)
    {
        expected.push_back ({ HostCallRecorder::Kind::gestureBegin, index });
        expected.push_back ({ HostCallRecorder::Kind::valueChange, index });
        expected.push_back ({ HostCallRecorder::Kind::gestureEnd, index });
    }

    EXPECT_TRUE (recorder.calls == expected);
}

namespace
{
/** A host's program change, made on a thread of the host's as JUCE's VST3 wrapper on Linux makes it. */
void setProgramOffTheMessageThread (MarnelAudioProcessor& processor, int index)
{
    // Joining straight away means the change has finished before any check runs, with nothing else
    // running alongside it.
    std::thread host ([&] { processor.setCurrentProgram (index); });
    host.join();
}

/** The state of a project saved with a program and two knobs turned after it. */
juce::MemoryBlock stateWithEditsAfterProgram (int index)
{
    // The saved state holds program 10 plus two edits that differ from that program's table:
    // compThreshold -28 against -18, and tubeType 5 against 4.
    MarnelAudioProcessor saved;
    saved.setCurrentProgram (index);
    setParameter (saved, "compThreshold", -28.0f);
    setParameter (saved, "tubeType", 5.0f);

    juce::MemoryBlock state;
    saved.getStateInformation (state);
    return state;
}

void processOneBlock (MarnelAudioProcessor& processor)
{
    auto buffer = makeNoise (2, 64, 0.1f);
    process (processor, buffer);
}
} // namespace

TEST (FactoryPresets, AProgramChangeOffTheMessageThreadLoadsAtOnceAndIsReportedWithTheNextBlocksValues)
{
    MarnelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    HostCallRecorder recorder (processor);

    setProgramOffTheMessageThread (processor, 10);

    EXPECT_EQ (processor.getCurrentProgram(), 10);
    EXPECT_NEAR (getParameter (processor, "compThreshold"), expectedValue (10, "compThreshold"), valueTolerance);
    EXPECT_NEAR (getParameter (processor, "delayTime"), expectedValue (10, "delayTime"), valueTolerance);
    // The values have already changed, but not a single listener call has been made yet.
    EXPECT_TRUE (recorder.calls.empty()) << "the reports wait for the next block";

    // A host reopening a project sets the saved program, then restores the saved state.
    const auto state = stateWithEditsAfterProgram (10);
    // The state is restored before the block, so the held-back reports must carry the restored
    // values rather than the program's.
    processor.setStateInformation (state.getData(), (int) state.getSize());
    // Clearing drops any calls made during the state restore, so only what the block sends is
    // compared.
    recorder.calls.clear();

    processOneBlock (processor);

    const auto& parameters = processor.getParameters();
    std::vector<HostCallRecorder::Call> expected;

    for (auto index = 0; index < parameters.size() - 1; ++index)
        expected.push_back ({ HostCallRecorder::Kind::valueChange, index });

    ASSERT_TRUE (recorder.calls == expected) << "one value each, no gestures, the meter mode untouched";

    for (const auto& call : recorder.calls)
        EXPECT_FLOAT_EQ (call.value, parameters[call.parameterIndex]->getValue()) << call.parameterIndex;

    EXPECT_NEAR (getParameter (processor, "compThreshold"), -28.0f, valueTolerance) << "the restored edit, not the program's value";
    EXPECT_EQ (getParameter (processor, "tubeType"), 5.0f);

    recorder.calls.clear();
    processOneBlock (processor);
    EXPECT_TRUE (recorder.calls.empty()) << "each held-back report goes out once";
}

TEST (FactoryPresets, HeldBackReportsReachEachListenerOnceAndNoneThatHasGone)
{
    MarnelAudioProcessor processor;
    processor.prepareToPlay (48000.0, 64);
    HostCallRecorder staying (processor);
    auto leaving = std::make_unique<HostCallRecorder> (processor);
    // Adding staying a second time must not double its reports, as the count below checks.
    processor.addListener (&staying);

    setProgramOffTheMessageThread (processor, 3);
    auto* gone = leaving.get();
    // Removed after the change but before the block that sends the held-back reports, so it must
    // receive none of them.
    processor.removeListener (gone);
    processOneBlock (processor);

    EXPECT_EQ (staying.calls.size(), static_cast<size_t> (processor.getParameters().size() - 1));
    EXPECT_TRUE (gone->calls.empty());

    // A listener that is gone from the processor may be deleted before the next block.
    leaving.reset();
    setProgramOffTheMessageThread (processor, 4);
    processOneBlock (processor);
    // Two held-back program changes give two full sets of reports, one per parameter except
    // meterMode in each set.
    EXPECT_EQ (staying.calls.size(), static_cast<size_t> (2 * (processor.getParameters().size() - 1)));
}

TEST (FactoryPresets, ProgramIndicesOutsideTheTableChangeNothing)
{
    // These are the indices just outside 0..12 plus the int extremes. None may send a report,
    // change the program, clear the flag or alter a value.
    for (const auto index : { -1, 13, 14, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
    {
        SCOPED_TRACE (index);
        MarnelAudioProcessor processor;
        processor.setCurrentProgram (3);
        // This edit sets presetModified, which must still be set after the rejected change.
        setParameter (processor, "deessAmount", 77.0f);

        HostCallRecorder recorder (processor);
        processor.setCurrentProgram (index);

        EXPECT_TRUE (recorder.calls.empty());
        EXPECT_EQ (processor.getCurrentProgram(), 3);
        EXPECT_TRUE (processor.presetModified.load());
        EXPECT_NEAR (getParameter (processor, "deessAmount"), 77.0f, valueTolerance);
    }
}

TEST (FactoryPresets, ProgramNamesComeFromTheTableAndAreEmptyOutsideIt)
{
    MarnelAudioProcessor processor;
    EXPECT_EQ (processor.getNumPrograms(), 13);

    const std::pair<int, const char*> cases[] { { 0, "Default" }, { 5, "Rap / Hip-Hop" }, { 12, "Huge Plate" }, { 13, "" }, { -1, "" } };

    for (const auto& [index, name] : cases)
        EXPECT_EQ (processor.getProgramName (index), juce::String (name)) << index;

    // A rename is ignored; the table's name still comes back.
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
}

TEST (FactoryPresets, MovingAnyParameterButTheMeterModeAfterAProgramMarksItModified)
{
    MarnelAudioProcessor processor;

    for (auto* parameter : processor.getParameters())
    {
        const auto id = dynamic_cast<juce::RangedAudioParameter&> (*parameter).getParameterID();
        SCOPED_TRACE (id);

        processor.setCurrentProgram (9);
        ASSERT_FALSE (processor.presetModified.load());

        // Moves the value well away from where it is: anything below 0.5 goes to 0.9, anything
        // else goes to 0.1.
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.9f : 0.1f);

        // Only meterMode leaves the flag clear, and the program index stays at 9 in every case.
        EXPECT_EQ (processor.presetModified.load(), id != "meterMode");
        EXPECT_EQ (processor.getCurrentProgram(), 9);
    }
}

TEST (FactoryPresets, ApplyingLetsALaterEntryWinIgnoresUnknownIdsAndSnapsValuesToTheRange)
{
    MarnelAudioProcessor processor;
    const FactoryPreset preset { "Fixture",
                                 "",
                                 { { "deessAmount", 10.0f },
                                   { "noSuchParameter", 3.0f },
                                   { "deessAmount", 60.0f },
                                   { "compThreshold", -99.0f },
                                   { "compMakeup", 3.04f },
                                   { "tubeType", 40.0f },
                                   { "meterMode", 1.0f } } };

    // Entries are applied in order, so deessAmount ends at 60 and the unknown id is skipped. -99
    // clamps to -40, 3.04 snaps to 3.0, and tubeType 40 clamps to 8. The meterMode entry leaves it
    // reading 0.
    applyPreset (processor.parameters, preset);

    EXPECT_NEAR (getParameter (processor, "deessAmount"), 60.0f, valueTolerance);
    EXPECT_NEAR (getParameter (processor, "compThreshold"), -40.0f, valueTolerance);
    EXPECT_NEAR (getParameter (processor, "compMakeup"), 3.0f, valueTolerance);
    EXPECT_EQ (getParameter (processor, "tubeType"), 8.0f);
    EXPECT_EQ (getParameter (processor, "meterMode"), 0.0f);
}
