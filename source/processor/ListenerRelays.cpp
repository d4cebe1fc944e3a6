/*
 * Wraps each listener added to a processor in a relay that forwards its callbacks. The exception
 * is parameter changes made on a thread that has opened a ScopedDeferral for this processor: those
 * are held back as bits and reported later by reportDeferred. add and remove keep the relay list
 * under a spin lock and register each relay with the processor's base-class listener list.
 * reportDeferred, called per block, only tries that lock and otherwise leaves the bits for the
 * next call.
 */
#include "ListenerRelays.h"

#include <cstdint>

namespace
{
/** The processor whose parameter reports are held back on this thread, if any. */
thread_local const juce::AudioProcessor* processorDeferringReports = nullptr;

/** Held-back reports are kept as one bit per parameter index. */
constexpr int maxDeferredIndex = 63;
} // namespace

class ListenerRelays::Relay final : public juce::AudioProcessorListener
{
public:
    Relay (ListenerRelays& ownerIn, juce::AudioProcessorListener& targetIn) : owner (ownerIn), target (targetIn) {}

    juce::AudioProcessorListener& getTarget() const noexcept { return target; }

    void reportDeferred() noexcept
    {
        const auto& parameters = owner.processor.getParameters();
        // exchange takes and clears the bits in one step, so a change deferred while this loop
        // runs lands in the next call instead of being lost.
        auto bits = deferred.exchange (0);

        // Shifting right each round stops the loop after the highest set bit: bits 0b101 report
        // indices 0 and 2 and end after three rounds. An index past the parameter list yields null
        // and is skipped.
        for (auto index = 0; bits != 0; ++index, bits >>= 1)
            if ((bits & 1u) != 0)
                if (auto* parameter = parameters[index])
                    target.audioProcessorParameterChanged (&owner.processor, index, parameter->getValue());
    }

private:
    bool defers (const juce::AudioProcessor* source, int index) const noexcept
    {
        // Holds back only reports from this relay's own processor, made on a thread whose
        // ScopedDeferral points at it, with an index 0 to 63 that fits a bit; any other report
        // goes straight through.
        return source == &owner.processor && source == processorDeferringReports && juce::isPositiveAndNotGreaterThan (index, maxDeferredIndex);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor* source, int index, float value) override
    {
        if (! defers (source, index))
        {
            target.audioProcessorParameterChanged (source, index, value);
            return;
        }

        // Only a bit is kept, and the later report reads the parameter's current value, so several
        // changes to one index before reporting collapse into one report.
        deferred.fetch_or (std::uint64_t { 1 } << index);
        owner.anyDeferred.store (true);
    }

    void audioProcessorChanged (juce::AudioProcessor* source, const ChangeDetails& details) override
    {
        target.audioProcessorChanged (source, details);
    }

    // A held-back change is reported as a value alone: it was no gesture of the user's.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* source, int index) override
    {
        if (! defers (source, index))
            target.audioProcessorParameterChangeGestureBegin (source, index);
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* source, int index) override
    {
        if (! defers (source, index))
            target.audioProcessorParameterChangeGestureEnd (source, index);
    }

    ListenerRelays& owner;
    juce::AudioProcessorListener& target;
    std::atomic<std::uint64_t> deferred { 0 };
};

ListenerRelays::ListenerRelays (juce::AudioProcessor& processorToRelay) : processor (processorToRelay) {}

ListenerRelays::~ListenerRelays()
{
    const juce::SpinLock::ScopedLockType lock (relaysLock);

    for (auto& relay : relays)
        processor.juce::AudioProcessor::removeListener (relay.get());
}

void ListenerRelays::add (juce::AudioProcessorListener* listener)
{
    if (listener == nullptr)
        return;

    const juce::SpinLock::ScopedLockType lock (relaysLock);

    for (const auto& relay : relays)
        if (&relay->getTarget() == listener)
            return;

    relays.push_back (std::make_unique<Relay> (*this, *listener));
    processor.juce::AudioProcessor::addListener (relays.back().get());
}

void ListenerRelays::remove (juce::AudioProcessorListener* listener)
{
    // Declared before the lock, so the removed relay is destroyed only after the lock has been
    // released.
    std::unique_ptr<Relay> removed;

    const juce::SpinLock::ScopedLockType lock (relaysLock);

    for (auto it = relays.begin(); it != relays.end(); ++it)
    {
        if (&(*it)->getTarget() == listener)
        {
            processor.juce::AudioProcessor::removeListener (it->get());
            removed = std::move (*it);
            relays.erase (it);
            return;
        }
    }
}

void ListenerRelays::reportDeferred() noexcept
{
    if (! anyDeferred.load())
        return;

    // Busy only while a listener comes or goes: the reports then wait for the next block.
    const juce::SpinLock::ScopedTryLockType lock (relaysLock);

    if (! lock.isLocked())
        return;

    // Cleared before the relays report, so a change deferred during the loop sets the flag again
    // and is picked up next time.
    anyDeferred.store (false);

    for (auto& relay : relays)
        relay->reportDeferred();
}

ListenerRelays::ScopedDeferral::ScopedDeferral (const ListenerRelays& relays, bool shouldDefer)
    : previous (processorDeferringReports), active (shouldDefer)
{
    // The previous processor is kept so that nested deferrals restore the outer one when they end.
    if (active)
        processorDeferringReports = &relays.processor;
}

ListenerRelays::ScopedDeferral::~ScopedDeferral()
{
    if (active)
        processorDeferringReports = previous;
}
