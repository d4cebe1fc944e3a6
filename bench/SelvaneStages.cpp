/*
 * Runs one slot of the processor's chain on a stereo block in place, reading the slot's settings
 * from the processor's atomic parameter values before each call, so a stage can be timed on its
 * own. The wholeBlock slot hands the block to processBlock with the member MIDI buffer.
 */
#include "SelvaneStages.h"

void SelvaneStage::process (juce::AudioBuffer<float>& stereoBlock) noexcept
{
    auto& p = processor;

    switch (slot)
    {
        case Slot::deEsser:
            p.deEsser.setFrequency (p.deessFreqValue.load());
            p.deEsser.setAmount (p.deessAmountValue.load());
            p.deEsser.setEnabled (p.deessOnValue.load() > 0.5f);
            p.deEsser.process (stereoBlock, 2);
            break;

        case Slot::compressor:
            p.tubeCompressor.setParameters (p.makeCompressorSettings());
            // The per-block meters start at 0 so that after the call they hold only this block's
            // minimum gain and peak tube level, which are then merged into the processor's running
            // meter values.
            p.tubeCompressor.blockMinGainDb = 0.0f;
            p.tubeCompressor.blockMaxTubeLevel = 0.0f;
            p.tubeCompressor.process (stereoBlock, 2);
            MarnelAudioProcessor::accumulateMinimum (p.gainReductionDb, p.tubeCompressor.blockMinGainDb);
            MarnelAudioProcessor::accumulateMaximum (p.tubeLevel, p.tubeCompressor.blockMaxTubeLevel);
            break;

        case Slot::echo:
            p.processEcho (stereoBlock, 2);
            break;

        case Slot::reverb:
            p.processReverb (stereoBlock, 2);
            break;

        case Slot::wholeBlock:
            p.processBlock (stereoBlock, midi);
            break;
    }
}
