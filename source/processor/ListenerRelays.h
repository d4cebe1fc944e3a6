#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

/** Stands between the processor and its listeners (the plug-in wrapper's edit controller among
    them) so that the reports of a program change made off JUCE's message thread reach them at the
    next audio block, carrying the values of that moment.

    JUCE's VST3 wrapper keeps a change reported off its message thread (where hosts on Linux make
    their program changes) and hands it to the host with the next block. A host that reopens a
    project sets the program first and restores the saved state after it (Ardour does), and the
    wrapper then hands over the program's values, which the host applies over the restored ones.
    The wrapper has no way to withdraw a report, and on its message thread it has no way to tell
    the host a value but as an edit, so these reports are held back here instead: a listener is
    the only handle a processor has on them. */
class ListenerRelays
{
public:
    explicit ListenerRelays (juce::AudioProcessor& processorToRelay);
    ~ListenerRelays();

    /** Registers a relay to listener with the processor, once per listener. */
    void add (juce::AudioProcessorListener* listener);

    /** Unregisters the relay to listener; the listener hears nothing more from the processor. */
    void remove (juce::AudioProcessorListener* listener);

    /** While one exists, parameter reports made on its thread by its processor are held back
        instead of reaching the listeners (a no-op when active is false). */
    class ScopedDeferral
    {
    public:
        ScopedDeferral (const ListenerRelays& relays, bool active);
        ~ScopedDeferral();

    private:
        const juce::AudioProcessor* previous;
        bool active;

        JUCE_DECLARE_NON_COPYABLE (ScopedDeferral)
    };

    /** Reports each held-back parameter once, with its current value. Called at the start of
        every audio block: no lock is waited for and nothing is allocated. */
    void reportDeferred() noexcept;

private:
    class Relay;

    juce::AudioProcessor& processor;
    std::vector<std::unique_ptr<Relay>> relays;
    juce::SpinLock relaysLock;
    std::atomic<bool> anyDeferred { false };

    JUCE_DECLARE_NON_COPYABLE (ListenerRelays)
};
