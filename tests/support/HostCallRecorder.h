/*
 * Records what the processor tells its listeners, so a test can check the exact sequence a host
 * would see. The constructor adds itself as a listener and the destructor removes it, so it must
 * not outlive the watched processor. Each gesture begin, value change and gesture end is appended
 * to calls in arrival order, and program-changed notices are counted separately. sawOneGesture
 * compares the whole log against a begin, value, end triple on one parameter, then checks the
 * value separately.
 */
#pragma once

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_helpers
{
/** Records the host-facing calls the processor makes, in order, and counts its program-changed
    notices. */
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
        float value = 0.0f; // normalised; only for valueChange

        // Ignores value, so comparing vectors checks only the order, kinds and indices; the value
        // is tested on its own in sawOneGesture.
        bool operator== (const Call& other) const { return kind == other.kind && parameterIndex == other.parameterIndex; }
    };

    explicit HostCallRecorder (juce::AudioProcessor& processorToWatch) : processor (processorToWatch)
    {
        processor.addListener (this);
    }

    ~HostCallRecorder() override { processor.removeListener (this); }

    /** Holds when the calls are exactly one gesture on parameter that carries one value,
        expectedValue (normalised). */
    ::testing::AssertionResult sawOneGesture (const juce::AudioProcessorParameter& parameter, float expectedValue) const
    {
        const auto index = parameter.getParameterIndex();
        // These expected entries leave value at 0, which is harmless because the equality above
        // never looks at it.
        const std::vector<Call> expected { { Kind::gestureBegin, index }, { Kind::valueChange, index }, { Kind::gestureEnd, index } };

        // The vector match requires exactly three calls, and it is evaluated first, so calls[1] is
        // only read once it exists.
        if (calls == expected && std::abs (calls[1].value - expectedValue) < 1.0e-6f)
            return ::testing::AssertionSuccess();

        // The message then lists every recorded call, for example " [begin #3] [value 0.5 #3] [end
        // #3]".
        auto failure = ::testing::AssertionFailure() << "expected begin, " << expectedValue << ", end on parameter " << index << "; saw";

        for (const auto& call : calls)
            failure << " [" << (call.kind == Kind::gestureBegin ? "begin" : call.kind == Kind::gestureEnd ? "end" : "value " + juce::String (call.value))
                    << " #" << call.parameterIndex << "]";

        return failure;
    }

    std::vector<Call> calls;
    int programChanges = 0;

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override { calls.push_back ({ Kind::valueChange, index, value }); }
    // Only notices with programChanged set are counted; other kinds of change are ignored.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override { programChanges += details.programChanged ? 1 : 0; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { calls.push_back ({ Kind::gestureBegin, index }); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { calls.push_back ({ Kind::gestureEnd, index }); }

    juce::AudioProcessor& processor;
};
} // namespace testing_helpers
