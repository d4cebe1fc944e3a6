/*
 * Loads the built VST3 bundle through JUCE's hosting and checks it as a host sees it: its
 * description, its parameters in order with their default texts, the layouts it takes, processing,
 * programs, saving and restoring state, bypass timing against the reported latency, NaN values and
 * damaged saved states. Every plug-in instance comes from loadPlugin, which scans the bundle again
 * for each one. Support helpers split the wrapper's component state, rebuild it with a private
 * section and splice it back into what the host saved. That lets a test restore any blob and check
 * that the saved bytes and every parameter's text are unchanged when it is refused.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <juce_audio_plugin_client/detail/juce_VST3PrivateState.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/BlockStream.h"
#include "support/HostedState.h"
#include "support/StateBlobFixtures.h"
#include "support/WrapperStateLayout.h"

namespace
{
// The bundle's path comes from a build-time definition, and the first test checks that it is a
// directory.
const juce::File bundle { SELVANE_VST3_BUNDLE };

// This records a test failure unless the bundle holds exactly one plug-in, but still returns a
// description. It gives an empty one when none was found, so callers fail at creation and not on a
// null pointer.
juce::PluginDescription describePlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.size() != 1)
        ADD_FAILURE() << "expected one plug-in in " << bundle.getFullPathName() << ", found " << found.size();

    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

// The rate and block size are passed to creation. On failure the result is null, and JUCE's error
// text is reported with the failure.
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describePlugin(), rate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "could not load the plug-in: " << error;

    return instance;
}

// One input bus and one output bus, the only shapes the layout tests ask about.
juce::AudioProcessor::BusesLayout makeLayout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}
} // namespace

TEST (HostView, theModuleDescribesSelvaneByVornAudio)
{
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    const auto description = describePlugin();

    EXPECT_EQ (description.name, "Selvane");
    EXPECT_EQ (description.manufacturerName, "Vorn Audio");
    EXPECT_EQ (description.version, "1.1.3");
    EXPECT_EQ (description.category, "Fx|Dynamics|Delay|Reverb");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.pluginFormatName, "VST3");
}

TEST (HostView, seesTheTwentySixParametersInOrderThenTheWrappersBypass)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // The 26 parameters in the plug-in's order, with the text each shows on a fresh instance.
    const struct { const char* name; const char* defaultText; } expected[] = {
        { "De-Ess On", "On" },           { "De-Ess Amount", "35 %" },    { "De-Ess Freq", "6.5 kHz" },
        { "Comp On", "On" },             { "Comp Threshold", "-18.0 dB" }, { "Comp Ratio", "4.0:1" },
        { "Comp Attack", "10.0 ms" },    { "Comp Release", "150 ms" },   { "Tube Drive", "6.0 dB" },
        { "Comp Makeup", "4.0 dB" },     { "Tube", "ROCK - 12AX7" },     { "Echo On", "On" },
        { "Delay Time", "350 ms" },      { "Delay Feedback", "35 %" },   { "Delay Tone", "6.0 kHz" },
        { "Ping-Pong", "Off" },          { "Delay Mix", "25 %" },        { "Plate On", "On" },
        { "Reverb Size", "50 %" },       { "Reverb Damping", "50 %" },   { "Reverb Width", "100 %" },
        { "Reverb Pre-Delay", "20 ms" }, { "Reverb Low Cut", "200 Hz" }, { "Reverb Mix", "20 %" },
        { "Output", "0.0 dB" },          { "Meter Mode", "Output" },
    };

    const auto& parameters = plugin->getParameters();
    // At least 27: the plug-in's 26 and the wrapper's bypass. The wrapper's program parameter is
    // found by name in later tests.
    ASSERT_GE (parameters.size(), 27);

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), expected[i].name) << "parameter " << i;
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), expected[i].defaultText) << expected[i].name;
    }

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    // The bypass must sit at index 26, directly after the plug-in's own parameters.
    EXPECT_EQ (parameters.indexOf (bypass), 26) << "the wrapper's bypass follows the plug-in's own parameters";
}

TEST (HostView, acceptsTheThreeLayoutsAndRefusesOthers)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    using Set = juce::AudioChannelSet;

    EXPECT_TRUE (plugin->checkBusesLayoutSupported (makeLayout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (makeLayout (Set::mono(), Set::mono())));
    EXPECT_TRUE (plugin->checkBusesLayoutSupported (makeLayout (Set::mono(), Set::stereo())));
    // Stereo in with mono out is refused even though the reverse is taken.
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (makeLayout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (makeLayout (Set::create5point1(), Set::create5point1())));

    // A layout the check accepts must also be settable, and the bus channel counts must follow it.
    EXPECT_TRUE (plugin->setBusesLayout (makeLayout (Set::mono(), Set::stereo())));
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 1);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
}

TEST (HostView, processesABlockIntoFiniteSoundWithTheReportedTail)
{
    auto plugin = loadPlugin (48000.0, 512);
    ASSERT_NE (plugin, nullptr);

    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (plugin->getTailLengthSeconds(), 10.0);
    // Three samples of latency must already be reported after prepareToPlay.
    EXPECT_EQ (plugin->getLatencySamples(), 3) << "the tube stage's oversampler, rounded";

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float energy = 0.0f;

    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            // The phase is computed from the absolute sample index, so the 440 Hz sine at 0.25
            // runs on without a break across the eight blocks.
            const auto phase = (float) (block * 512 + i) * juce::MathConstants<float>::twoPi * 440.0f / 48000.0f;
            buffer.setSample (0, i, 0.25f * std::sin (phase));
            buffer.setSample (1, i, 0.25f * std::sin (phase));
        }

        plugin->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));

        // Only the left channel's RMS is summed, one value per block. A positive total shows the
        // plug-in did not silence its output.
        energy += buffer.getRMSLevel (0, 0, 512);
    }

    EXPECT_GT (energy, 0.0f);
    plugin->releaseResources();
}

namespace
{
// Program names in program order, so an index here is a program number.
const char* const programNames[] { "Default",      "Pop Vocal",     "Rock Vocal", "Ballad",       "Soul Glue",
                                   "Rap / Hip-Hop", "Podcast",       "Voice-Over", "Hot Tube",     "Vintage Radio",
                                   "Slapback 50s",  "Dub Echo",      "Huge Plate" };

// A linear search on names truncated to 100 characters. It returns the first match, or nullptr
// when none matches.
juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (100) == name)
            return parameter;

    return nullptr;
}

juce::String textOf (juce::AudioProcessor& plugin, const juce::String& name)
{
    auto* parameter = findParameter (plugin, name);
    // A missing parameter yields a marked text rather than a null dereference, so the comparison
    // that fails names it.
    return parameter != nullptr ? parameter->getCurrentValueAsText() : "<missing " + name + ">";
}

/** Every parameter's text, the wrapper's bypass and program among them. */
juce::StringArray parameterTexts (juce::AudioProcessor& plugin)
{
    // Each entry carries the parameter's name, so two lists that differ show which parameter
    // changed.
    juce::StringArray result;

    for (auto* parameter : plugin.getParameters())
        result.add (parameter->getName (100) + ": " + parameter->getCurrentValueAsText());

    return result;
}
} // namespace

