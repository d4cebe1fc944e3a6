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

float fraction (const BoundedParameterValue& percentValue) noexcept
{
    return percentValue.load() * 0.01f;
}
} // namespace

void MarnelAudioProcessor::processEcho (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto channels = juce::jmin (numChannels, buffer.getNumChannels(), 2);
    const auto rate = static_cast<float> (sampleRate);

    echoDelaySmoother.setTargetValue (delayTimeValue.load() * 0.001f * rate);
    echoFeedbackSmoother.setTargetValue (fraction (delayFeedbackValue));
    echoWetSmoother.setTargetValue (delayOnValue.load() > 0.5f ? fraction (delayMixValue) : 0.0f);

    const auto toneCoeff = 1.0f - std::exp (delayToneValue.load() * -twoPi / rate);
    const auto pingPong = delayPingPongValue.load() > 0.5f && channels == 2;

    if (channels < 1)
        return;

    if (channels == 2)
        runEcho<2> (buffer.getArrayOfWritePointers(), numSamples, toneCoeff, pingPong);
    else
        runEcho<1> (buffer.getArrayOfWritePointers(), numSamples, toneCoeff, false);
}

// The loop keeps the line's positions, the tone states and the smoothed values that are not
// ramping in locals, and reads the line as JUCE's linear interpolation does. While nothing
// ramps, the block goes in runs over which neither the write position nor the read positions
// wrap, so the indices need no test per sample.
template <int numCh>
void MarnelAudioProcessor::runEcho (float* const* samples, int numSamples, float toneCoeff, bool pingPong) noexcept
{
    auto& line = echoLine;
    float* memory[2] = { line.buffers[0].data(), line.buffers[1].data() };
    auto positions = line.positions;
    auto tone = echoToneState;

    const auto delayRamps = echoDelaySmoother.isSmoothing();
    const auto feedbackRamps = echoFeedbackSmoother.isSmoothing();
    const auto wetRamps = echoWetSmoother.isSmoothing();
    const auto steadyFeedback = echoFeedbackSmoother.getTargetValue();
    const auto steadyGains = mixGains (echoWetSmoother.getTargetValue());

    const auto steadyDelay = line.clampDelay (echoDelaySmoother.getTargetValue());
    const auto steadyWhole = static_cast<int> (std::floor (steadyDelay));
    const auto steadyFraction = steadyDelay - static_cast<float> (steadyWhole);

    auto* left = samples[0];
    auto* right = numCh == 2 ? samples[1] : nullptr;

    // One sample: read both channels at the given indices, filter, write at the given
    // positions, mix.
    const auto step = [&] (int i, const int (&first)[2], const int (&second)[2], const int (&write)[2], float frac, float feedback, MixGains gains) noexcept
    {
        // The tone filter sits in the loop: what is heard is also what is fed back.
        float echoes[2] = { 0.0f, 0.0f };

        for (auto c = 0; c < numCh; ++c)
        {
            const auto earlier = memory[c][first[c]];
            const auto delayed = earlier + frac * (memory[c][second[c]] - earlier);
            tone[(size_t) c] = (delayed - tone[(size_t) c]) * toneCoeff + tone[(size_t) c];
            echoes[c] = tone[(size_t) c];
        }

        const auto dryLeft = left[i];
        const auto dryRight = numCh == 2 ? right[i] : 0.0f;

        if (pingPong)
        {
            // The input enters the left line only; each side's echo feeds the other side.
            memory[0][write[0]] = (dryRight + dryLeft) * 0.5f + echoes[1] * feedback;
            memory[1][write[1]] = echoes[0] * feedback;
        }
        else
        {
            memory[0][write[0]] = echoes[0] * feedback + dryLeft;

            if (numCh == 2)
                memory[1][write[1]] = echoes[1] * feedback + dryRight;
        }

        left[i] = echoes[0] * gains.wet + gains.dry * dryLeft;

        if (numCh == 2)
            right[i] = gains.dry * dryRight + echoes[1] * gains.wet;
    };

    const auto generalStep = [&] (int i, int whole, float frac, float feedback, MixGains gains) noexcept
    {
        int first[2] {}, second[2] {}, write[2] {};

        for (auto c = 0; c < numCh; ++c)
        {
            first[c] = line.wrap (positions[(size_t) c] + whole);
            second[c] = line.wrap (positions[(size_t) c] + whole + 1);
            write[c] = positions[(size_t) c];
        }

        step (i, first, second, write, frac, feedback, gains);

        for (auto c = 0; c < numCh; ++c)
            positions[(size_t) c] = line.previous (positions[(size_t) c]);
    };

    const auto steady = ! delayRamps && ! feedbackRamps && ! wetRamps && (numCh == 1 || positions[0] == positions[1]);

    if (! steady)
    {
        for (auto i = 0; i < numSamples; ++i)
        {
            auto whole = steadyWhole;
            auto frac = steadyFraction;

            if (delayRamps)
            {
                const auto delay = line.clampDelay (echoDelaySmoother.getNextValue());
                whole = static_cast<int> (std::floor (delay));
                frac = delay - static_cast<float> (whole);
            }

            const auto feedback = feedbackRamps ? echoFeedbackSmoother.getNextValue() : steadyFeedback;
            const auto gains = wetRamps ? mixGains (echoWetSmoother.getNextValue()) : steadyGains;
            generalStep (i, whole, frac, feedback, gains);
        }
    }
    else
    {
        const auto size = line.totalSize;

        for (auto i = 0; i < numSamples;)
        {
            // The write position falls by one per sample down to 0; the reads lie a fixed
            // distance above it, either all below the end of the memory or all wrapped past it.
            const auto position = positions[0];
            const auto read = position + steadyWhole;
            auto count = juce::jmin (numSamples - i, position + 1);
            auto readBase = read;

            if (read >= size)
            {
                count = juce::jmin (count, read - size + 1);
                readBase = read - size;
            }
            else if (read + 1 >= size)
            {
                // The one sample whose two reads straddle the end.
                generalStep (i++, steadyWhole, steadyFraction, steadyFeedback, steadyGains);
                continue;
            }

            for (auto j = 0; j < count; ++j)
            {
                const int first[2] = { readBase - j, readBase - j };
                const int second[2] = { readBase - j + 1, readBase - j + 1 };
                const int write[2] = { position - j, position - j };
                step (i + j, first, second, write, steadyFraction, steadyFeedback, steadyGains);
            }

            i += count;
            const auto next = position - count;

            for (auto c = 0; c < numCh; ++c)
                positions[(size_t) c] = next < 0 ? next + size : next;
        }
    }

    line.positions = positions;
    echoToneState = tone;
}

