#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
const juce::File bundle { SELVANE_VST3_BUNDLE };

juce::PluginDescription describePlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.size() != 1)
        ADD_FAILURE() << "expected one plug-in in " << bundle.getFullPathName() << ", found " << found.size();

    return found.isEmpty() ? juce::PluginDescription() : *found.getFirst();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin (double rate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::String error;
    auto instance = format.createInstanceFromDescription (describePlugin(), rate, blockSize, error);

    if (instance == nullptr)
        ADD_FAILURE() << "could not load the plug-in: " << error;

    return instance;
}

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
    ASSERT_GE (parameters.size(), 27);

    for (int i = 0; i < (int) std::size (expected); ++i)
    {
        EXPECT_EQ (parameters[i]->getName (100), expected[i].name) << "parameter " << i;
        EXPECT_EQ (parameters[i]->getCurrentValueAsText(), expected[i].defaultText) << expected[i].name;
    }

    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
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
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (makeLayout (Set::stereo(), Set::mono())));
    EXPECT_FALSE (plugin->checkBusesLayoutSupported (makeLayout (Set::create5point1(), Set::create5point1())));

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

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    float energy = 0.0f;

    for (int block = 0; block < 8; ++block)
    {
        for (int i = 0; i < 512; ++i)
        {
            const auto phase = (float) (block * 512 + i) * juce::MathConstants<float>::twoPi * 440.0f / 48000.0f;
            buffer.setSample (0, i, 0.25f * std::sin (phase));
            buffer.setSample (1, i, 0.25f * std::sin (phase));
        }

        plugin->processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i)));

        energy += buffer.getRMSLevel (0, 0, 512);
    }

    EXPECT_GT (energy, 0.0f);
    plugin->releaseResources();
}