TEST (HostView, listsTheThirteenProgramsBehindTheWrappersProgramParameter)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    ASSERT_EQ (plugin->getNumPrograms(), 13);

    for (auto index = 0; index < 13; ++index)
        EXPECT_EQ (plugin->getProgramName (index), programNames[index]) << index;

    auto* program = findParameter (*plugin, "Program");
    ASSERT_NE (program, nullptr);
    // The wrapper's program parameter has 13 steps, one per program, and starts on the first.
    EXPECT_EQ (program->getNumSteps(), 13);
    EXPECT_EQ (program->getCurrentValueAsText(), "Default");
    EXPECT_EQ (plugin->getCurrentProgram(), 0);
}

TEST (HostView, aValueTypedIntoTheHostsFieldReadsAsThePlugInShowsIt)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // The last row types a value in Hz and expects it shown in kHz: 9000 Hz reads back as "9.0
    // kHz".
    const struct { const char* name; const char* typed; const char* shown; } rows[] = {
        { "De-Ess Freq", "6.5 kHz", "6.5 kHz" }, { "Delay Tone", "3.0 kHz", "3.0 kHz" },
        { "Reverb Low Cut", "1.0 kHz", "1.0 kHz" }, { "De-Ess Freq", "9000 Hz", "9.0 kHz" },
    };

    for (const auto& row : rows)
    {
        auto* parameter = findParameter (*plugin, row.name);
        ASSERT_NE (parameter, nullptr) << row.name;
        // The typed text is converted to a normalised value by the plug-in itself, then set as a
        // host would.
        parameter->setValue (parameter->getValueForText (row.typed));
        EXPECT_EQ (parameter->getCurrentValueAsText(), row.shown) << row.name << " \"" << row.typed << "\"";
    }
}

TEST (HostView, aProgramChangeFromTheHostAppliesThePreset)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    plugin->setCurrentProgram (3);

    EXPECT_EQ (plugin->getCurrentProgram(), 3);
    EXPECT_EQ (textOf (*plugin, "Program"), "Ballad");
    EXPECT_EQ (textOf (*plugin, "Ping-Pong"), "On");
    EXPECT_EQ (textOf (*plugin, "Delay Time"), "500 ms");
    EXPECT_EQ (textOf (*plugin, "Comp Makeup"), "3.2 dB");

    // Program 6 after program 3 shows that a preset sets values back as well as away. Ping-pong
    // returns to off and the delay time to 350 ms.
    plugin->setCurrentProgram (6);

    EXPECT_EQ (plugin->getCurrentProgram(), 6);
    EXPECT_EQ (textOf (*plugin, "Echo On"), "Off");
    EXPECT_EQ (textOf (*plugin, "Ping-Pong"), "Off");
    EXPECT_EQ (textOf (*plugin, "Delay Time"), "350 ms");
}

