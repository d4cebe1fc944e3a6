/*
 * Runs each block through a de-esser, a tube compressor, an echo and a plate reverb, then an
 * output gain, and records levels for the meters. Each stage reads its settings from atomics, and
 * smoothers ramp the gains and the echo delay. The programs are the factory presets.
 * setCurrentProgram applies one with loadingState raised, so that parameterChanged does not flag
 * the preset as modified, and it holds back listener reports when called off the message thread.
 * Both block callbacks first release those reports, and neither touches audio until prepareToPlay
 * has run.
 */
#include "PluginProcessor.h"

#include "FactoryPresets.h"
#include "ui/PluginEditor.h"

#include <cmath>

namespace
{
// Before any stage sees them, input samples beyond ±1000 are clamped to that limit and non-finite
// ones become 0.
constexpr float sanitiseLimit = 1000.0f;
// Only the first two channels are sanitised and processed, and the compressor's channel array is
// sized by this.
constexpr int maxProcessedChannels = 2;
// Gain and mix changes ramp over 50 ms, and the echo delay time ramps over 250 ms.
constexpr double rampSeconds = 0.05;
constexpr double echoDelayRampSeconds = 0.25;

struct ChannelLevels
{
    double sumOfSquares = 0.0;
    float peak = 0.0f;
};

// Four running sums and peaks, so that the additions do not wait on one another; each square is
// still a float product added in double.
ChannelLevels measureLevels (const float* samples, int numSamples) noexcept
{
    std::array<double, 4> sums {};
    std::array<float, 4> peaks {};
    auto i = 0;

    for (; i + 4 <= numSamples; i += 4)
    {
        for (size_t lane = 0; lane < 4; ++lane)
        {
            const auto x = samples[i + static_cast<int> (lane)];
            sums[lane] += static_cast<double> (x * x);
            peaks[lane] = juce::jmax (peaks[lane], std::abs (x));
        }
    }

    // Leftover samples all go to lane 0: with 10 samples, two groups of four fill the lanes and
    // the last two are added to lane 0.
    for (; i < numSamples; ++i)
    {
        sums[0] += static_cast<double> (samples[i] * samples[i]);
        peaks[0] = juce::jmax (peaks[0], std::abs (samples[i]));
    }

    // The lane sums are added in pairs and the peaks combined, giving one sum of squares and the
    // largest magnitude.
    return { (sums[0] + sums[1]) + (sums[2] + sums[3]), juce::jmax (juce::jmax (peaks[0], peaks[1]), juce::jmax (peaks[2], peaks[3])) };
}
} // namespace

