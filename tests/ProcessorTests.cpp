/*
 * Checks the processor as a host meets it: its fixed self-description and buses, the channel
 * layouts it accepts, which parameter moves mark the preset as modified, that each cached value
 * the audio side reads follows its own parameter and stays finite and in range whatever its raw
 * atom holds, and that a released processor still plays. Each test builds a fresh processor, so
 * nothing carries over between tests. Parameters are moved through the objects a host sees, so the
 * processor's listeners run as they would under automation. Raw atoms are written directly only
 * where a test means to go around those objects.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"

using namespace testing_helpers;

TEST (Processor, describesItselfAsAnEffectWithATenSecondTailAndAnEditor)
{
    // createPluginFilter is the factory a plugin host calls, so these checks see the processor as
    // it is handed out, through the base class only.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    EXPECT_EQ (processor->getName(), "Selvane");
    // The tail tells a host how long output may go on after input stops; this test pins it at
    // exactly ten seconds.
    EXPECT_EQ (processor->getTailLengthSeconds(), 10.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_FALSE (processor->supportsMPE());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    // Both main buses start as stereo, the layout a host sees before it negotiates another.
    EXPECT_EQ (processor->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor->getMainBusNumOutputChannels(), 2);
}

TEST (Processor, acceptsExactlyMonoToMonoStereoToStereoAndMonoToStereo)
{
    using Set = juce::AudioChannelSet;
    // Only the first three rows may pass. The rest cover narrowing stereo to mono, a disabled
    // side, surround on both sides, and outputs of three and four channels.
    const struct { Set in, out; bool accepted; } cases[] = {
        { Set::mono(), Set::mono(), true },
        { Set::stereo(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },
        { Set::disabled(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },
        { Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), false },
        { Set::stereo(), Set::createLCR(), false },
        { Set::mono(), Set::quadraphonic(), false },
    };

    MarnelAudioProcessor processor;

    for (const auto& c : cases)
    {
        // A fresh layout per row holds exactly one input and one output bus, so rows never affect
        // each other.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, anyParameterButTheMeterModeMarksThePresetAsModified)
{
    MarnelAudioProcessor processor;

    // Each parameter in turn goes to the far end from its current normalised value: above 0.5 goes
    // to 0, otherwise to 1. That guarantees a real change for every parameter, switches and
    // choices included.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        // Cleared before each move, so the check sees only this parameter's effect.
        processor.presetModified = false;
        ranged->setValueNotifyingHost (ranged->getValue() > 0.5f ? 0.0f : 1.0f);
        // Every ID but meterMode must set the mark, and meterMode must leave it clear.
        EXPECT_EQ (processor.presetModified.load(), ranged->getParameterID() != "meterMode") << ranged->getParameterID();
    }
}

TEST (Processor, changesWhileLoadingLeaveTheMarkAlone)
{
    MarnelAudioProcessor processor;
    // While loadingState is set, moving the output gain to -6 must not set the mark. Once it is
    // cleared, the move to -3 must set it.
    processor.loadingState = true;
    setParameter (processor, ParameterIds::outputGain, -6.0f);
    EXPECT_FALSE (processor.presetModified.load());

    processor.loadingState = false;
    setParameter (processor, ParameterIds::outputGain, -3.0f);
    EXPECT_TRUE (processor.presetModified.load());
}

namespace
{
using CachedValue = BoundedParameterValue MarnelAudioProcessor::*;

/** Every parameter the audio side reads, with the member it reads it through. */
const std::pair<const char*, CachedValue> cachedValues[] = {
    { ParameterIds::deessOn, &MarnelAudioProcessor::deessOnValue },
    { ParameterIds::deessAmount, &MarnelAudioProcessor::deessAmountValue },
    { ParameterIds::deessFreq, &MarnelAudioProcessor::deessFreqValue },
    { ParameterIds::compOn, &MarnelAudioProcessor::compOnValue },
    { ParameterIds::compThreshold, &MarnelAudioProcessor::compThresholdValue },
    { ParameterIds::compRatio, &MarnelAudioProcessor::compRatioValue },
    { ParameterIds::compAttack, &MarnelAudioProcessor::compAttackValue },
    { ParameterIds::compRelease, &MarnelAudioProcessor::compReleaseValue },
    { ParameterIds::compDrive, &MarnelAudioProcessor::compDriveValue },
    { ParameterIds::compMakeup, &MarnelAudioProcessor::compMakeupValue },
    { ParameterIds::tubeType, &MarnelAudioProcessor::tubeTypeValue },
    { ParameterIds::delayOn, &MarnelAudioProcessor::delayOnValue },
    { ParameterIds::delayTime, &MarnelAudioProcessor::delayTimeValue },
    { ParameterIds::delayFeedback, &MarnelAudioProcessor::delayFeedbackValue },
    { ParameterIds::delayTone, &MarnelAudioProcessor::delayToneValue },
    { ParameterIds::delayPingPong, &MarnelAudioProcessor::delayPingPongValue },
    { ParameterIds::delayMix, &MarnelAudioProcessor::delayMixValue },
    { ParameterIds::reverbOn, &MarnelAudioProcessor::reverbOnValue },
    { ParameterIds::reverbSize, &MarnelAudioProcessor::reverbSizeValue },
    { ParameterIds::reverbDamping, &MarnelAudioProcessor::reverbDampingValue },
    { ParameterIds::reverbWidth, &MarnelAudioProcessor::reverbWidthValue },
    { ParameterIds::reverbPreDelay, &MarnelAudioProcessor::reverbPreDelayValue },
    { ParameterIds::reverbLowCut, &MarnelAudioProcessor::reverbLowCutValue },
    { ParameterIds::reverbMix, &MarnelAudioProcessor::reverbMixValue },
    { ParameterIds::outputGain, &MarnelAudioProcessor::outputGainValue },
};
} // namespace

