#pragma once

#include <cstdlib>
#include <memory>

#include "FreshSettingsFile.h"
#include "processor/PluginProcessor.h"
#include "ui/AmpPanel.h"

namespace testing_helpers
{
/** A processor as the given plug-in wrapper makes it: the wrapper type is fixed at construction. */
inline std::unique_ptr<MarnelAudioProcessor> makeProcessorUnder (juce::AudioProcessor::WrapperType wrapperType)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (wrapperType);
    auto processor = std::make_unique<MarnelAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

/** Keeps every HTTPS request of the process on this machine while it lives: curl goes through a
    proxy on a closed local port and fails at once, so no test ever reaches the maker's host. */
class NoOutsideRequests
{
public:
    NoOutsideRequests()
    {
        for (const auto* name : names)
            setenv (name, "http://127.0.0.1:9", 1);
    }

    ~NoOutsideRequests()
    {
        for (const auto* name : names)
            unsetenv (name);
    }

private:
    static constexpr const char* names[] { "https_proxy", "HTTPS_PROXY" };
};

/** A processor with no wrapper (so no update check starts) and no settings file; the panel is
    opened by the test, once the settings and the state hold what the test needs. */
class PanelTest : public FreshSettingsFileTest
{
protected:
    AmpPanel& openPanel()
    {
        panel = std::make_unique<AmpPanel> (*processor);
        return *panel;
    }

    void TearDown() override
    {
        panel.reset();
        FreshSettingsFileTest::TearDown();
    }

    std::unique_ptr<MarnelAudioProcessor> processor = std::make_unique<MarnelAudioProcessor>();
    std::unique_ptr<AmpPanel> panel;
};
} // namespace testing_helpers
