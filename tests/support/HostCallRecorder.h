#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_helpers
{
/** Records the host-facing calls the processor makes, in order. */
class HostCallRecorder final : public juce::AudioProcessorListener
{
public:
    enum class Kind
    {
        gestureBegin,
        valueChange,
        gestureEnd
    };

    struct Call
    {
        Kind kind;
        int parameterIndex;

        bool operator== (const Call& other) const { return kind == other.kind && parameterIndex == other.parameterIndex; }
    };

    explicit HostCallRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~HostCallRecorder() override { processor.removeListener (this); }

    std::vector<Call> calls;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { calls.push_back ({ Kind::valueChange, index }); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { calls.push_back ({ Kind::gestureBegin, index }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { calls.push_back ({ Kind::gestureEnd, index }); }

    juce::AudioProcessor& processor;
};
} // namespace testing_helpers
