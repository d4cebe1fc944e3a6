// The echo and the reverb send: the two stages that live on the processor's own members.

#include "PluginProcessor.h"

namespace
{
constexpr float twoPi = 6.2831855f;

/** One mix law for both sends: the wet part reaches full level at half mix, and only above
    that does the dry part fade. */
struct MixGains
{
    float wet, dry;
};

MixGains mixGains (float wetAmount) noexcept
{
    return { juce::jmin (2.0f * wetAmount, 1.0f), juce::jmin (2.0f * (1.0f - wetAmount), 1.0f) };
}

float fraction (std::atomic<float>* percentValue) noexcept
{
    return percentValue->load() * 0.01f;
}
} // namespace

void MarnelAudioProcessor::processEcho (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto channels = juce::jmin (numChannels, buffer.getNumChannels(), 2);
    const auto rate = static_cast<float> (sampleRate);

    echoDelaySmoother.setTargetValue (delayTimeValue->load() * 0.001f * rate);
    echoFeedbackSmoother.setTargetValue (fraction (delayFeedbackValue));
    echoWetSmoother.setTargetValue (delayOnValue->load() > 0.5f ? fraction (delayMixValue) : 0.0f);

    const auto toneCoeff = 1.0f - std::exp (delayToneValue->load() * -twoPi / rate);
    const auto pingPong = delayPingPongValue->load() > 0.5f && channels == 2;

    if (channels < 1)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = channels == 2 ? buffer.getWritePointer (1) : nullptr;

    for (auto i = 0; i < numSamples; ++i)
    {
        const auto delay = echoDelaySmoother.getNextValue();
        const auto feedback = echoFeedbackSmoother.getNextValue();
        const auto gains = mixGains (echoWetSmoother.getNextValue());

        // The tone filter sits in the loop: what is heard is also what is fed back.
        float echoes[2] = { 0.0f, 0.0f };

        for (auto c = 0; c < channels; ++c)
        {
            const auto delayed = echoLine.popSample (c, delay);
            echoToneState[(size_t) c] = (delayed - echoToneState[(size_t) c]) * toneCoeff + echoToneState[(size_t) c];
            echoes[c] = echoToneState[(size_t) c];
        }

        const auto dryLeft = left[i];
        const auto dryRight = right != nullptr ? right[i] : 0.0f;

        if (pingPong)
        {
            // The input enters the left line only; each side's echo feeds the other side.
            echoLine.pushSample (0, (dryRight + dryLeft) * 0.5f + echoes[1] * feedback);
            echoLine.pushSample (1, echoes[0] * feedback);
        }
        else
        {
            echoLine.pushSample (0, echoes[0] * feedback + dryLeft);

            if (right != nullptr)
                echoLine.pushSample (1, echoes[1] * feedback + dryRight);
        }

        left[i] = echoes[0] * gains.wet + gains.dry * dryLeft;

        if (right != nullptr)
            right[i] = gains.dry * dryRight + echoes[1] * gains.wet;
    }
}

void MarnelAudioProcessor::processReverb (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto channels = juce::jmin (numChannels, buffer.getNumChannels(), 2);

    // Only a block longer than the host announced can make this allocate.
    if (reverbScratch.getNumChannels() != 2 || reverbScratch.getNumSamples() != numSamples)
        reverbScratch.setSize (2, numSamples, false, false, true);

    preDelayLine.setDelay (static_cast<float> (sampleRate) * (reverbPreDelayValue->load() * 0.001f));
    lowCutFilter.setCutoffFrequency (reverbLowCutValue->load());
    plateReverb.setParameters (fraction (reverbSizeValue), fraction (reverbDampingValue), fraction (reverbWidthValue));

    reverbWetSmoother.setTargetValue (reverbOnValue->load() > 0.5f ? fraction (reverbMixValue) : 0.0f);

    if (channels < 1)
        return;

    for (auto c = 0; c < channels; ++c)
    {
        const auto* input = buffer.getReadPointer (c);
        auto* send = reverbScratch.getWritePointer (c);

        for (auto i = 0; i < numSamples; ++i)
        {
            preDelayLine.pushSample (c, input[i]);
            send[i] = lowCutFilter.processSample (c, preDelayLine.popSample (c));
        }
    }

    float* sends[2] = { reverbScratch.getWritePointer (0), channels == 2 ? reverbScratch.getWritePointer (1) : nullptr };
    plateReverb.process (sends[0], sends[1], sends[0], sends[1], numSamples);

    float* samples[2] = { buffer.getWritePointer (0), buffer.getWritePointer (channels - 1) };

    for (auto i = 0; i < numSamples; ++i)
    {
        const auto gains = mixGains (reverbWetSmoother.getNextValue());

        for (auto c = 0; c < channels; ++c)
            samples[c][i] = gains.wet * sends[c][i] + gains.dry * samples[c][i];
    }
}
