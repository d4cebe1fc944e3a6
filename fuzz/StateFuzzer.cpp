// libFuzzer target for the plug-in state: any byte string a host may hand to setStateInformation.
//
// Each input starts from the same non-default state. The run fails (abort, which libFuzzer
// reports with the input) when:
// - a blob that does not hold a "PARAMS" tree (as readStateXml reads it, which turns away what
//   JUCE's parser mishandles) changes the saved state in any way;
// - after any blob, a parameter lies outside its range or is not a number, or the program index
//   leaves the preset table;
// - after any blob, a block of noise comes out with a non-finite sample.
// Crashes, sanitizer findings and hangs (libFuzzer's -timeout) are reported by libFuzzer itself.
//
// With SELVANE_FUZZ_WRITE_SEEDS set to a folder, the program writes real saved states there (the
// defaults, every factory program, a modified one with a skin, one whose skin name the writer
// escapes) and exits: the seed corpus. scripts/fuzz.sh adds the blobs in tests/fixtures/state-blobs.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "processor/PluginProcessor.h"
#include "processor/StateXml.h"

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "state fuzzer: %s\n", what);
    std::abort();
}

juce::MemoryBlock saveState (MarnelAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// MemoryBlock's own comparison hands memcmp null pointers when both blocks are empty.
bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || std::memcmp (a.getData(), b.getData(), a.getSize()) == 0);
}

void setParameter (MarnelAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void writeSeeds (const juce::File& folder)
{
    folder.createDirectory();
    MarnelAudioProcessor processor;
    auto index = 0;
    const auto write = [&]
    {
        const auto state = saveState (processor);
        folder.getChildFile ("state-" + juce::String (index++)).replaceWithData (state.getData(), state.getSize());
    };

    write();

    for (int program = 0; program < processor.getNumPrograms(); ++program)
    {
        processor.setCurrentProgram (program);
        write();
    }

    setParameter (processor, ParameterIds::compRatio, 20.0f);
    setParameter (processor, ParameterIds::meterMode, 1.0f);
    processor.parameters.state.setProperty ("skinChoice", "green", nullptr);
    write();

    // Every form of reference JUCE's writer gives: &amp; &quot; &lt; &gt; and decimal ones.
    processor.parameters.state.setProperty ("skinChoice", juce::String::fromUTF8 ("a&b\"c<d>e\tf\xc3\xa9g\xf0\x9f\x8e\xb5"), nullptr);
    write();
}

struct Harness
{
    Harness()
    {
        processor.prepareToPlay (44100.0, blockSize);

        // A state unlike the defaults, so that a blob which resets anything shows.
        processor.setCurrentProgram (processor.getNumPrograms() / 2);
        setParameter (processor, ParameterIds::outputGain, -3.7f);
        setParameter (processor, ParameterIds::tubeType, 4.0f);
        processor.parameters.state.setProperty ("skinChoice", "red", nullptr);
        startingState = saveState (processor);
        processor.setStateInformation (startingState.getData(), (int) startingState.getSize());
        savedStartingState = saveState (processor);
    }

    void checkParametersAndProgram()
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
            if (ranged == nullptr)
                continue;

            const auto& range = ranged->getNormalisableRange();
            const auto value = processor.parameters.getRawParameterValue (ranged->getParameterID())->load();

            if (! (value >= range.start && value <= range.end))
                fail ("a restored parameter lies outside its range or is not a number");
        }

        const auto program = processor.getCurrentProgram();
        if (program < 0 || program >= processor.getNumPrograms())
            fail ("the restored program index lies outside the preset table");
    }

    void checkAudio()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::Random random (1);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, random.nextFloat() - 0.5f);

        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    fail ("audio after a restored state is not finite");
    }

    void run (const uint8_t* data, size_t size)
    {
        // Only a usable blob moves the processor away from the starting state, so only then does
        // the next input need it restored, and only then are the values and the audio checked.
        if (! atStartingState)
            processor.setStateInformation (startingState.getData(), (int) startingState.getSize());

        const auto sizeInBytes = (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max());
        processor.setStateInformation (data, sizeInBytes);

        const auto xml = readStateXml (data, sizeInBytes);
        atStartingState = xml == nullptr || ! xml->hasTagName ("PARAMS");

        if (atStartingState)
        {
            if (! sameBytes (saveState (processor), savedStartingState))
                fail ("a blob without a PARAMS tree changed the state");

            return;
        }

        checkParametersAndProgram();
        checkAudio();
    }

    static constexpr int blockSize = 256;
    juce::ScopedJuceInitialiser_GUI juce;
    MarnelAudioProcessor processor;
    juce::MemoryBlock startingState, savedStartingState;
    bool atStartingState = true;
};
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    if (const auto* folder = std::getenv ("SELVANE_FUZZ_WRITE_SEEDS"))
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        writeSeeds (juce::File (juce::String::fromUTF8 (folder)));
        std::exit (0);
    }

    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Kept for the whole run and reachable, so neither leak checks nor exit-time teardown trip on it.
    static auto* harness = new Harness();
    harness->run (data, size);
    return 0;
}