// Stereo in and out by default, and the value tree state gets no undo manager.
MarnelAudioProcessor::MarnelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PARAMS", createParameterLayout())
{
    namespace id = ParameterIds;

    // The meter mode only steers the editor's needle, so it never marks the preset as modified.
    for (auto* parameter : getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            if (ranged->getParameterID() != id::meterMode)
                parameters.addParameterListener (ranged->getParameterID(), this);
}

const juce::String MarnelAudioProcessor::getName() const
{
    return "Selvane";
}

// Hosts are told to keep processing for 10 s after the input ends.
double MarnelAudioProcessor::getTailLengthSeconds() const { return 10.0; }
bool MarnelAudioProcessor::acceptsMidi() const { return false; }
bool MarnelAudioProcessor::producesMidi() const { return false; }
bool MarnelAudioProcessor::isMidiEffect() const { return false; }
bool MarnelAudioProcessor::supportsMPE() const { return false; }

juce::AudioProcessorEditor* MarnelAudioProcessor::createEditor()
{
    return new MarnelAudioProcessorEditor (*this);
}

bool MarnelAudioProcessor::hasEditor() const { return true; }

int MarnelAudioProcessor::getNumPrograms()
{
    // One program per factory preset.
    return static_cast<int> (getFactoryPresets().size());
}

int MarnelAudioProcessor::getCurrentProgram()
{
    return currentProgram.load();
}

void MarnelAudioProcessor::setCurrentProgram (int index)
{
    // An index with no preset leaves everything unchanged, including the current program.
    const auto* preset = findFactoryPreset (index);

    if (preset == nullptr)
        return;

    {
        // Off the message thread this is a host's program change, which may be followed by a
        // state restore before the next block: its reports go out with that block's values.
        const ListenerRelays::ScopedDeferral deferReports (listenerRelays, ! juce::MessageManager::existsAndIsCurrentThread());

        // Raised while the preset is applied, so the parameterChanged calls this causes do not
        // mark the preset as modified.
        loadingState.exchange (true);
        applyPreset (parameters, *preset);
        loadingState.exchange (false);
    }

    // Set after the deferral scope has ended. presetModified is cleared last, because the preset's
    // own values are now the current ones.
    currentProgram.exchange (index);
    presetModified.exchange (false);
}

const juce::String MarnelAudioProcessor::getProgramName (int index)
{
    const auto* preset = findFactoryPreset (index);
    // An unknown index names no program and gets an empty string.
    return preset != nullptr ? juce::String (preset->name) : juce::String();
}

void MarnelAudioProcessor::changeProgramName (int, const juce::String&)
{
    // Factory program names are fixed.
}

bool MarnelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    // The output must be mono or stereo, and the input must either match it or be mono feeding
    // stereo. Stereo into mono, or a disabled input, is refused.
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    if (input == output)
        return true;

    return input == juce::AudioChannelSet::mono() && output == juce::AudioChannelSet::stereo();
}

void MarnelAudioProcessor::addListener (juce::AudioProcessorListener* listener)
{
    // The listener is handed to the relays, which stand between it and the processor so that a
    // ScopedDeferral can hold its reports back.
    listenerRelays.add (listener);
}

void MarnelAudioProcessor::removeListener (juce::AudioProcessorListener* listener)
{
    listenerRelays.remove (listener);
}

void MarnelAudioProcessor::parameterChanged (const juce::String&, float)
{
    // A parameter change made outside a program load marks the preset as modified.
    if (! loadingState.load())
        presetModified.exchange (true);
}

