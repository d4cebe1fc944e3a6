#pragma once

#include "processor/PluginProcessor.h"

/** One of Selvane's stages, run on a processor of its own exactly as `processBlock` runs its
    slot, so that it can be timed alone. `wholeBlock` is the whole `processBlock`. Set the
    processor's parameters, then `prepare`, then `process` block by block. */
class SelvaneStage
{
public:
    enum class Slot
    {
        deEsser,
        compressor,
        echo,
        reverb,
        wholeBlock
    };

    explicit SelvaneStage (Slot slotToRun) : slot (slotToRun) {}

    void prepare (double sampleRate, int blockSize) { processor.prepareToPlay (sampleRate, blockSize); }

    /** A block of at most the prepared size, two channels, in place. */
    void process (juce::AudioBuffer<float>& stereoBlock) noexcept;

    MarnelAudioProcessor processor;

private:
    Slot slot;
    juce::MidiBuffer midi;
};
