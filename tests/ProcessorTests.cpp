#include <gtest/gtest.h>

#include "support/ProcessorTestHelpers.h"

using namespace testing_helpers;

TEST (Processor, describesItselfAsAnEffectWithATenSecondTailAndAnEditor)
{
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    EXPECT_EQ (processor->getName(), "Selvane");
    EXPECT_EQ (processor->getTailLengthSeconds(), 10.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_FALSE (processor->supportsMPE());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor->getMainBusNumOutputChannels(), 2);
}

TEST (Processor, acceptsExactlyMonoToMonoStereoToStereoAndMonoToStereo)
{
    using Set = juce::AudioChannelSet;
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

    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        processor.presetModified = false;
        ranged->setValueNotifyingHost (ranged->getValue() > 0.5f ? 0.0f : 1.0f);
        EXPECT_EQ (processor.presetModified.load(), ranged->getParameterID() != "meterMode") << ranged->getParameterID();
    }
}

TEST (Processor, changesWhileLoadingLeaveTheMarkAlone)
{
    MarnelAudioProcessor processor;
    processor.loadingState = true;
    setParameter (processor, ParameterIds::outputGain, -6.0f);
    EXPECT_FALSE (processor.presetModified.load());

    processor.loadingState = false;
    setParameter (processor, ParameterIds::outputGain, -3.0f);
    EXPECT_TRUE (processor.presetModified.load());
}

TEST (Processor, cachesAPointerToTheRawValueOfEveryParameterTheAudioSideReads)
{
    MarnelAudioProcessor processor;
    namespace id = ParameterIds;

    const std::pair<const char*, std::atomic<float>* MarnelAudioProcessor::*> cached[] = {
        { id::deessOn, &MarnelAudioProcessor::deessOnValue },
        { id::deessAmount, &MarnelAudioProcessor::deessAmountValue },
        { id::deessFreq, &MarnelAudioProcessor::deessFreqValue },
        { id::compOn, &MarnelAudioProcessor::compOnValue },
        { id::compThreshold, &MarnelAudioProcessor::compThresholdValue },
        { id::compRatio, &MarnelAudioProcessor::compRatioValue },
        { id::compAttack, &MarnelAudioProcessor::compAttackValue },
        { id::compRelease, &MarnelAudioProcessor::compReleaseValue },
        { id::compDrive, &MarnelAudioProcessor::compDriveValue },
        { id::compMakeup, &MarnelAudioProcessor::compMakeupValue },
        { id::tubeType, &MarnelAudioProcessor::tubeTypeValue },
        { id::delayOn, &MarnelAudioProcessor::delayOnValue },
        { id::delayTime, &MarnelAudioProcessor::delayTimeValue },
        { id::delayFeedback, &MarnelAudioProcessor::delayFeedbackValue },
        { id::delayTone, &MarnelAudioProcessor::delayToneValue },
        { id::delayPingPong, &MarnelAudioProcessor::delayPingPongValue },
        { id::delayMix, &MarnelAudioProcessor::delayMixValue },
        { id::reverbOn, &MarnelAudioProcessor::reverbOnValue },
        { id::reverbSize, &MarnelAudioProcessor::reverbSizeValue },
        { id::reverbDamping, &MarnelAudioProcessor::reverbDampingValue },
        { id::reverbWidth, &MarnelAudioProcessor::reverbWidthValue },
        { id::reverbPreDelay, &MarnelAudioProcessor::reverbPreDelayValue },
        { id::reverbLowCut, &MarnelAudioProcessor::reverbLowCutValue },
        { id::reverbMix, &MarnelAudioProcessor::reverbMixValue },
        { id::outputGain, &MarnelAudioProcessor::outputGainValue },
    };

    const auto readAll = [&]
    {
        std::vector<float> values;

        for (const auto& [parameterId, member] : cached)
            values.push_back ((processor.*member)->load());

        return values;
    };

    // Each parameter in turn is moved to the far end of its range through the object a host
    // sees: its own pointer must show the new value and every other pointer stay where it was,
    // so a pointer to the wrong parameter, or two pointers to one, fail.
    for (size_t i = 0; i < std::size (cached); ++i)
    {
        const juce::String parameterId (cached[i].first);
        juce::RangedAudioParameter* hostParameter = nullptr;

        for (auto* parameter : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() == parameterId)
                hostParameter = ranged;

        ASSERT_NE (hostParameter, nullptr) << parameterId;

        auto expected = readAll();
        const auto normalised = hostParameter->getValue() > 0.5f ? 0.0f : 1.0f;
        expected[i] = hostParameter->convertFrom0to1 (normalised);
        hostParameter->setValueNotifyingHost (normalised);

        EXPECT_EQ (readAll(), expected) << parameterId;
    }
}

TEST (Processor, reportsNoBlockSizeUntilPreparedAndStaysPreparedAfterRelease)
{
    MarnelAudioProcessor processor;
    EXPECT_EQ (processor.maxBlockSize.load(), 0);

    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.maxBlockSize.load(), 256);

    processor.releaseResources();
    EXPECT_TRUE (processor.isPrepared.load());

    switchAllStagesOff (processor);
    setParameter (processor, ParameterIds::outputGain, -24.0f);
    processor.prepareToPlay (48000.0, 256);
    processor.releaseResources();

    auto buffer = makeNoise (2, 256, 0.5f);
    process (processor, buffer);
    const auto magnitude = buffer.getMagnitude (0, 256);
    EXPECT_GT (magnitude, 0.0f);
    EXPECT_LT (magnitude, 0.5f * 0.0631f + 1.0e-4f) << "a released processor still processes";
}
