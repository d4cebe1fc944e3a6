#pragma once

#include <initializer_list>

#include <juce_audio_basics/juce_audio_basics.h>

namespace testing_helpers
{
/** Hands a copy of the input to `processBlock (blockIndex, block)` in consecutive blocks of the
    given sizes (repeated, the last one cut short) and gives back the processed copy. */
template <typename ProcessBlock>
juce::AudioBuffer<float> processInBlocks (const juce::AudioBuffer<float>& input, std::initializer_list<int> blockSizes, ProcessBlock&& processBlock)
{
    juce::AudioBuffer<float> output;
    output.makeCopyOf (input); // a plain copy of a buffer over someone else's memory would share it

    for (auto start = 0, index = 0; start < output.getNumSamples(); ++index)
    {
        const auto wanted = *(blockSizes.begin() + index % static_cast<int> (blockSizes.size()));
        const auto size = juce::jmin (wanted, output.getNumSamples() - start);
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, size);
        processBlock (index, block);
        start += size;
    }

    return output;
}
} // namespace testing_helpers
