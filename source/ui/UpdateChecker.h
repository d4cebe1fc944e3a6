#pragma once

#include <array>
#include <atomic>
#include <memory>

#include <juce_events/juce_events.h>

#include "ProductInfo.h"
#include "UpdateReply.h"

class UpdateExchange;

/** Where an update check stands; the about panel, the header menu and the update notice show it. */
enum class UpdateStatus : int
{
    idle = 0,            // no check has run in this instance and no newer version is cached
    checking = 1,        // a check is running
    upToDate = 2,        // the last check returned a version that is not newer than the running one
    updateAvailable = 3, // a newer version is known, from the last check or from the settings file
    failed = 4           // the last check returned no version
};

/** Where the update request goes. The shared checker always asks the maker's web host over
    HTTPS; tests point a checker of their own at a loopback server. */
struct UpdateEndpoint
{
    juce::String scheme { "https" };
    juce::String host { selvane::websiteHost };
    int port = 0; // 0: the scheme's usual port
};

/** Finds out on a thread of its own whether a newer version exists, remembers the answer in
    memory and in the settings file, and sends a change message (delivered on the message thread)
    on every status change. One instance per process, shared by every open editor through
    getSharedUpdateChecker. It only reads a version number and a page address: nothing it
    downloads is ever run. */
class UpdateChecker : public juce::ChangeBroadcaster,
                      private juce::Thread
{
public:
    /** Reads the cached result from the settings file; a cached newer version is available at once.
        The update thread gets the system's default stack unless a size is given. */
    explicit UpdateChecker (UpdateEndpoint endpointToAsk = {}, size_t updateThreadStackSize = 0);

    /** Abandons a request in progress and returns at once: the request ends by itself on a
        thread of its own, and nothing of it reaches this checker. */
    ~UpdateChecker() override;

    /** Starts a check on the update thread, unless one is running already. Message thread. */
    void startCheck();

    UpdateStatus getStatus() const;
    juce::String getLatestVersion() const;

    /** The page that offers the latest version: on the maker's web host, or the default page. */
    juce::String getDownloadUrl() const;

    /** The plug-in format of the process, sent with the request ("VST3", "Standalone"). */
    void setFormatName (const juce::String& newFormatName);

    /** Automatic daily check on; the header menu flips it and stores it itself. */
    std::atomic<bool> autoCheck { true };

    /** Wall-clock milliseconds since 1970 of the last check that returned a version, 0 for none. */
    std::atomic<juce::int64> lastCheckMs { 0 };

private:
    void run() override;
    void setStatus (UpdateStatus newStatus);
    juce::String getOrigin() const;
    juce::URL getRequestUrl (const juce::String& format) const;

    const UpdateEndpoint endpoint;

    juce::CriticalSection stateLock;
    juce::CriticalSection exchangeLock;

    UpdateStatus status = UpdateStatus::idle;
    juce::String latestVersion;
    juce::String downloadUrl;
    juce::String formatName;

    std::shared_ptr<UpdateExchange> currentExchange; // guarded by exchangeLock

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

/** The process's one update checker, made by the first caller and destroyed when the last
    holder lets go; a later call makes a fresh one that reads the settings file again. */
std::shared_ptr<UpdateChecker> getSharedUpdateChecker();

/** The first three dot-separated numbers of a version text, 0 where one is missing or does not
    start with a digit; further parts are ignored. */
std::array<int, 3> parseVersion (const juce::String& versionText);

/** True when candidate names a later version than current; an empty candidate never does. */
bool isNewerVersion (const juce::String& candidate, const juce::String& current);
