#include "UpdateExchange.h"

#include <functional>
#include <thread>
#include <vector>

#include <juce_events/juce_events.h>

namespace
{
constexpr int maxRedirects = 3;

// The reply is a few dozen bytes of JSON; anything far larger is not a reply of ours, and is not
// worth holding in memory.
constexpr size_t maxReplyBytes = 64 * 1024;

int msUntil (juce::uint32 deadlineMs)
{
    return static_cast<int> (deadlineMs - juce::Time::getMillisecondCounter());
}

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

/** True when the address starts with a scheme ("https:"), so it is not relative. */
bool hasScheme (const juce::String& address)
{
    const auto colon = address.indexOfChar (':');

    return colon > 0 && juce::CharacterFunctions::isLetter (address[0])
        && address.substring (0, colon).containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-.");
}

/** Where a redirect leads: its Location resolved against the address that answered, or nothing
    unless the result stays on origin (scheme, host and port). The authority must end right after
    the origin, so that "origin@elsewhere" or "origin.elsewhere" never pass. */
juce::String resolveRedirect (const juce::String& location, const juce::String& from, const juce::String& origin)
{
    const auto target = location.upToFirstOccurrenceOf ("#", false, false).trim();

    if (target.isEmpty())
        return {};

    juce::String resolved;

    if (hasScheme (target))
    {
        resolved = target;
    }
    else if (target.startsWith ("//"))
    {
        resolved = origin.upToFirstOccurrenceOf ("//", false, false) + target;
    }
    else if (target.startsWithChar ('/'))
    {
        resolved = origin + target;
    }
    else
    {
        const auto path = from.substring (origin.length()).upToFirstOccurrenceOf ("?", false, false);
        resolved = origin + (target.startsWithChar ('?') ? path : path.upToLastOccurrenceOf ("/", true, false)) + target;
    }

    const auto afterOrigin = resolved.substring (origin.length());

    if (! resolved.startsWithIgnoreCase (origin)
        || ! (afterOrigin.isEmpty() || afterOrigin.startsWithChar ('/') || afterOrigin.startsWithChar ('?')))
        return {};

    return resolved;
}

/** The whole body, or nothing when the transfer broke off or the body is too large. */
juce::String readReplyBody (juce::WebInputStream& stream)
{
    juce::MemoryOutputStream body;
    body.writeFromInputStream (stream, static_cast<juce::int64> (maxReplyBytes) + 1);

    if (stream.isError() || body.getDataSize() > maxReplyBytes)
        return {};

    return body.toString();
}
} // namespace

//==============================================================================
/** The threads of the exchanges in the process. Finished ones are joined when the next one
    starts; at JUCE's shutdown every one left is abandoned and joined, so that none of this
    module's code still runs once the program has ended or the host has unloaded the module. */
class UpdateExchangeThreads final : private juce::DeletedAtShutdown
{
public:
    ~UpdateExchangeThreads() override
    {
        clearSingletonInstance();

        auto left = takeThreads ([] (const Running&) { return true; });

        for (const auto& running : left)
            running.exchange->abandon();

        // Bounded by the end of a name lookup in progress: a thread inside libcurl is never killed.
        joinThreads (std::move (left));
    }

    bool start (const std::shared_ptr<UpdateExchange>& exchange, std::function<void()> work)
    {
        joinEndedThreads();

        const juce::ScopedLock lock (threadsLock);

        try
        {
            threads.reserve (threads.size() + 1);
            threads.push_back ({ std::thread (std::move (work)), exchange });
            return true;
        }
        catch (...)
        {
            return false;
        }
    }

    bool waitForAllToEnd (int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, timeoutMs));

        for (;;)
        {
            joinEndedThreads();

            {
                const juce::ScopedLock lock (threadsLock);

                if (threads.empty())
                    return true;
            }

            if (msUntil (deadline) <= 0)
                return false;

            juce::Thread::sleep (10);
        }
    }

    JUCE_DECLARE_SINGLETON_INLINE (UpdateExchangeThreads, false)

private:
    struct Running
    {
        std::thread thread;
        std::shared_ptr<UpdateExchange> exchange;
    };

    template <typename Predicate>
    std::vector<Running> takeThreads (Predicate shouldTake)
    {
        std::vector<Running> taken;
        const juce::ScopedLock lock (threadsLock);

        for (auto it = threads.begin(); it != threads.end();)
        {
            if (shouldTake (*it))
            {
                taken.push_back (std::move (*it));
                it = threads.erase (it);
            }
            else
            {
                ++it;
            }
        }

        return taken;
    }

    static void joinThreads (std::vector<Running> finished)
    {
        for (auto& running : finished)
            running.thread.join();
    }

    void joinEndedThreads()
    {
        joinThreads (takeThreads ([] (const Running& running) { return running.exchange->hasEnded(); }));
    }

    juce::CriticalSection threadsLock;
    std::vector<Running> threads;
};

