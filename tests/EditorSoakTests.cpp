#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "MessagePump.h"
#include "support/PanelTestHelpers.h"
#include "ui/PluginEditor.h"

using namespace testing_helpers;

namespace
{
/** The longest time between two of its timer callbacks: how long the message thread went without
    delivering its messages. */
class MessageThreadGapProbe : private juce::Timer
{
public:
    MessageThreadGapProbe() { startTimer (5); }
    ~MessageThreadGapProbe() override { stopTimer(); }

    double getLongestGapMs() const { return longestGapMs; }
    int getNumCallbacks() const { return numCallbacks; }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longestGapMs = juce::jmax (longestGapMs, now - lastCallbackMs);
        lastCallbackMs = now;
        ++numCallbacks;
    }

    double lastCallbackMs = juce::Time::getMillisecondCounterHiRes();
    double longestGapMs = 0.0;
    int numCallbacks = 0;
};

/** Runs body over and over on a thread of its own, resting the given time between rounds, until
    it is destroyed. */
class HostThread
{
public:
    HostThread (int restMs, std::function<void()> body)
        : thread ([this, restMs, body = std::move (body)]
                  {
                      while (! stopping.load())
                      {
                          body();
                          ++rounds;
                          std::this_thread::sleep_for (std::chrono::milliseconds (restMs));
                      }
                  })
    {
    }

    ~HostThread()
    {
        stopping = true;
        thread.join();
    }

    std::atomic<int> rounds { 0 };

private:
    std::atomic<bool> stopping { false };
    std::thread thread;
};

using EditorSoakTest = PanelTest;
} // namespace

// The editor's whole life a thousand times over in one process, as a host that opens and closes
// the plug-in's window while its own threads automate every parameter and save the project. A
// sanitizer build of this test finds leaks and races.
TEST_F (EditorSoakTest, OpensAndClosesTheEditorAThousandTimesWhileHostThreadsAutomateAndSave)
{
    // A check a moment ago: the editors of the standalone program start none of their own.
    const NoOutsideRequests noOutsideRequests;
    writeSettingsFile ({ { SettingsKeys::updateLastCheck, juce::String (juce::Time::currentTimeMillis()) } });
    processor = makeProcessorUnder (juce::AudioProcessor::wrapperType_Standalone);
    auto& host = *processor;
    std::atomic<int> unreadableStates { 0 };

    // The first editor of a process decodes the skins, once; the probe watches the ones after it.
    std::unique_ptr<juce::AudioProcessorEditor> (host.createEditorIfNeeded()).reset();

    MessageThreadGapProbe probe;
    int editorsOpened = 0;

    {
        HostThread automation (1, [&host, random = juce::Random (7)]() mutable
                               {
                                   for (auto* parameter : host.getParameters())
                                   {
                                       parameter->beginChangeGesture();
                                       parameter->setValueNotifyingHost (random.nextFloat());
                                       parameter->endChangeGesture();
                                   }
                               });
        HostThread saving (5, [&host, &unreadableStates]
                           {
                               juce::MemoryBlock state;
                               host.getStateInformation (state);
                               const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), static_cast<int> (state.getSize()));

                               if (xml == nullptr || ! xml->hasTagName ("PARAMS"))
                                   ++unreadableStates;
                           });

        for (int i = 0; i < 1000; ++i)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (host.createEditorIfNeeded());
            auto* ours = dynamic_cast<MarnelAudioProcessorEditor*> (editor.get());
            ASSERT_NE (ours, nullptr);
            ++editorsOpened;

            // Now and then the user picks a skin, which writes the state tree and the settings file.
            if (i % 50 == 0)
                ours->ampPanel.selectSkin (skinTable[static_cast<size_t> (i / 50) % skinTable.size()].name);

            // Every tenth editor stays until its panel has refreshed once; the others close at once.
            if (i % 10 == 0)
                ASSERT_TRUE (pumpMessagesUntil ([ours] { return ours->ampPanel.statusText.isNotEmpty(); }));
            else
                pumpMessages (1);

            editor.reset();
            pumpMessages (1);
        }

        EXPECT_GT (automation.rounds.load(), 0);
        EXPECT_GT (saving.rounds.load(), 0);
    }

    RecordProperty ("longestMessageThreadGapMs", juce::String (probe.getLongestGapMs(), 1).toStdString());
    EXPECT_EQ (editorsOpened, 1000);
    EXPECT_EQ (host.getActiveEditor(), nullptr);
    EXPECT_EQ (unreadableStates.load(), 0) << "every state saved meanwhile holds the parameters";
    EXPECT_GT (probe.getNumCallbacks(), 0);
    EXPECT_LT (probe.getLongestGapMs(), 2000.0) << "no editor held the message thread up for long";
}
