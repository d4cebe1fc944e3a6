#pragma once

#include "MessagePump.h"
#include "support/LoopbackHttpServer.h"

/** An update checker brought into a given status by a loopback server, never by the maker's host.
    Reaching a finished status writes the settings file, so build it only with a fresh one. */
struct CheckerInStatus
{
    /** For updateAvailable the server offers latestVersion on downloadPage. */
    explicit CheckerInStatus (UpdateStatus wanted,
                              const juce::String& latestVersion = "1.2.0",
                              const juce::String& downloadPage = {})
        : server (replyFor (wanted, latestVersion, downloadPage)),
          checker (server.getEndpoint())
    {
        if (wanted == UpdateStatus::idle)
            return;

        checker.startCheck();
        reached = pumpMessagesUntil ([&] { return checker.getStatus() == wanted; });
    }

    static LoopbackHttpServer::Reply replyFor (UpdateStatus wanted, const juce::String& latestVersion, const juce::String& downloadPage)
    {
        switch (wanted)
        {
            case UpdateStatus::upToDate:
                return LoopbackHttpServer::Reply::answer (200, versionReply (selvane::versionString));
            case UpdateStatus::updateAvailable:
                return LoopbackHttpServer::Reply::answer (200, versionReply (latestVersion, downloadPage));
            case UpdateStatus::failed:
                return LoopbackHttpServer::Reply::answer (404, {});
            case UpdateStatus::idle:
            case UpdateStatus::checking:
                break;
        }

        return LoopbackHttpServer::Reply::never();
    }

    LoopbackHttpServer server; // declared first: the checker cancels its request before the server stops
    UpdateChecker checker;
    bool reached = true;
};