//==============================================================================
UpdateExchange::UpdateExchange (const juce::URL& urlToAsk, const juce::String& originOfRequest, juce::uint32 deadline)
    : requestUrl (urlToAsk),
      origin (originOfRequest),
      deadlineMs (deadline)
{
}

std::shared_ptr<UpdateExchange> UpdateExchange::start (const juce::URL& requestUrl, const juce::String& origin, juce::uint32 deadlineMs)
{
    try
    {
        auto exchange = std::make_shared<UpdateExchange> (requestUrl, origin, deadlineMs);

        if (auto* threads = UpdateExchangeThreads::getInstance(); threads != nullptr && threads->start (exchange, [exchange] { exchange->run(); }))
            return exchange;
    }
    catch (...)
    {
    }

    return nullptr;
}

bool UpdateExchange::waitForAllToEnd (int timeoutMs)
{
    auto* threads = UpdateExchangeThreads::getInstanceWithoutCreating();
    return threads == nullptr || threads->waitForAllToEnd (timeoutMs);
}

bool UpdateExchange::waitForBody (int timeoutMs, juce::String& result)
{
    settled.wait (juce::jmax (0, timeoutMs));

    const juce::ScopedLock lock (resultLock);

    if (! bodyIsIn || abandoned)
        return false;

    result = body;
    return true;
}

void UpdateExchange::abandon()
{
    abandoned = true;
    wakeWatchdog.signal();
    settled.signal();
}

void UpdateExchange::run()
{
    juce::String result;

    // The watchdog cancels the transfer at the deadline or when the exchange is abandoned: a read
    // of the stream returns only when its buffer is full or the transfer ends, so a server that
    // trickles a few bytes a second could keep one read going for minutes.
    std::thread watchdog;

    try
    {
        watchdog = std::thread ([this] { cancelAtDeadlineOrWhenAbandoned(); });
    }
    catch (...)
    {
        finish ({});
        ended = true;
        return;
    }

    try
    {
        result = fetchBody();
    }
    catch (...)
    {
        result = {};
    }

    transferOver = true;
    wakeWatchdog.signal();
    watchdog.join();

    finish (result);
    ended = true;
}

void UpdateExchange::cancelAtDeadlineOrWhenAbandoned()
{
    wakeWatchdog.wait (juce::jmax (0, msUntil (deadlineMs)));

    // This may wait in libcurl for a name lookup to give up, holding streamLock, which only this
    // exchange's own two threads ever take.
    const juce::ScopedLock lock (streamLock);

    if (transferOver)
        return;

    stopRequested = true;

    if (activeStream != nullptr)
        activeStream->cancel();
}

juce::String UpdateExchange::fetchBody()
{
    auto address = requestUrl;

    for (int redirects = 0;; ++redirects)
    {
        const auto remainingMs = msUntil (deadlineMs);

        if (remainingMs <= 0)
            return {};

        // Redirects are followed here, not by the stream, so that each one can be checked.
        juce::WebInputStream stream (address, false);
        stream.withConnectionTimeout (remainingMs)
            .withNumRedirectsToFollow (0);

        {
            const juce::ScopedLock lock (streamLock);

            // The watchdog may have looked for a stream to cancel before this one was published.
            if (stopRequested)
                return {};

            activeStream = &stream;
        }

        const auto connected = stream.connect (nullptr);
        const auto statusCode = stream.getStatusCode();
        const auto replyBody = (connected && statusCode == 200) ? readReplyBody (stream) : juce::String();

        {
            const juce::ScopedLock lock (streamLock);
            activeStream = nullptr;
        }

        if (! connected || statusCode == 200)
            return replyBody;

        if (! isRedirect (statusCode) || redirects == maxRedirects)
            return {};

        const auto next = resolveRedirect (stream.getResponseHeaders()["Location"], address.toString (true), origin);

        if (next.isEmpty())
            return {};

        address = juce::URL::createWithoutParsing (next);
    }
}

void UpdateExchange::finish (const juce::String& result)
{
    {
        const juce::ScopedLock lock (resultLock);
        body = result;
        bodyIsIn = true;
    }

    settled.signal();
}
