#pragma once

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <juce_core/juce_core.h>

#include "ui/UpdateChecker.h"

/** A small HTTP/1.1 server on 127.0.0.1 and an ephemeral port. Each connection carries one
    request; the handler decides the reply from the request target, or one reply serves all. */
class LoopbackHttpServer
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body;
        juce::String location;
        // A silent connection is kept open in serve until the server stops, so the client waits
        // rather than seeing a close.
        bool silent = false; // accept the request and never answer it
        // Slept on the single server thread, so a delay also holds back every connection that
        // arrives after this one.
        int delayMs = 0;

        // For example, 100 gives chunks of 5 blanks every 50 ms.
        int trickleBytesPerSecond = 0; // more than 0: after the head, endless blanks at this rate

        static Reply answer (int status, const juce::String& body, int delayMs = 0)
        {
            Reply reply;
            reply.status = status;
            reply.body = body;
            reply.delayMs = delayMs;
            return reply;
        }

        static Reply redirect (const juce::String& location)
        {
            Reply reply;
            reply.status = 302;
            reply.location = location;
            return reply;
        }

        static Reply never()
        {
            Reply reply;
            reply.silent = true;
            return reply;
        }

        static Reply trickle (int bytesPerSecond)
        {
            Reply reply;
            reply.trickleBytesPerSecond = bytesPerSecond;
            return reply;
        }
    };

    using Handler = std::function<Reply (const juce::String& target)>;

    explicit LoopbackHttpServer (Handler handlerToUse)
        : handler (std::move (handlerToUse))
    {
        // Port 0 lets the system pick a free port, and getEndpoint reports the bound one. If
        // opening fails, listening stays false and serve just idles until stopping.
        listening = listener.createListener (0, "127.0.0.1");
        serverThread = std::thread ([this] { serve(); });
    }

    // The handler reads the shared reply under replyLock on every request, so a setReply call
    // between requests changes what later requests get.
    explicit LoopbackHttpServer (const Reply& fixedReply)
        : LoopbackHttpServer ([this] (const juce::String&)
                              {
                                  const std::lock_guard<std::mutex> lock (replyLock);
                                  return replyToEveryRequest;
                              })
    {
        setReply (fixedReply);
    }

    void setReply (const Reply& newReply)
    {
        const std::lock_guard<std::mutex> lock (replyLock);
        replyToEveryRequest = newReply;
    }

    // serve checks stopping between its 20 ms waits and in trickle, so the join returns soon
    // after. It can take longer while a delay sleep or a 2 s request read is under way.
    ~LoopbackHttpServer()
    {
        stopping = true;
        serverThread.join();
    }

    bool isListening() const { return listening; }

    UpdateEndpoint getEndpoint() const { return { "http", "127.0.0.1", listener.getBoundPort() }; }

    juce::StringArray getTargets() const
    {
        const std::lock_guard<std::mutex> lock (targetsLock);
        return targets;
    }

