#include "UpdateChecker.h"

#include <thread>

#include "SettingsFile.h"

namespace
{
constexpr int requestTimeoutMs = 6000;
constexpr int maxRedirects = 3;
constexpr int threadStopTimeoutMs = 4000;

// The reply is one flat object; this leaves room and keeps the JSON parser, which recurses once
// per level with no limit of its own, far from the end of any thread's stack.
constexpr int maxReplyNesting = 32;

// The reply is a few dozen bytes of JSON; anything far larger is not a reply of ours, and is not
// worth holding in memory.
constexpr size_t maxReplyBytes = 64 * 1024;

/** A download page is kept only when it is on the maker's host over HTTPS. It also may hold only
    characters that a URL allows, less '$': on Linux the page is handed to the desktop's opener
    through a shell, inside double quotes, where '$', '`', '"' and '\' would be expanded. */
bool isAcceptedDownloadPage (const juce::String& page)
{
    static const juce::String urlCharacters { "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                              "-._~:/?#[]@!&'()*+,;=%" };

    return page.startsWith ("https://" + juce::String (selvane::websiteHost) + "/")
        && page.containsOnly (urlCharacters);
}

/** The reply's "version" as text: a JSON string as it is, a number as its digits. Anything else
    (an object, an array, a bool) is no version. */
juce::String getVersionText (const juce::var& reply)
{
    const auto version = reply.getProperty ("version", {});

    if (version.isString() || version.isInt() || version.isInt64() || version.isDouble())
        return version.toString();

    return {};
}

/** True when no array or object in the text lies deeper than maxDepth. Brackets inside strings
    do not count. */
bool isNestedAtMost (const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (const auto c : text)
    {
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return true;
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
UpdateChecker::UpdateChecker (UpdateEndpoint endpointToAsk, size_t updateThreadStackSize)
    : juce::Thread ("Selvane update check", updateThreadStackSize),
      endpoint (std::move (endpointToAsk))
{
    const auto settings = readUpdateSettings (getDefaultDownloadPage());

    autoCheck = settings.autoCheck;
    lastCheckMs = settings.lastCheckMs;
    latestVersion = settings.latestVersion;

    // The stored page is opened as it is, so it must pass the same test as a fresh reply's.
    downloadUrl = isAcceptedDownloadPage (settings.downloadUrl) ? settings.downloadUrl
                                                                : getDefaultDownloadPage();

    // Nobody listens yet, so no change message: a newer version found earlier shows at once.
    if (isNewerVersion (latestVersion, selvane::versionString))
        status = UpdateStatus::updateAvailable;
}

UpdateChecker::~UpdateChecker()
{
    signalThreadShouldExit();

    {
        const juce::ScopedLock lock (streamLock);

        if (activeStream != nullptr)
            activeStream->cancel();
    }

    stopThread (threadStopTimeoutMs);
}

void UpdateChecker::startCheck()
{
    if (isThreadRunning())
        return;

    setStatus (UpdateStatus::checking);

    if (! startThread (juce::Thread::Priority::low))
        setStatus (UpdateStatus::failed);
}

UpdateStatus UpdateChecker::getStatus() const
{
    const juce::ScopedLock lock (stateLock);
    return status;
}

juce::String UpdateChecker::getLatestVersion() const
{
    const juce::ScopedLock lock (stateLock);
    return latestVersion;
}

juce::String UpdateChecker::getDownloadUrl() const
{
    const juce::ScopedLock lock (stateLock);
    return downloadUrl;
}

void UpdateChecker::setFormatName (const juce::String& newFormatName)
{
    const juce::ScopedLock lock (stateLock);
    formatName = newFormatName;
}

void UpdateChecker::setStatus (UpdateStatus newStatus)
{
    {
        const juce::ScopedLock lock (stateLock);
        status = newStatus;
    }

    sendChangeMessage();
}

juce::String UpdateChecker::getOrigin() const
{
    const auto port = endpoint.port > 0 ? ":" + juce::String (endpoint.port) : juce::String();
    return endpoint.scheme + "://" + endpoint.host + port;
}

juce::URL UpdateChecker::getRequestUrl (const juce::String& format) const
{
    return juce::URL (getOrigin() + "/api/selvane/latest")
        .withParameter ("v", selvane::versionString)
        .withParameter ("f", format);
}

juce::String UpdateChecker::fetchReplyBody (const juce::URL& requestUrl)
{
    // One deadline for the whole exchange. A read of the stream returns only when its buffer is
    // full or the transfer ends, so a server that trickles a few bytes a second can keep one read
    // going for minutes: when the time is up, the watchdog cancels the stream in progress, as the
    // destructor does.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (requestTimeoutMs);
    bool timeIsUp = false; // guarded by streamLock
    juce::WaitableEvent exchangeOver;

    std::thread watchdog ([this, &timeIsUp, &exchangeOver]
                          {
                              if (exchangeOver.wait (requestTimeoutMs))
                                  return;

                              const juce::ScopedLock lock (streamLock);
                              timeIsUp = true;

                              if (activeStream != nullptr)
                                  activeStream->cancel();
                          });

    const auto exchange = [&]() -> juce::String
    {
        const auto origin = getOrigin();
        auto address = requestUrl;

        for (int redirects = 0;; ++redirects)
        {
            const auto remainingMs = static_cast<int> (deadline - juce::Time::getMillisecondCounter());

            if (remainingMs <= 0)
                return {};

            // Redirects are followed here, not by the stream, so that each one can be checked.
            juce::WebInputStream stream (address, false);
            stream.withConnectionTimeout (remainingMs)
                .withNumRedirectsToFollow (0);

            {
                const juce::ScopedLock lock (streamLock);

                // The destructor or the watchdog may have looked for a stream to cancel before
                // this one was published.
                if (threadShouldExit() || timeIsUp)
                    return {};

                activeStream = &stream;
            }

            const auto connected = stream.connect (nullptr);
            const auto statusCode = stream.getStatusCode();
            const auto body = (connected && statusCode == 200) ? readReplyBody (stream) : juce::String();

            {
                const juce::ScopedLock lock (streamLock);
                activeStream = nullptr;
            }

            if (! connected || statusCode == 200)
                return body;

            if (! isRedirect (statusCode) || redirects == maxRedirects)
                return {};

            const auto next = resolveRedirect (stream.getResponseHeaders()["Location"], address.toString (true), origin);

            if (next.isEmpty())
                return {};

            address = juce::URL::createWithoutParsing (next);
        }
    };

    const auto body = exchange();
    exchangeOver.signal();
    watchdog.join();
    return body;
}

void UpdateChecker::run()
{
    const auto format = [this]
    {
        const juce::ScopedLock lock (stateLock);
        return formatName;
    }();

    const auto body = fetchReplyBody (getRequestUrl (format));

    if (threadShouldExit())
        return;

    // Parsed only when shallow: the parser would run off the end of the stack on a deep one.
    const auto reply = isNestedAtMost (body, maxReplyNesting) ? juce::JSON::parse (body) : juce::var();
    const auto version = getVersionText (reply);
    auto page = reply.getProperty ("url", {}).toString();

    if (version.isEmpty())
    {
        setStatus (UpdateStatus::failed);
        return;
    }

    if (! isAcceptedDownloadPage (page))
        page = getDefaultDownloadPage();

    lastCheckMs = juce::Time::currentTimeMillis();

    {
        const juce::ScopedLock lock (stateLock);
        latestVersion = version;
        downloadUrl = page;
    }

    writeSettingsFile ({ { SettingsKeys::updateLastCheck, juce::String (lastCheckMs.load()) },
                         { SettingsKeys::updateLatestVersion, version },
                         { SettingsKeys::updateUrl, page } });

    setStatus (isNewerVersion (version, selvane::versionString) ? UpdateStatus::updateAvailable
                                                                : UpdateStatus::upToDate);
}

//==============================================================================
std::shared_ptr<UpdateChecker> getSharedUpdateChecker()
{
    static juce::SpinLock holderLock;
    static std::weak_ptr<UpdateChecker> holder;

    const juce::SpinLock::ScopedLockType lock (holderLock);

    if (auto checker = holder.lock())
        return checker;

    auto checker = std::make_shared<UpdateChecker>();
    holder = checker;
    return checker;
}

juce::String getDefaultDownloadPage()
{
    return "https://" + juce::String (selvane::websiteHost) + "/selvane/#download";
}

std::array<int, 3> parseVersion (const juce::String& versionText)
{
    juce::StringArray pieces;
    pieces.addTokens (versionText.trim(), ".", "");

    std::array<int, 3> parts {};

    for (int i = 0; i < juce::jmin (3, pieces.size()); ++i)
        parts[static_cast<size_t> (i)] = pieces[i].getIntValue();

    return parts;
}

bool isNewerVersion (const juce::String& candidate, const juce::String& current)
{
    if (candidate.isEmpty())
        return false;

    const auto candidateParts = parseVersion (candidate);
    const auto currentParts = parseVersion (current);

    for (size_t i = 0; i < candidateParts.size(); ++i)
        if (candidateParts[i] != currentParts[i])
            return candidateParts[i] > currentParts[i];

    return false;
}