TEST (HostView, stateSavedThroughTheWrapperRestoresIntoAFreshInstance)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // Program 5 is set first, then two parameters and the bypass are changed, so the saved state
    // differs from every program's defaults.
    plugin->setCurrentProgram (5);
    auto* amount = findParameter (*plugin, "De-Ess Amount");
    auto* meterMode = findParameter (*plugin, "Meter Mode");
    ASSERT_NE (amount, nullptr);
    ASSERT_NE (meterMode, nullptr);
    amount->setValueNotifyingHost (0.77f);
    meterMode->setValueNotifyingHost (1.0f);
    ASSERT_NE (plugin->getBypassParameter(), nullptr);
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f); // kept in the wrapper's own section

    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto fresh = loadPlugin();
    ASSERT_NE (fresh, nullptr);
    // The fresh instance is first moved to a different program with bypass off, so only the
    // restore can bring it to the saved values.
    fresh->setCurrentProgram (9);
    ASSERT_NE (fresh->getBypassParameter(), nullptr);
    ASSERT_EQ (fresh->getBypassParameter()->getValue(), 0.0f);
    fresh->setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (fresh->getBypassParameter()->getValue(), 1.0f);
    EXPECT_EQ (fresh->getCurrentProgram(), 5);
    EXPECT_EQ (textOf (*fresh, "Program"), "Rap / Hip-Hop");
    EXPECT_EQ (textOf (*fresh, "De-Ess Amount"), "77 %");
    EXPECT_EQ (textOf (*fresh, "Meter Mode"), "Gain Reduction");
    EXPECT_EQ (textOf (*fresh, "Tube"), textOf (*plugin, "Tube"));

    // Only the plug-in's 26 are compared here, as normalised values within 1e-6; bypass and
    // program are checked above.
    for (auto index = 0; index < 26; ++index)
        EXPECT_NEAR (fresh->getParameters()[index]->getValue(), plugin->getParameters()[index]->getValue(), 1.0e-6f) << index;

    juce::MemoryBlock again;
    fresh->getStateInformation (again);
    // Saving the restored instance must give exactly the same bytes, so nothing is lost or added
    // on the way through.
    EXPECT_EQ (again, state) << "the fresh instance saves the very same bytes";
}

namespace
{
/** Runs a stream through the hosted plug-in in blocks of the given sizes; `beforeBlock` may
    change parameters (the host queues them for that block). */
template <typename BeforeBlock>
juce::AudioBuffer<float> runStream (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& input,
                                    std::initializer_list<int> blockSizes, BeforeBlock&& beforeBlock)
{
    juce::MidiBuffer midi;

    // beforeBlock is called with the block's index before that block is processed, so parameter
    // changes land at known block boundaries.
    return testing_helpers::processInBlocks (input, blockSizes, [&] (int index, juce::AudioBuffer<float>& block)
    {
        beforeBlock (index);
        plugin.processBlock (block, midi);
    });
}

juce::AudioBuffer<float> makeHostNoise (int numChannels, int numSamples, int seed)
{
    // Seeded, so every run and every instance hears the same noise. Samples lie in [-0.8, 0.8).
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (auto channel = 0; channel < numChannels; ++channel)
        for (auto i = 0; i < numSamples; ++i)
            buffer.setSample (channel, i, random.nextFloat() * 1.6f - 0.8f);

    return buffer;
}
} // namespace

TEST (HostView, withBypassOnTheOutputIsTheInputDelayedByTheReportedLatency)
{
    using Set = juce::AudioChannelSet;
    const struct { Set in, out; const char* name; } layouts[] = {
        { Set::mono(), Set::mono(), "mono" }, { Set::stereo(), Set::stereo(), "stereo" }, { Set::mono(), Set::stereo(), "mono to stereo" },
    };

    // Three rates times three layouts gives nine fresh instances, each checked on its own.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
    {
        for (const auto& layout : layouts)
        {
            SCOPED_TRACE (juce::String (rate) + " Hz, " + layout.name);
            auto plugin = loadPlugin (rate, 256);
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (plugin->setBusesLayout (makeLayout (layout.in, layout.out)));
            plugin->prepareToPlay (rate, 256);

            const auto latency = plugin->getLatencySamples();
            EXPECT_EQ (latency, 3);
            auto* bypass = plugin->getBypassParameter();
            ASSERT_NE (bypass, nullptr);
            bypass->setValueNotifyingHost (1.0f);

            // The noise always has two channels. Mono layouts use channel 0 only, and the rate
            // doubles as the seed.
            const auto input = makeHostNoise (2, 3000, (int) rate);
            // Uneven blocks down to a single sample, so the delayed input has to carry across
            // every kind of block boundary.
            const auto output = runStream (*plugin, input, { 256, 1, 2, 97 }, [] (int) {});

            for (int c = 0; c < layout.out.size(); ++c)
            {
                // With one input channel, every output channel must carry that channel.
                const auto source = layout.in.size() == 1 ? 0 : c;

                for (int i = 0; i < output.getNumSamples(); ++i)
                    ASSERT_EQ (output.getSample (c, i), i < latency ? 0.0f : input.getSample (source, i - latency))
                        << "channel " << c << " sample " << i;
            }

            plugin->releaseResources();
        }
    }
}

