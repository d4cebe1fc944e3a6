/*
 * Runs the update check. The constructor loads the cached result from the settings file, and
 * startCheck sets checking and starts the update thread. run starts an UpdateExchange under one
 * deadline, publishes it in currentExchange under exchangeLock so the destructor can abandon it,
 * and waits for the body no longer than that deadline. Then run stores the version and page under
 * stateLock and in the settings file, and reports through setStatus, which broadcasts a change
 * message. Free functions give the shared instance and compare versions.
 */
#include "UpdateChecker.h"

#include "SettingsFile.h"
#include "UpdateExchange.h"

namespace
{
// One deadline for the whole exchange, redirects included.
constexpr int requestTimeoutMs = 6000;

// The update thread itself never waits for the network, so it always ends promptly.
constexpr int threadStopTimeoutMs = 4000;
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
    // Flagged first, so a run that has not yet published its exchange sees the flag under
    // exchangeLock and abandons the exchange itself.
    signalThreadShouldExit();

    // Abandoned, not cancelled: cancelling calls into libcurl, which can wait for a name lookup.
    {
        const juce::ScopedLock lock (exchangeLock);

        if (currentExchange != nullptr)
            currentExchange->abandon();
    }

    // Waits up to threadStopTimeoutMs for run to return.
    stopThread (threadStopTimeoutMs);
}

void UpdateChecker::startCheck()
{
    // A second call during a check is ignored, so the checking status is not sent twice.
    if (isThreadRunning())
        return;

    // Set before the thread starts, so listeners see checking before run can report a result; a
    // thread that fails to start reports failed.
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

    // Sent after the lock is released; the message arrives later on the message thread, where the
    // getters take stateLock.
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

void UpdateChecker::run()
{
    // formatName is copied once under stateLock, because setFormatName may run on the message
    // thread meanwhile.
    const auto format = [this]
    {
        const juce::ScopedLock lock (stateLock);
        return formatName;
    }();

    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (requestTimeoutMs);
    const auto exchange = UpdateExchange::start (getRequestUrl (format), getOrigin(), deadline);

    if (exchange == nullptr)
    {
        setStatus (UpdateStatus::failed);
        return;
    }

    {
        const juce::ScopedLock lock (exchangeLock);

        // The destructor may have looked for an exchange to abandon before this one was published.
        if (threadShouldExit())
        {
            exchange->abandon();
            return;
        }

        currentExchange = exchange;
    }

    juce::String body;
    // deadline minus the counter is unsigned, so a passed deadline turns into a negative int here,
    // which waitForBody treats as 0.
    const auto bodyIsIn = exchange->waitForBody (static_cast<int> (deadline - juce::Time::getMillisecondCounter()), body);

    {
        const juce::ScopedLock lock (exchangeLock);
        // Cleared before the abandon below, so the destructor finds no exchange that run is
        // already giving up.
        currentExchange = nullptr;
    }

    // Past the deadline a hung exchange is left to end by itself; its body, if any, is dropped.
    exchange->abandon();

    // A checker being destroyed writes no settings and sends no status.
    if (threadShouldExit())
        return;

    const auto reply = bodyIsIn ? readUpdateReply (body) : UpdateReply {};

    // A missing body or an unreadable reply both end here, and lastCheckMs keeps the last
    // successful check.
    if (reply.version.isEmpty())
    {
        setStatus (UpdateStatus::failed);
        return;
    }

    lastCheckMs = juce::Time::currentTimeMillis();

    {
        const juce::ScopedLock lock (stateLock);
        latestVersion = reply.version;
        downloadUrl = reply.page;
    }

    // Only a check that returned a version reaches the settings file.
    writeSettingsFile ({ { SettingsKeys::updateLastCheck, juce::String (lastCheckMs.load()) },
                         { SettingsKeys::updateLatestVersion, reply.version },
                         { SettingsKeys::updateUrl, reply.page } });

    setStatus (isNewerVersion (reply.version, selvane::versionString) ? UpdateStatus::updateAvailable
                                                                      : UpdateStatus::upToDate);
}

//==============================================================================
std::shared_ptr<UpdateChecker> getSharedUpdateChecker()
{
    static juce::SpinLock holderLock;
    // A weak_ptr, so only the editors' shared_ptrs keep the checker alive.
    static std::weak_ptr<UpdateChecker> holder;

    // The lock keeps two callers at the same moment from making two checkers.
    const juce::SpinLock::ScopedLockType lock (holderLock);

    if (auto checker = holder.lock())
        return checker;

    auto checker = std::make_shared<UpdateChecker>();
    holder = checker;
    return checker;
}

std::array<int, 3> parseVersion (const juce::String& versionText)
{
    juce::StringArray pieces;
    // E.g. "1.10.2" gives the pieces "1", "10" and "2", so {1, 10, 2}; "2.1" gives {2, 1, 0}.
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

    // Numbers are compared from the left, e.g. 1.10.0 against 1.9.5: the first parts are equal,
    // then 10 > 9, so it is newer, where a text comparison would say older.
    for (size_t i = 0; i < candidateParts.size(); ++i)
        if (candidateParts[i] != currentParts[i])
            return candidateParts[i] > currentParts[i];

    // Equal versions are not newer.
    return false;
}