TEST (Processor, cachesAPointerToTheRawValueOfEveryParameterTheAudioSideReads)
{
    MarnelAudioProcessor processor;

    // Reads every cached member at once, in table order, so a whole snapshot can be compared in
    // one step.
    const auto readAll = [&]
    {
        std::vector<float> values;

        for (const auto& [parameterId, member] : cachedValues)
            values.push_back ((processor.*member).load());

        return values;
    };

    // Each parameter in turn is moved to the far end of its range through the object a host
    // sees: its own pointer must show the new value and every other pointer stay where it was,
    // so a pointer to the wrong parameter, or two pointers to one, fail.
    for (size_t i = 0; i < std::size (cachedValues); ++i)
    {
        const juce::String parameterId (cachedValues[i].first);
        juce::RangedAudioParameter* hostParameter = nullptr;

        // Found in the host's parameter list rather than the value tree, so the move below goes
        // through the object a host would automate.
        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == parameterId)
                hostParameter = ranged;

        ASSERT_NE (hostParameter, nullptr) << parameterId;

        // The expected snapshot is the one taken before the move, with only entry i replaced by
        // the new value in the parameter's own units. For example, a parameter sent to normalised
        // 1 expects its range end.
        auto expected = readAll();
        const auto normalised = hostParameter->getValue() > 0.5f ? 0.0f : 1.0f;
        expected[i] = hostParameter->convertFrom0to1 (normalised);
        hostParameter->setValueNotifyingHost (normalised);

        // Exact equality: the cached member must return the very float the parameter converts to.
        EXPECT_EQ (readAll(), expected) << parameterId;
    }
}

TEST (Processor, readsEveryCachedValueFiniteAndInsideItsRangeWhateverTheRawValueHolds)
{
    MarnelAudioProcessor processor;
    // Prepared so that the processing loop further down has a rate and block size.
    processor.prepareToPlay (48000.0, 256);
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    // Raw values no parameter can hold, written behind the parameters' backs.
    for (const auto& [parameterId, member] : cachedValues)
    {
        SCOPED_TRACE (parameterId);
        auto& raw = *processor.parameters.getRawParameterValue (parameterId);
        const auto* parameter = processor.parameters.getParameter (parameterId);
        const auto& range = parameter->getNormalisableRange();
        const auto original = raw.load();

        // NaN of either sign reads as the default. Infinities and values 1000 beyond an end read
        // as that end. The last row restores the original raw value and reads it back unchanged,
        // leaving the parameter as it was for the next ID.
        const struct { float raw, read; } rows[] = {
            { nan, parameter->convertFrom0to1 (parameter->getDefaultValue()) },
            { -nan, parameter->convertFrom0to1 (parameter->getDefaultValue()) },
            { infinity, range.end },
            { -infinity, range.start },
            { range.end + 1000.0f, range.end },
            { range.start - 1000.0f, range.start },
            { original, original },
        };

        for (const auto& row : rows)
        {
            raw.store (row.raw);
            EXPECT_EQ ((processor.*member).load(), row.read) << "raw " << row.raw;
        }
    }

    // All at once, through the stages: nothing they make may be other than a finite sample.
    for (const auto& [parameterId, member] : cachedValues)
        processor.parameters.getRawParameterValue (parameterId)->store (nan);

    // 40 blocks of 256 samples at 48 kHz, about 0.21 s of audio, each filled with a different last
    // argument to makeNoise so the input changes from block to block.
    for (auto block = 0; block < 40; ++block)
    {
        auto buffer = makeNoise (2, 256, 0.5f, block + 1);
        process (processor, buffer);

        // Stops at the first non-finite sample and reports where it is.
        for (auto c = 0; c < 2; ++c)
            for (auto i = 0; i < 256; ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << block << " channel " << c << " sample " << i;
    }
}

TEST (Processor, reportsNoBlockSizeUntilPreparedAndStaysPreparedAfterRelease)
{
    MarnelAudioProcessor processor;
    // Zero before prepareToPlay is how an unprepared processor shows.
    EXPECT_EQ (processor.maxBlockSize.load(), 0);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.maxBlockSize.load(), 256);

    // A release must leave the processor counted as prepared. The lines below check that it also
    // still processes audio.
    processor.releaseResources();
    EXPECT_TRUE (processor.isPrepared.load());

    // With every stage off and the output at -24 dB, the output should be the input scaled by
    // 10^(-24/20) ≈ 0.0631. A second prepare and release, then one block, checks that the gain is
    // still applied and the buffer is neither passed through nor cleared.
    switchAllStagesOff (processor);
    setParameter (processor, ParameterIds::outputGain, -24.0f);
    processor.prepareToPlay (48000.0, 256);
    processor.releaseResources();

    auto buffer = makeNoise (2, 256, 0.5f);
    process (processor, buffer);
    const auto magnitude = buffer.getMagnitude (0, 256);
    // Above zero rules out a silenced buffer.
    EXPECT_GT (magnitude, 0.0f);
    // Noise made at level 0.5 may come out at most 0.5 × 0.0631 ≈ 0.0316, plus 1e-4 of slack.
    // Untouched input would sit far above that.
    EXPECT_LT (magnitude, 0.5f * 0.0631f + 1.0e-4f) << "a released processor still processes";
}
