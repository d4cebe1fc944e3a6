// libFuzzer target for the plug-in state as a host restores it through the built VST3 module: any
// byte string as the component state a host hands back. JUCE's wrapper reads its own section at
// the end first and hands the rest to the processor, so both readers run as they ship. The module
// is this build's own Selvane.vst3 (sanitizers and coverage included), loaded into this process
// through JUCE's VST3 hosting.
//
// Each input starts from the same state, bypass on. The run fails (abort, which libFuzzer reports
// with the input) when:
// - a state whose private section the wrapper refuses (its own check, from the same JUCE tree)
//   changes the saved state in any way;
// - after any state, a parameter's value is not a number or lies outside 0 to 1.
// Crashes, sanitizer findings and hangs (libFuzzer's -timeout) are reported by libFuzzer itself.
//
// With SELVANE_FUZZ_WRITE_SEEDS set to a folder, the program writes real component states there
// (every factory program with bypass off and on, and edited ones) and exits: the seed corpus.
// scripts/fuzz.sh adds the damaged ones in tests/fixtures.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <juce_audio_plugin_client/detail/juce_VST3PrivateState.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/HostedState.h"

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "VST3 state fuzzer: %s\n", what);
    std::abort();
}

std::unique_ptr<juce::AudioPluginInstance> loadPlugin()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, SELVANE_VST3_BUNDLE);

    if (found.size() != 1)
        fail ("the module holds no single plug-in");

    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found.getFirst(), 44100.0, 256, error);

    if (plugin == nullptr)
        fail ("the plug-in would not load");

    return plugin;
}

juce::MemoryBlock saveState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state;
    plugin.getStateInformation (state);
    return state;
}

// MemoryBlock's own comparison hands memcmp null pointers when both blocks are empty.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    auto plugin = loadPlugin();
    auto* bypass = plugin->getBypassParameter();
    auto index = 0;
    const auto write = [&]
    {
        const auto component = testing_helpers::componentStateOf (saveState (*plugin));
        folder.getChildFile ("state-" + juce::String (index++)).replaceWithData (component.getData(), component.getSize());
    };

    for (int program = 0; program < plugin->getNumPrograms(); ++program)
    {
        plugin->setCurrentProgram (program);
        bypass->setValueNotifyingHost ((float) (program % 2));
        write();
    }

    for (auto* parameter : plugin->getParameters())
        parameter->setValueNotifyingHost (0.3f);

    write();
    bypass->setValueNotifyingHost (0.0f);
    write();
}

struct Harness
{
    Harness()
    {
        plugin->setCurrentProgram (plugin->getNumPrograms() / 2);
        plugin->getParameters()[3]->setValueNotifyingHost (0.0f);
        plugin->getBypassParameter()->setValueNotifyingHost (1.0f);
        startingState = saveState (*plugin);
    }

    void checkParameters()
    {
        for (auto* parameter : plugin->getParameters())
        {
            const auto value = parameter->getValue();

            if (! (value >= 0.0f && value <= 1.0f))
                fail ("a restored parameter lies outside 0 to 1 or is not a number");
        }
    }

    void run (const uint8_t* data, size_t size)
    {
        if (! atStartingState)
            plugin->setStateInformation (startingState.getData(), (int) startingState.getSize());

        const auto hostState = testing_helpers::hostStateWithComponentState (startingState, juce::MemoryBlock (data, size));
        plugin->setStateInformation (hostState.getData(), (int) hostState.getSize());

        atStartingState = sameBytes (saveState (*plugin), startingState);
        using Sections = juce::detail::VST3StateSections;

        if (! atStartingState && Sections::find (data, size, "JUCEPrivateData").layout == Sections::Layout::damaged)
            fail ("a state with a damaged private section changed the state");

        checkParameters();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<juce::AudioPluginInstance> plugin = loadPlugin();
    juce::MemoryBlock startingState;
    bool atStartingState = true;
};

Harness* harness = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Headless: never join an X server that happens to run on JUCE's default display.
    setenv ("DISPLAY", ":65535", 1);

    if (const auto* folder = std::getenv ("SELVANE_FUZZ_WRITE_SEEDS"))
    {
        {
            const juce::ScopedJuceInitialiser_GUI juce;
            writeSeeds (juce::File (juce::String::fromUTF8 (folder)));
        }

        std::exit (0);
    }

    // Loaded before fuzzing starts, so libFuzzer counts the module's coverage from the first input.
    // Kept for the whole run and reachable, so neither leak checks nor exit-time teardown trip on it.
    harness = new Harness();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    harness->run (data, size);
    return 0;
}