TEST (HostView, switchingBypassInMidStreamKeepsEverySampleInItsPlace)
{
    auto plugin = loadPlugin (48000.0, 128);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 128);
    const auto latency = plugin->getLatencySamples();
    ASSERT_EQ (latency, 3);

    // With every stage off and the output at 0 dB, processing also gives the input delayed by
    // the latency, so a switch either way must keep each sample where it was.
    for (const auto* name : { "De-Ess On", "Comp On", "Echo On", "Plate On" })
    {
        auto* stage = findParameter (*plugin, name);
        ASSERT_NE (stage, nullptr) << name;
        stage->setValueNotifyingHost (0.0f);
    }

    // A fifth of a second (9600 samples, 75 blocks of 128) lets the stages finish switching off
    // before the measured stream.
    auto warmUp = makeHostNoise (2, 48000 / 5, 3);
    runStream (*plugin, warmUp, { 128 }, [] (int) {}); // the stages' 50 ms switch ramps

    // Blocks of 128: processed, bypassed for three, processed for two, bypassed, processed.
    const bool bypassed[] = { false, true, true, true, false, false, true, false };
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    // Eight blocks of 128, 1024 samples, one block per entry in bypassed.
    const auto input = makeHostNoise (2, 128 * (int) std::size (bypassed), 4);
    const auto output = runStream (*plugin, input, { 128 }, [&] (int block)
    {
        // The bypass for each block is set before the block is processed.
        bypass->setValueNotifyingHost (bypassed[block] ? 1.0f : 0.0f);
    });

    // A negative index reads back into the warm-up: index −1 is its last sample. The first three
    // expected samples of block 0 come from there.
    const auto inputAt = [&] (int c, int i) { return i >= 0 ? input.getSample (c, i) : warmUp.getSample (c, warmUp.getNumSamples() + i); };
    auto bypassStart = 0;

    for (int block = 0; block < (int) std::size (bypassed); ++block)
    {
        // This marks where each run of bypassed blocks began. The runs start at blocks 1 and 6,
        // that is, samples 128 and 768.
        if (bypassed[block] && (block == 0 || ! bypassed[block - 1]))
            bypassStart = block * 128;

        // Back from bypass, the first samples are what the stages held when bypass began: they
        // carry on from where they stopped.
        const auto resuming = block > 0 && bypassed[block - 1] && ! bypassed[block];

        for (int c = 0; c < 2; ++c)
        {
            for (int k = 0; k < 128; ++k)
            {
                const auto i = block * 128 + k;
                // In a resuming block, the first three samples come from just before bypass began.
                // Block 4 resumes after the run that started at 128, so its samples 512–514 expect
                // input samples 125–127. Every other sample is the input three samples earlier.
                const auto expected = resuming && k < latency ? inputAt (c, bypassStart - latency + k) : inputAt (c, i - latency);
                ASSERT_EQ (output.getSample (c, i), expected) << "block " << block << " channel " << c << " sample " << k;
            }
        }
    }
}

