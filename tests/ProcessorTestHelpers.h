#pragma once

#include <stdexcept>
#include <vector>

#include "processor/PluginProcessor.h"

namespace testing_helpers
{
/** A parameter of the processor by ID; fails the calling test when it is missing. */
inline juce::RangedAudioParameter& parameterFor (MarnelAudioProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);

    if (parameter == nullptr)
        throw std::invalid_argument ("no parameter " + id.toStdString());

    return *parameter;
}

/** The parameter's value in its own units. */
inline float valueOf (MarnelAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

/** Moves a parameter as host automation would, in its own units. */
inline void setValue (MarnelAudioProcessor& processor, const juce::String& id, float value)
{
    auto& parameter = parameterFor (processor, id);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

/** Every parameter as far from its default as its range allows, so that a reset to the default
    shows. */
inline void moveEveryParameterAwayFromDefault (MarnelAudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
}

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
