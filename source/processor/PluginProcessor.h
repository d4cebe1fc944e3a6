#pragma once

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "BoundedParameterValue.h"
#include "BypassDelay.h"
#include "ListenerRelays.h"
#include "dsp/DeEsser.h"
#include "dsp/PlateReverb.h"
#include "dsp/SendFilters.h"
#include "Parameters.h"
#include "dsp/TubeCompressor.h"

/** Selvane's audio processor: the parameters, the chain of stages, the presets, the state and
    the meters that the editor reads. */
class MarnelAudioProcessor : public juce::AudioProcessor,
                             private juce::AudioProcessorValueTreeState::Listener
{
public:
    MarnelAudioProcessor();
    ~MarnelAudioProcessor() override = default;

    const juce::String getName() const override;

    void prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;

    /** The input, sanitised as for processing and delayed by the reported latency; the stages
        and the meters rest. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlockBypassed;

    /** Forgets the bypass delay's memory; the stages keep theirs. */
    void reset() override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    bool supportsMPE() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** The editor's skin choice, kept in the state tree so it travels with the project. The editor
        goes through these rather than the tree, so a save on a host thread never copies the tree
        while the choice is being changed. Empty when no skin has been chosen. */
    void setSkinChoice (const juce::String& skinName);
    juce::String getSkinChoice() const;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Listeners hear the processor through relays, which hold back the reports of a program
        change made off the message thread until the next audio block. */
    void addListener (juce::AudioProcessorListener* listener) override;
    void removeListener (juce::AudioProcessorListener* listener) override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState parameters;

    std::atomic<int> currentProgram { 0 };
    std::atomic<bool> presetModified { false };
    std::atomic<bool> loadingState { false };

    double sampleRate = 44100.0;
    std::atomic<bool> isPrepared { false };

    DeEsser deEsser;
    TubeCompressor tubeCompressor;

    // Echo.
    SendDelayLine echoLine;
    std::array<float, 2> echoToneState { 0.0f, 0.0f };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> echoDelaySmoother, echoFeedbackSmoother, echoWetSmoother;

    /** The echo stage, in place on the first numChannels (1 or 2) channels. */
    void processEcho (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    template <int numCh>
    void runEcho (float* const* samples, int numSamples, float toneCoeff, bool pingPong) noexcept;

    // Reverb send around the plate.
    SendDelayLine preDelayLine;
    LowCutFilter lowCutFilter;
    PlateReverb plateReverb;
    juce::AudioBuffer<float> reverbScratch;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> reverbWetSmoother;

    /** Pre-delay and low cut into the plate, then the wet/dry mix; in place on the first
        numChannels (1 or 2) channels. */
    void processReverb (juce::AudioBuffer<float>& buffer, int numChannels) noexcept;

    /** The send on one piece of at most the scratch's length, channels 1 or 2 (for 1, both
        pointers are that channel), with the pre-delay in whole samples. */
    void processReverbPiece (float* const* samples, int channels, int numSamples, int preDelayWhole) noexcept;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> outputGainSmoother;

    BypassDelay bypassDelay;

    // Meters, accumulated by the audio thread and taken by the editor with an exchange against 0.
    std::atomic<float> outputRms { 0.0f };
    std::atomic<float> outputPeak { 0.0f };
    std::atomic<float> gainReductionDb { 0.0f };
    std::atomic<float> tubeLevel { 0.0f };
    std::atomic<int> maxBlockSize { 0 };

    // Raw parameter values, resolved once so the audio thread never looks an ID up, and each
    // read finite and within its range.
    BoundedParameterValue deessOnValue { parameters, ParameterIds::deessOn };
    BoundedParameterValue deessAmountValue { parameters, ParameterIds::deessAmount };
    BoundedParameterValue deessFreqValue { parameters, ParameterIds::deessFreq };
    BoundedParameterValue compOnValue { parameters, ParameterIds::compOn };
    BoundedParameterValue compThresholdValue { parameters, ParameterIds::compThreshold };
    BoundedParameterValue compRatioValue { parameters, ParameterIds::compRatio };
    BoundedParameterValue compAttackValue { parameters, ParameterIds::compAttack };
    BoundedParameterValue compReleaseValue { parameters, ParameterIds::compRelease };
    BoundedParameterValue compDriveValue { parameters, ParameterIds::compDrive };
    BoundedParameterValue compMakeupValue { parameters, ParameterIds::compMakeup };
    BoundedParameterValue tubeTypeValue { parameters, ParameterIds::tubeType };
    BoundedParameterValue delayOnValue { parameters, ParameterIds::delayOn };
    BoundedParameterValue delayTimeValue { parameters, ParameterIds::delayTime };
    BoundedParameterValue delayFeedbackValue { parameters, ParameterIds::delayFeedback };
    BoundedParameterValue delayToneValue { parameters, ParameterIds::delayTone };
    BoundedParameterValue delayPingPongValue { parameters, ParameterIds::delayPingPong };
    BoundedParameterValue delayMixValue { parameters, ParameterIds::delayMix };
    BoundedParameterValue reverbOnValue { parameters, ParameterIds::reverbOn };
    BoundedParameterValue reverbSizeValue { parameters, ParameterIds::reverbSize };
    BoundedParameterValue reverbDampingValue { parameters, ParameterIds::reverbDamping };
    BoundedParameterValue reverbWidthValue { parameters, ParameterIds::reverbWidth };
    BoundedParameterValue reverbPreDelayValue { parameters, ParameterIds::reverbPreDelay };
    BoundedParameterValue reverbLowCutValue { parameters, ParameterIds::reverbLowCut };
    BoundedParameterValue reverbMixValue { parameters, ParameterIds::reverbMix };
    BoundedParameterValue outputGainValue { parameters, ParameterIds::outputGain };

    /** Raises (or, for a minimum, lowers) a meter so that no block's value is lost to a
        concurrent exchange by the editor. */
    static void accumulateMaximum (std::atomic<float>& meter, float value) noexcept;
    static void accumulateMinimum (std::atomic<float>& meter, float value) noexcept;

    /** The compressor's settings from the cached raw parameter values. */
    CompressorSettings makeCompressorSettings() const;

private:
    /** Taken around every copy, replacement and skin change of the state tree: the value-tree
        state's own lock is private to it, and never guards the editor's writes. */
    juce::CriticalSection stateTreeLock;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Copies a mono input to the second output or clears outputs without an input, silences
        non-finite samples and clamps the rest; gives the number of channels the chain runs on. */
    int prepareInput (juce::AudioBuffer<float>& buffer) noexcept;

    /** 0 dB is unity, -100 dB or less is silence. */
    static float decibelsToGain (float decibels) noexcept;

    // Last, so that the relays leave the listener list before anything else goes.
    ListenerRelays listenerRelays { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarnelAudioProcessor)
};