namespace
{
/** A second of something like a voice: a buzz on a wandering pitch, in syllables, with a hiss
    between some of them. */
juce::AudioBuffer<float> makeSpeechLike (double rate, int numSamples)
{
    // A fixed seed makes the hiss the same in the instance under test and in its reference.
    juce::Random random (26);
    juce::AudioBuffer<float> buffer (2, numSamples);
    double phase = 0.0;

    for (auto i = 0; i < numSamples; ++i)
    {
        const auto t = i / rate;
        // Pitch wanders between 100 and 180 Hz at 0.7 Hz. The phase accumulates in cycles, so the
        // pitch changes without jumps.
        const auto pitch = 140.0 + 40.0 * std::sin (juce::MathConstants<double>::twoPi * 0.7 * t);
        phase += pitch / rate;
        // A squared sine at 4 Hz rises and falls once per quarter second. Hiss is on when t*4 mod
        // 2 exceeds 1.6, the last 0.1 s of each half second.
        const auto syllable = std::pow (std::sin (juce::MathConstants<double>::pi * std::fmod (t * 4.0, 1.0)), 2.0);
        const auto hissing = std::fmod (t * 4.0, 2.0) > 1.6;

        auto voice = 0.0;
        // Twelve harmonics at 1/n amplitude give a buzz rich in overtones for the de-esser and
        // tube stage to act on.
        for (auto harmonic = 1; harmonic <= 12; ++harmonic)
            voice += std::sin (juce::MathConstants<double>::twoPi * harmonic * phase) / harmonic;

        const auto sample = static_cast<float> (0.3 * syllable * voice) + (hissing ? 0.1f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f);
        buffer.setSample (0, i, sample);
        // The right channel is the left scaled by 0.9, so the stereo input is not identical on
        // both sides.
        buffer.setSample (1, i, sample * 0.9f);
    }

    return buffer;
}

/** The plug-in's own state inside what the host saves: the host wraps it as base64 in its XML. */
std::unique_ptr<juce::XmlElement> pluginStateXml (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock hostState;
    plugin.getStateInformation (hostState);
    // The host saves its own binary XML. Each child's text is tried as base64 holding the
    // plug-in's component state.
    const auto hostXml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (hostXml == nullptr)
        return nullptr;

    for (auto* element : hostXml->getChildIterator())
    {
        juce::MemoryBlock inner;

        if (inner.fromBase64Encoding (element->getAllSubText().trim()))
        {
            // The component's stream may carry a header before our own binary XML.
            for (size_t offset = 0; offset + 8 <= inner.getSize(); ++offset)
                if (auto xml = juce::AudioProcessor::getXmlFromBinary (static_cast<const char*> (inner.getData()) + offset, (int) (inner.getSize() - offset)))
                    return xml;
        }
    }

    return nullptr;
}

/** The value the plug-in saves for a parameter, NaN when it saves none. */
float savedValue (const juce::XmlElement& state, const juce::String& parameterId)
{
    // The first record with a matching id wins. A missing record or a missing value attribute
    // gives NaN.
    for (auto* record : state.getChildIterator())
        if (record->getStringAttribute ("id") == parameterId)
            return (float) record->getDoubleAttribute ("value", std::numeric_limits<double>::quiet_NaN());

    return std::numeric_limits<float>::quiet_NaN();
}

// The same order as the plug-in's 26 parameters, so index i here names getParameters()[i].
const char* const parameterIds[] = { "deessOn", "deessAmount", "deessFreq", "compOn", "compThreshold", "compRatio", "compAttack",
                                     "compRelease", "compDrive", "compMakeup", "tubeType", "delayOn", "delayTime", "delayFeedback",
                                     "delayTone", "delayPingPong", "delayMix", "reverbOn", "reverbSize", "reverbDamping", "reverbWidth",
                                     "reverbPreDelay", "reverbLowCut", "reverbMix", "outputGain", "meterMode" };
} // namespace