private:
    void serve()
    {
        std::vector<std::unique_ptr<juce::StreamingSocket>> unanswered;

        while (! stopping)
        {
            // The 20 ms timeout keeps the loop coming back to check stopping instead of blocking
            // in accept.
            if (! listening || listener.waitUntilReady (true, 20) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                continue;

            // Blocks this thread until the request head arrives, the client stops sending or 2 s
            // pass without data.
            const auto target = readRequestTarget (*connection);

            {
                const std::lock_guard<std::mutex> lock (targetsLock);
                targets.add (target);
            }

            const auto reply = handler (target);

            if (reply.silent)
            {
                // Moved out of the loop's scope so it is not closed; the sockets close when serve
                // returns and the vector is destroyed.
                unanswered.push_back (std::move (connection));
                continue;
            }

            juce::Thread::sleep (reply.delayMs);

            if (reply.trickleBytesPerSecond > 0)
                trickle (*connection, reply);
            else
                sendReply (*connection, reply);
        }
    }

    /** Sends the bytes all at once; false when the client is gone. */
    static bool sendAll (juce::StreamingSocket& connection, const std::string& message)
    {
        // A client that gave up must not end the test process with SIGPIPE.
        for (size_t sent = 0; sent < message.size();)
        {
            const auto numSent = ::send (connection.getRawSocketHandle(), message.data() + sent, message.size() - sent, MSG_NOSIGNAL);

            if (numSent <= 0)
                return false;

            sent += static_cast<size_t> (numSent);
        }

        return true;
    }

    /** A valid head and a body of blanks that never ends, sent until the client goes away. */
    void trickle (juce::StreamingSocket& connection, const Reply& reply) const
    {
        const auto head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
        // The rate is split into about 20 chunks a second, with at least one byte each. At 100 B/s
        // that is 5 bytes every 50 ms; at 10 B/s it is 1 byte every 100 ms.
        const auto chunkSize = juce::jmax (1, reply.trickleBytesPerSecond / 20);
        const auto chunk = std::string (static_cast<size_t> (chunkSize), ' ');
        const auto chunkIntervalMs = 1000 * chunkSize / reply.trickleBytesPerSecond;

        if (! sendAll (connection, head))
            return;

        // The loop wakes every 5 ms. next advances by a fixed interval rather than from the
        // current time, so after a stall it sends chunks back to back until it catches up.
        for (auto next = juce::Time::getMillisecondCounter(); ! stopping; juce::Thread::sleep (5))
        {
            if (juce::Time::getMillisecondCounter() < next)
                continue;

            if (! sendAll (connection, chunk))
                return;

            next += static_cast<juce::uint32> (chunkIntervalMs);
        }
    }

    // Reads only until the blank line ending the head, or until 16384 bytes, and never reads a
    // body. It returns the second space-separated token of the first line, which is empty when
    // that line has fewer tokens.
    static juce::String readRequestTarget (juce::StreamingSocket& connection)
    {
        juce::MemoryBlock request;
        char buffer[1024];

        while (! request.toString().contains ("\r\n\r\n") && request.getSize() < 16384)
        {
            if (connection.waitUntilReady (true, 2000) != 1)
                break;

            const auto numRead = connection.read (buffer, sizeof (buffer), false);

            if (numRead <= 0)
                break;

            request.append (buffer, static_cast<size_t> (numRead));
        }

        // "GET /target HTTP/1.1"
        return juce::StringArray::fromTokens (request.toString().upToFirstOccurrenceOf ("\r\n", false, false), " ", "")[1];
    }

    static void sendReply (juce::StreamingSocket& connection, const Reply& reply)
    {
        const auto body = reply.body.toStdString();
        juce::String head;
        // Any status other than 200 gets the reason phrase "Other". Content-Length counts the
        // body's UTF-8 bytes, because it is measured on the std::string.
        head << "HTTP/1.1 " << reply.status << " " << (reply.status == 200 ? "OK" : "Other") << "\r\n"
             << "Content-Type: application/json\r\n"
             << "Content-Length: " << static_cast<int> (body.size()) << "\r\n"
             << "Connection: close\r\n";

        if (reply.location.isNotEmpty())
            head << "Location: " << reply.location << "\r\n";

        // The result is ignored: a client that has already left simply never gets the reply.
        sendAll (connection, head.toStdString() + "\r\n" + body);
    }

    Handler handler;
    std::mutex replyLock;
    Reply replyToEveryRequest;
    juce::StreamingSocket listener;
    bool listening = false;
    // Atomic because the destructor's thread writes it while the server thread reads it.
    std::atomic<bool> stopping { false };
    mutable std::mutex targetsLock;
    juce::StringArray targets;
    std::thread serverThread;
};

/** A reply body that carries a version and, when given, a download page. */
inline juce::String versionReply (const juce::String& version, const juce::String& url = {})
{
    // For example, ("1.2.0", "u") gives {"version": "1.2.0", "url": "u"}, and with no url it gives
    // {"version": "1.2.0"}.
    auto reply = "{\"version\": \"" + version + "\"";

    if (url.isNotEmpty())
        reply << ", \"url\": \"" << url << "\"";

    return reply + "}";
}