void MarnelAudioProcessor::processReverb (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto channels = juce::jmin (numChannels, buffer.getNumChannels(), 2);

    const auto preDelay = preDelayLine.clampDelay (static_cast<float> (sampleRate) * (reverbPreDelayValue.load() * 0.001f));
    const auto preDelayWhole = static_cast<int> (std::floor (preDelay));
    lowCutFilter.setCutoffFrequency (reverbLowCutValue.load());
    plateReverb.setParameters (fraction (reverbSizeValue), fraction (reverbDampingValue), fraction (reverbWidthValue));

    reverbWetSmoother.setTargetValue (reverbOnValue.load() > 0.5f ? fraction (reverbMixValue) : 0.0f);

    // The scratch keeps the size prepareToPlay gave it: a block longer than the host announced
    // goes through in pieces of that size rather than growing it on the audio thread. Every
    // state carries over from piece to piece, so the pieces sound as the whole block would.
    const auto pieceSize = reverbScratch.getNumSamples();

    if (channels < 1 || pieceSize < 1 || reverbScratch.getNumChannels() < channels)
        return;

    for (auto start = 0; start < numSamples; start += pieceSize)
    {
        float* const samples[2] = { buffer.getWritePointer (0, start), buffer.getWritePointer (channels - 1, start) };
        processReverbPiece (samples, channels, juce::jmin (pieceSize, numSamples - start), preDelayWhole);
    }
}

void MarnelAudioProcessor::processReverbPiece (float* const* samples, int channels, int numSamples, int preDelayWhole) noexcept
{
    // Pre-delay (a whole number of samples: write, then read back) of each channel into the
    // scratch. The line takes the block in stretches of at most its size less the delay, so no
    // write reaches a slot that is still to be read; each stretch is written, then read back.
    float* sends[2] = { reverbScratch.getWritePointer (0), channels == 2 ? reverbScratch.getWritePointer (1) : nullptr };
    const auto totalSize = preDelayLine.totalSize;
    const auto stretch = totalSize - preDelayWhole;

    for (auto c = 0; c < channels; ++c)
    {
        auto* memory = preDelayLine.buffers[(size_t) c].data();
        const auto* input = samples[c];
        auto* delayed = sends[c];
        auto& position = preDelayLine.positions[(size_t) c];

        for (auto start = 0; start < numSamples; start += stretch)
        {
            const auto length = juce::jmin (stretch, numSamples - start);

            // The positions run backwards, wrapping from 0 to the top.
            const auto backwards = [totalSize, length] (int from, auto&& step)
            {
                for (auto done = 0; done < length;)
                {
                    const auto run = juce::jmin (length - done, from + 1);
                    step (from, done, run);
                    done += run;
                    from = from - run < 0 ? from - run + totalSize : from - run;
                }
            };

            backwards (position, [memory, input, start] (int from, int done, int run)
            {
                for (auto i = 0; i < run; ++i)
                    memory[from - i] = input[start + done + i];
            });

            backwards (preDelayLine.wrap (position + preDelayWhole), [memory, delayed, start] (int from, int done, int run)
            {
                for (auto i = 0; i < run; ++i)
                    delayed[start + done + i] = memory[from - i];
            });

            position = (position - length) % totalSize;
            position = position < 0 ? position + totalSize : position;
        }
    }

    // The low cut of each channel, summed to mono in the plate's input loop, so the low cut's
    // recursion and the plate's short ones run side by side. The plate's output goes to the
    // scratch, over the send it has read.
    if (channels == 2)
    {
        LowCutPair lowCut (lowCutFilter);
        plateReverb.processFrom ([&lowCut, sends] (int i) noexcept { return lowCut.averagedStep (sends[0][i], sends[1][i]); }, sends[0], sends[1], numSamples);
        lowCut.store (lowCutFilter);
    }
    else
    {
        auto lowCut = lowCutFilter;
        plateReverb.processFrom ([&lowCut, sends] (int i) noexcept { return lowCut.processSample (0, sends[0][i]); }, sends[0], nullptr, numSamples);
        lowCutFilter = lowCut;
    }

    // The wet/dry mix; while the wet amount holds still, a plain loop per channel.
    if (reverbWetSmoother.isSmoothing())
    {
        for (auto i = 0; i < numSamples; ++i)
        {
            const auto gains = mixGains (reverbWetSmoother.getNextValue());

            for (auto c = 0; c < channels; ++c)
                samples[c][i] = gains.wet * sends[c][i] + gains.dry * samples[c][i];
        }
    }
    else
    {
        const auto gains = mixGains (reverbWetSmoother.getTargetValue());

        for (auto c = 0; c < channels; ++c)
        {
            auto* __restrict out = samples[c];
            const auto* __restrict wet = sends[c];

            for (auto i = 0; i < numSamples; ++i)
                out[i] = gains.wet * wet[i] + gains.dry * out[i];
        }
    }
}