float MarnelAudioProcessor::decibelsToGain (float decibels) noexcept
{
    // Gain is 10^(dB/20): 6 dB gives about 1.995 and -24 dB about 0.063. At -100 dB and below the
    // result is exactly 0.
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

void MarnelAudioProcessor::accumulateMaximum (std::atomic<float>& meter, float value) noexcept
{
    auto current = meter.load();

    // On failure, compare_exchange_weak reloads current, so the loop retries only while the stored
    // value is still lower. It takes no lock.
    while (value > current && ! meter.compare_exchange_weak (current, value))
    {
    }
}

void MarnelAudioProcessor::accumulateMinimum (std::atomic<float>& meter, float value) noexcept
{
    auto current = meter.load();

    // Mirrors accumulateMaximum and keeps the lowest value stored, so the deepest gain reduction
    // across blocks survives until the meter is next set.
    while (value < current && ! meter.compare_exchange_weak (current, value))
    {
    }
}

CompressorSettings MarnelAudioProcessor::makeCompressorSettings() const
{
    CompressorSettings settings;
    settings.thresholdDb = compThresholdValue.load();
    settings.ratio = compRatioValue.load();
    settings.attackMs = compAttackValue.load();
    settings.releaseMs = compReleaseValue.load();
    settings.driveDb = compDriveValue.load();
    settings.makeupDb = compMakeupValue.load();
    // Switch and choice values are stored as floats: a switch counts as on above 0.5, and the tube
    // index is rounded to the nearest item.
    settings.enabled = compOnValue.load() > 0.5f;
    settings.tubeIndex = juce::roundToInt (tubeTypeValue.load());
    return settings;
}

void MarnelAudioProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    // A host that reports a block size of 0 still gets buffers one sample long.
    const auto preparedBlockSize = juce::jmax (1, maximumExpectedSamplesPerBlock);

    sampleRate = newSampleRate;
    maxBlockSize.exchange (preparedBlockSize);

    deEsser.prepare (sampleRate);
    tubeCompressor.prepare (sampleRate, preparedBlockSize, makeCompressorSettings());
    // The latency reported to the host is the compressor's, rounded to whole samples, and the
    // bypass delay is prepared with that same count.
    setLatencySamples (juce::roundToInt (tubeCompressor.getLatencyInSamples()));
    bypassDelay.prepare (getLatencySamples());
    // Two seconds plus two samples covers the longest delay time; the pre-delay line below holds
    // 200 ms the same way.
    echoLine.prepare (static_cast<int> (std::ceil (2.0 * sampleRate)) + 2);
    echoToneState = { 0.0f, 0.0f };
    preDelayLine.prepare (static_cast<int> (std::ceil (sampleRate * 0.2)) + 2);
    lowCutFilter.prepare (sampleRate);
    plateReverb.prepare (sampleRate);
    reverbScratch.setSize (maxProcessedChannels, preparedBlockSize);

    // The resets set each smoother's rate and ramp length. The current values are then set as both
    // start and target, so the first block starts at them instead of ramping in.
    echoDelaySmoother.reset (sampleRate, echoDelayRampSeconds);
    echoFeedbackSmoother.reset (sampleRate, rampSeconds);
    echoWetSmoother.reset (sampleRate, rampSeconds);
    reverbWetSmoother.reset (sampleRate, rampSeconds);
    outputGainSmoother.reset (sampleRate, rampSeconds);

    const auto rate = static_cast<float> (sampleRate);
    // A stage that is switched off adds no wet signal; a 25 % mix becomes 0.25 only while its
    // switch is on.
    const auto delayWet = delayOnValue.load() > 0.5f ? delayMixValue.load() * 0.01f : 0.0f;
    const auto reverbWet = reverbOnValue.load() > 0.5f ? reverbMixValue.load() * 0.01f : 0.0f;

    // The echo delay is held in samples: 350 ms at 48 kHz is 16800.
    echoDelaySmoother.setCurrentAndTargetValue (delayTimeValue.load() * 0.001f * rate);
    echoFeedbackSmoother.setCurrentAndTargetValue (delayFeedbackValue.load() * 0.01f);
    echoWetSmoother.setCurrentAndTargetValue (delayWet);
    reverbWetSmoother.setCurrentAndTargetValue (reverbWet);
    outputGainSmoother.setCurrentAndTargetValue (decibelsToGain (outputGainValue.load()));

    // Set last: until it is, both block callbacks return before touching the buffer.
    isPrepared.exchange (true);
}

void MarnelAudioProcessor::releaseResources()
{
    // Buffers and the prepared state are kept: a host may process again without preparing.
}

void MarnelAudioProcessor::reset()
{
    // Only the bypass delay is cleared here, and the other stages keep their state.
    bypassDelay.reset();
}

int MarnelAudioProcessor::prepareInput (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numIn = getTotalNumInputChannels();
    const auto numOut = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    // A block larger than the prepared size raises the recorded size, and it is never lowered
    // here.
    if (numSamples > maxBlockSize.load())
        maxBlockSize.exchange (numSamples);

    // A mono input on a stereo output is copied to the second channel; otherwise any output with
    // no input channel is silenced.
    if (numIn == 1 && numOut == 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, numSamples);
    else
        for (auto channel = numIn; channel < numOut; ++channel)
            buffer.clear (channel, 0, numSamples);

    // A stereo layout gives 2 and a mono layout gives 1, and the count never exceeds 2, however
    // many channels the buffer holds.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), numOut, maxProcessedChannels);

    for (auto channel = 0; channel < numChannels; ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);

        for (auto i = 0; i < numSamples; ++i)
            samples[i] = std::isfinite (samples[i]) ? juce::jlimit (-sanitiseLimit, sanitiseLimit, samples[i]) : 0.0f;
    }

    return numChannels;
}

void MarnelAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // The wrapper hands the host what it was told off its message thread right after this block.
    listenerRelays.reportDeferred();

    // Reports are released even when nothing is processed, and empty or unprepared blocks pass
    // through untouched.
    if (buffer.getNumSamples() == 0 || ! isPrepared.load())
        return;

    const auto numChannels = prepareInput (buffer);

    // Each processed channel goes through the bypass delay, which was prepared with the reported
    // latency.
    for (auto channel = 0; channel < numChannels; ++channel)
        bypassDelay.process (channel, buffer.getWritePointer (channel), buffer.getNumSamples());
}

void MarnelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Denormals are flushed to zero until the block returns.
    const juce::ScopedNoDenormals noDenormals;

    // The wrapper hands the host what it was told off its message thread right after this block.
    listenerRelays.reportDeferred();

    const auto numSamples = buffer.getNumSamples();

    if (numSamples == 0 || ! isPrepared.load())
        return;

    const auto numChannels = prepareInput (buffer);

    // A switch to bypass continues from this block's input.
    for (auto channel = 0; channel < numChannels; ++channel)
        bypassDelay.remember (channel, buffer.getReadPointer (channel), numSamples);

    // The de-esser takes its settings each block before it runs on the processed channels.
    deEsser.setFrequency (deessFreqValue.load());
    deEsser.setAmount (deessAmountValue.load());
    deEsser.setEnabled (deessOnValue.load() > 0.5f);
    deEsser.process (buffer, numChannels);

    tubeCompressor.setParameters (makeCompressorSettings());
    // The compressor's block meters start from 0 each block and are filled in by the pieces below.
    tubeCompressor.blockMinGainDb = 0.0f;
    tubeCompressor.blockMaxTubeLevel = 0.0f;

    // Skipped when the compressor has no current table or no work buffer, which leaves the
    // de-essed audio as it is. For example, 1000 samples with a chunk size of 256 run as pieces of
    // 256, 256, 256 and 232.
    if (const auto chunkSize = tubeCompressor.workBuffer.getNumSamples(); tubeCompressor.currentTable != nullptr && chunkSize > 0)
    {
        // Pieces of at most the prepared size, as buffers that refer to the host's channels.
        std::array<float*, maxProcessedChannels> channels {};

        for (auto start = 0; start < numSamples; start += chunkSize)
        {
            for (auto channel = 0; channel < numChannels; ++channel)
                channels[static_cast<size_t> (channel)] = buffer.getWritePointer (channel, start);

            juce::AudioBuffer<float> piece (channels.data(), numChannels, juce::jmin (numSamples - start, chunkSize));
            tubeCompressor.process (piece, numChannels);
        }
    }

    // Folded into the meters: they keep the lowest gain and the highest tube level seen since they
    // were last set.
    accumulateMinimum (gainReductionDb, tubeCompressor.blockMinGainDb);
    accumulateMaximum (tubeLevel, tubeCompressor.blockMaxTubeLevel);

    processEcho (buffer, numChannels);
    processReverb (buffer, numChannels);

    // The output gain ramps to its new target across the block.
    outputGainSmoother.setTargetValue (decibelsToGain (outputGainValue.load()));
    outputGainSmoother.applyGain (buffer, numSamples);

    auto blockRms = 0.0f;
    auto blockPeak = 0.0f;

    for (auto channel = 0; channel < numChannels; ++channel)
    {
        const auto levels = measureLevels (buffer.getReadPointer (channel), numSamples);
        // The RMS is taken per channel over the block and the louder channel is kept; a full-scale
        // sine gives about 0.707.
        blockRms = juce::jmax (blockRms, static_cast<float> (std::sqrt (levels.sumOfSquares / numSamples)));
        blockPeak = juce::jmax (blockPeak, levels.peak);
    }

    accumulateMaximum (outputRms, blockRms);
    accumulateMaximum (outputPeak, blockPeak);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The entry point that the plug-in wrapper calls to create the processor.
    return new MarnelAudioProcessor();
}