TEST (HostView, aNaNSentOrTypedForAnyParameterLeavesItAndTheSoundAsTheyWere)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    const auto input = makeSpeechLike (rate, 2 * (int) rate);

    // How the NaN reaches the plug-in: as a normalised change in the next block, or as the value
    // the plug-in gives for the text "nan" typed into the host's field.
    const struct { const char* name; bool typed; } ways[] = { { "normalised NaN", false }, { "typed \"nan\"", true } };

    // Held for the whole test, so the module stays loaded across the hundred instances below: a
    // module loaded and unloaded that often leaves LeakSanitizer unable to scan the threads at exit.
    const auto keepsTheModuleLoaded = loadPlugin (rate, blockSize);

    for (auto index = 0; index < 26; ++index)
    {
        for (const auto& way : ways)
        {
            SCOPED_TRACE (juce::String (parameterIds[index]) + ", " + way.name);
            auto plugin = loadPlugin (rate, blockSize);
            ASSERT_NE (plugin, nullptr);
            plugin->prepareToPlay (rate, blockSize);
            // The parameter under test is taken by index, which matches its id in parameterIds.
            auto* parameter = plugin->getParameters()[index];

            // A switch or a choice reads "nan" as any other text it does not know; a value
            // reads it as the value it has.
            const auto typedValue = parameter->getValueForText ("nan");
            ASSERT_TRUE (std::isfinite (typedValue));
            // For a raw NaN, the value must stay as it was. For typed text, a discrete parameter
            // must do with "nan" what it does with unknown text "x", while a continuous one keeps
            // its current value.
            const auto expectedValue = ! way.typed ? parameter->getValue()
                                     : parameter->isDiscrete() ? parameter->getValueForText ("x")
                                                               : parameter->getValue();
            if (way.typed)
                EXPECT_EQ (typedValue, expectedValue);

            const auto expectedText = parameter->getText (expectedValue, 1024);
            const auto stateBefore = pluginStateXml (*plugin);
            ASSERT_NE (stateBefore, nullptr);

            // The same stream with the same settings and no NaN, then the same later setting:
            // what the plug-in must give, so a NaN left in a stage's memory shows.
            auto reference = loadPlugin (rate, blockSize);
            ASSERT_NE (reference, nullptr);
            reference->prepareToPlay (rate, blockSize);
            auto* referenceParameter = reference->getParameters()[index];
            const auto expected = runStream (*reference, input, { blockSize }, [&] (int block)
            {
                if (block == 0 && way.typed)
                    referenceParameter->setValue (typedValue);

                if (block == 94) // about a second in
                    referenceParameter->setValue (0.8f);
            });

            // The NaN arrives before the first block; block 94 then sets a real value, so a NaN
            // held in a stage's memory would show after the change.
            const auto output = runStream (*plugin, input, { blockSize }, [&] (int block)
            {
                if (block == 0)
                    parameter->setValue (way.typed ? parameter->getValueForText ("nan") : std::numeric_limits<float>::quiet_NaN());

                if (block == 94)
                    parameter->setValue (0.8f);

                // Block 93 is the last block before the 0.8 change, so the value checked here is
                // still the one the NaN left behind.
                if (block == 93)
                {
                    // The plug-in's own value, as its text and its saved state show it (the host
                    // keeps whatever it sent).
                    EXPECT_EQ (parameter->getCurrentValueAsText(), expectedText);
                    const auto state = pluginStateXml (*plugin);
                    ASSERT_NE (state, nullptr);
                    // The case-insensitive search makes sure "nan" appears nowhere in the saved
                    // XML, in any attribute.
                    EXPECT_FALSE (state->toString().containsIgnoreCase ("nan")) << state->toString();
                    const auto saved = savedValue (*state, parameterIds[index]);
                    EXPECT_TRUE (std::isfinite (saved));

                    // A raw NaN must leave the saved value unchanged. A typed one may change a
                    // discrete parameter, so only finiteness is required there.
                    if (! way.typed)
                        EXPECT_EQ (saved, savedValue (*stateBefore, parameterIds[index]));
                }
            });

            for (auto c = 0; c < 2; ++c)
            {
                for (auto i = 0; i < output.getNumSamples(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (output.getSample (c, i))) << "channel " << c << " sample " << i;
                    // Every sample must be finite and equal the reference exactly, so any trace of
                    // the NaN in the audio fails here.
                    ASSERT_EQ (output.getSample (c, i), expected.getSample (c, i)) << "channel " << c << " sample " << i;
                }
            }

            plugin->releaseResources();
            reference->releaseResources();
        }
    }
}

namespace
{
/** Restores each blob as the component state in what the host saved for the plug-in, and expects
    it refused: the saved bytes and every parameter's text stay as they were. */
void expectEachComponentStateRefused (juce::AudioPluginInstance& plugin, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& blobs)
{
    // Both the reference bytes and the texts are taken once. Each blob is spliced into the same
    // saved state, so every case starts from identical conditions and a refusal must leave both
    // untouched.
    juce::MemoryBlock before;
    plugin.getStateInformation (before);
    const auto textsBefore = parameterTexts (plugin);

    for (const auto& [name, blob] : blobs)
    {
        const auto damaged = testing_helpers::hostStateWithComponentState (before, blob);
        // An empty result means the helper found no component state to replace in what the host
        // saved.
        ASSERT_FALSE (damaged.isEmpty()) << "the host saved no component state";
        plugin.setStateInformation (damaged.getData(), (int) damaged.getSize());

        juce::MemoryBlock after;
        plugin.getStateInformation (after);
        EXPECT_EQ (after, before) << name;
        EXPECT_EQ (parameterTexts (plugin), textsBefore) << name;
    }
}
} // namespace

// Run with a time limit of the test runner's: the reader once spun for ever on one of these.
TEST (HostViewReadingPastTheEnd, aStateEndingInsideAReferenceIsRefusedAndLeavesEveryValue)
{
    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);

    // Program 5 and an altered amount make the current values differ from the defaults, so a
    // refusal that reset anything would show.
    plugin->setCurrentProgram (5);
    auto* amount = findParameter (*plugin, "De-Ess Amount");
    ASSERT_NE (amount, nullptr);
    amount->setValueNotifyingHost (0.77f);

    const auto blobs = testing_helpers::blobsEndingInsideAReference();
    ASSERT_GE (blobs.size(), 7u);
    expectEachComponentStateRefused (*plugin, blobs);
}

