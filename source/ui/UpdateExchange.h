#pragma once

#include <atomic>
#include <memory>

#include <juce_core/juce_core.h>

/** One request for the latest version: at most 3 redirects followed, each only on the request's
    own origin, and one deadline for the whole exchange, after which the transfer is cancelled.

    It runs on a thread of its own that nobody waits for but JUCE's shutdown. libcurl can hold a
    thread, cancelling included, until a name lookup in progress gives up, which with a resolver
    that never answers takes ten seconds or more. So whoever asked waits for the body only as long
    as it wants to and then abandons the exchange, which ends by itself and drops its body. */
class UpdateExchange
{
public:
    /** Starts an exchange on a thread of its own; nullptr when no thread could be started.
        deadlineMs is a time on juce::Time::getMillisecondCounter. */
    static std::shared_ptr<UpdateExchange> start (const juce::URL& requestUrl, const juce::String& origin, juce::uint32 deadlineMs);

    /** Waits up to timeoutMs for the exchange to end. True, with the body of a 200 reply (empty on
        any failure), when it ended in time and was not abandoned. */
    bool waitForBody (int timeoutMs, juce::String& body);

    /** Gives the exchange up: it cancels its transfer on its own threads, and a waitForBody in
        progress returns false at once. Never blocks, so any thread may call it. */
    void abandon();

    /** Waits up to timeoutMs for every exchange of the process to end, abandoned ones included.
        True when none is left. JUCE's shutdown waits for them too, until they end. */
    static bool waitForAllToEnd (int timeoutMs);

    /** True once the exchange's thread has nothing left to do. */
    bool hasEnded() const { return ended; }

    UpdateExchange (const juce::URL& requestUrl, const juce::String& origin, juce::uint32 deadlineMs);

private:
    void run();
    void cancelAtDeadlineOrWhenAbandoned();
    juce::String fetchBody();
    void finish (const juce::String& result);

    const juce::URL requestUrl;
    const juce::String origin;
    const juce::uint32 deadlineMs;

    juce::CriticalSection streamLock; // held while cancelling, so never taken by a waiting thread
    juce::WebInputStream* activeStream = nullptr;
    bool stopRequested = false;

    juce::CriticalSection resultLock;
    juce::String body;
    bool bodyIsIn = false;

    std::atomic<bool> abandoned { false };
    std::atomic<bool> transferOver { false };
    std::atomic<bool> ended { false };
    juce::WaitableEvent wakeWatchdog;
    juce::WaitableEvent settled { true };

    JUCE_DECLARE_NON_COPYABLE (UpdateExchange)
};