namespace
{
using testing_helpers::privateTree;
using testing_helpers::splitComponentState;
using testing_helpers::withPrivateSection;

/** A tree whose "Bypass" property holds a value that begins with these bytes. */
juce::MemoryBlock privateTreeWithBypassValue (int numBytes, juce::uint8 marker, int count)
{
    // One property, "Bypass", whose value claims numBytes bytes, followed by the marker, a count
    // and then zero children. For example, (6, varArray, maxInt) declares 2^31−1 array items
    // within 6 bytes.
    return privateTree ([&] (juce::MemoryOutputStream& out)
    {
        out.writeCompressedInt (1);
        out.writeString ("Bypass");
        out.writeCompressedInt (numBytes);
        out.writeByte ((char) marker);
        out.writeCompressedInt (count);
        out.writeCompressedInt (0);
    });
}

/** Damaged states built from a real one that the wrapper wrote. */
std::vector<std::pair<juce::String, juce::MemoryBlock>> statesWithDamagedSections (const juce::MemoryBlock& donor)
{
    // The donor is split into the processor's bytes and the wrapper's tree, so each damaged case
    // keeps the donor's real processor bytes.
    const auto [processorPart, tree] = splitComponentState (donor);
    EXPECT_FALSE (tree.isEmpty()) << "the wrapper wrote no private tree";
    const auto largestSizeThatFits = processorPart.getSize() + tree.getSize();
    constexpr auto maxInt = std::numeric_limits<int>::max();
    constexpr auto varArray = 7, varBinary = 8;

    // 200,000 levels, each with no properties and one child named "a". The innermost node closes
    // with zero properties and zero children.
    const auto nested = privateTree ([] (juce::MemoryOutputStream& out)
    {
        for (auto level = 0; level < 200000; ++level)
        {
            out.writeCompressedInt (0);
            out.writeCompressedInt (1);
            out.writeString ("a");
        }

        out.writeCompressedInt (0);
        out.writeCompressedInt (0);
    });

    // The list starts with the helper's damaged trailers and adds section-specific cases below.
    auto blobs = testing_helpers::statesWithDamagedTrailers();
    // A size of 0 while a tree is present.
    blobs.emplace_back ("a size of 0 before a tree", withPrivateSection (processorPart, tree, 0));
    blobs.emplace_back ("a size one too large", withPrivateSection (processorPart, tree, largestSizeThatFits + 1));
    blobs.emplace_back ("a size that wraps", withPrivateSection (processorPart, tree, std::numeric_limits<juce::uint64>::max() - 22));
    // A size equal to the whole state, larger than the bytes before the size can hold.
    blobs.emplace_back ("a size of the whole state", withPrivateSection (processorPart, tree, donor.getSize()));
    blobs.emplace_back ("2^31-1 properties", withPrivateSection (processorPart, privateTree ([] (auto& out) { out.writeCompressedInt (maxInt); })));
    blobs.emplace_back ("2^31-1 children", withPrivateSection (processorPart, privateTree ([] (auto& out)
    {
        out.writeCompressedInt (0);
        out.writeCompressedInt (maxInt);
    })));
    blobs.emplace_back ("2^31-1 array items", withPrivateSection (processorPart, privateTreeWithBypassValue (6, varArray, maxInt)));
    blobs.emplace_back ("2^31-1 bytes of binary", withPrivateSection (processorPart, privateTreeWithBypassValue (maxInt, varBinary, 0)));
    blobs.emplace_back ("nesting 200,000 deep", withPrivateSection (processorPart, nested));
    blobs.emplace_back ("a name that is not UTF-8", withPrivateSection (processorPart, privateTree ([] (juce::MemoryOutputStream& out)
    {
        out.writeCompressedInt (1);
        // Eight bytes: the six letters, one more byte and the terminating zero.
        out.write ("Bypass\x80", 8); // with its zero
        out.writeCompressedInt (1);
        out.writeByte (2); // true
        out.writeCompressedInt (0);
    })));

    // JUCE's reader reserves storage for every child a node declares before reading one.
    for (const auto numChildren : { 6, 1 << 30 })
    {
        blobs.emplace_back (juce::String (numChildren) + " children declared, one child, then one without a type",
                            withPrivateSection (processorPart, privateTree ([numChildren] (juce::MemoryOutputStream& out)
        {
            out.writeCompressedInt (1);
            out.writeString ("Bypass");
            out.writeCompressedInt (1);
            out.writeByte (3); // false
            out.writeCompressedInt (numChildren);
            testing_helpers::writeChildWithNothingBelow (out);
            testing_helpers::writeChildWithoutAType (out);
        })));
    }

    constexpr auto treeLimit = juce::detail::VST3StateSections::maxPrivateTreeSize;
    // Siblings each declaring the bytes left, filling the tree's size limit.
    blobs.emplace_back ("64 KiB of siblings each declaring the bytes left", withPrivateSection (processorPart, testing_helpers::siblingsDeclaringTheBytesLeft (treeLimit)));
    // A tree one byte over the limit, built with false as the helper's second argument.
    blobs.emplace_back ("a tree one byte over its limit", withPrivateSection (processorPart, testing_helpers::privateTreeOfSize (treeLimit + 1, false)));
    return blobs;
}
} // namespace

// Run with a time limit of the test runner's: the wrapper once read these for minutes, or crashed.
TEST (HostViewReadingPastTheEnd, aStateWithADamagedPrivateSectionIsRefusedWholeAndLeavesEveryValue)
{
    auto donorPlugin = loadPlugin();
    ASSERT_NE (donorPlugin, nullptr);
    // The donor uses program 9 and a changed delay mix, so every one of its values can differ from
    // the instance under test.
    donorPlugin->setCurrentProgram (9);
    ASSERT_NE (findParameter (*donorPlugin, "Delay Mix"), nullptr);
    findParameter (*donorPlugin, "Delay Mix")->setValueNotifyingHost (0.9f);
    juce::MemoryBlock donorHostState;
    donorPlugin->getStateInformation (donorHostState);
    const auto donor = testing_helpers::componentStateOf (donorHostState);
    ASSERT_FALSE (donor.isEmpty());

    auto plugin = loadPlugin();
    ASSERT_NE (plugin, nullptr);
    plugin->setCurrentProgram (5);
    findParameter (*plugin, "De-Ess Amount")->setValueNotifyingHost (0.77f);
    // On here and off in the donor: a tree read from the wrong bytes turns it off too.
    plugin->getBypassParameter()->setValueNotifyingHost (1.0f);

    // The two instances must differ before any restore, or a damaged blob that was taken would go
    // unnoticed.
    ASSERT_NE (parameterTexts (*donorPlugin), parameterTexts (*plugin));

    const auto blobs = statesWithDamagedSections (donor);
    // At least 16 cases must reach the refusal check.
    ASSERT_GE (blobs.size(), 16u);
    expectEachComponentStateRefused (*plugin, blobs);

    // The donor undamaged is taken whole, bypass and all, so the rows above show refusals.
    juce::MemoryBlock before;
    plugin->getStateInformation (before);
    // The undamaged donor spliced in the same way must be taken, so the refusals above come from
    // the damage and not from the splicing.
    const auto whole = testing_helpers::hostStateWithComponentState (before, donor);
    plugin->setStateInformation (whole.getData(), (int) whole.getSize());
    EXPECT_EQ (parameterTexts (*plugin), parameterTexts (*donorPlugin));
}

TEST (HostView, aStateRestoresAndSoundsTheSameWithTheWrappersSectionOrWithoutIt)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;

    juce::MemoryBlock donor;
    juce::StringArray donorTexts;

    {
        auto donorPlugin = loadPlugin (rate, blockSize);
        ASSERT_NE (donorPlugin, nullptr);
        donorPlugin->setCurrentProgram (11);
        findParameter (*donorPlugin, "Comp Threshold")->setValueNotifyingHost (0.3f);
        findParameter (*donorPlugin, "Reverb Mix")->setValueNotifyingHost (0.6f);
        juce::MemoryBlock donorHostState;
        donorPlugin->getStateInformation (donorHostState);
        donor = testing_helpers::componentStateOf (donorHostState);
        donorTexts = parameterTexts (*donorPlugin);
    }

    const auto [processorPart, tree] = splitComponentState (donor);
    ASSERT_FALSE (processorPart.isEmpty());
    ASSERT_FALSE (tree.isEmpty());

    // As the wrapper wrote it; the processor's bytes alone, as an older JUCE wrote them; and a
    // section without a tree, as the wrapper writes it for a plug-in with a bypass of its own.
    const std::pair<const char*, juce::MemoryBlock> forms[] = {
        { "as saved", donor },
        { "the processor's bytes alone", processorPart },
        { "a section without a tree", withPrivateSection (processorPart, {}) },
    };

    const auto input = makeSpeechLike (rate, (int) rate);
    std::optional<juce::AudioBuffer<float>> firstOutput;

    for (const auto& [name, componentState] : forms)
    {
        SCOPED_TRACE (name);
        auto plugin = loadPlugin (rate, blockSize);
        ASSERT_NE (plugin, nullptr);
        // Program 2 is set first, so only the restored state can bring the instance to the donor's
        // values.
        plugin->setCurrentProgram (2);
        juce::MemoryBlock hostState;
        plugin->getStateInformation (hostState);
        const auto restored = testing_helpers::hostStateWithComponentState (hostState, componentState);
        plugin->setStateInformation (restored.getData(), (int) restored.getSize());

        // All three forms must restore the donor's texts exactly.
        EXPECT_EQ (parameterTexts (*plugin), donorTexts);

        plugin->prepareToPlay (rate, blockSize);
        const auto output = runStream (*plugin, input, { blockSize }, [] (int) {});
        plugin->releaseResources();

        // The first form's output becomes the reference, and the others must match it sample for
        // sample.
        if (! firstOutput.has_value())
        {
            firstOutput = output;
            continue;
        }

        for (auto c = 0; c < 2; ++c)
            for (auto i = 0; i < output.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), firstOutput->getSample (c, i)) << "channel " << c << " sample " << i;
    }
}
