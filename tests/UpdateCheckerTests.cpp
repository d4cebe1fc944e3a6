#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "FreshSettingsFile.h"
#include "MessagePump.h"
#include "support/HangingLookup.h"
#include "support/LoopbackHttpServer.h"
#include "ui/UpdateChecker.h"
#include "ui/UpdateExchange.h"

/** Names the status in failure messages. */
static void PrintTo (UpdateStatus status, std::ostream* stream)
{
    static const char* const names[] { "idle", "checking", "upToDate", "updateAvailable", "failed" };
    *stream << names[static_cast<int> (status)];
}

namespace
{
const juce::String hostPrefix = "https://" + juce::String (selvane::websiteHost) + "/";

/** A listener as a panel is one: records what each change message shows, and where it arrived. */
class StatusRecorder final : public juce::ChangeListener
{
public:
    explicit StatusRecorder (UpdateChecker& checkerToWatch)
        : checker (checkerToWatch)
    {
        checker.addChangeListener (this);
    }

    ~StatusRecorder() override { checker.removeChangeListener (this); }

    void changeListenerCallback (juce::ChangeBroadcaster*) override
    {
        allOnMessageThread = allOnMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
        seen.push_back (checker.getStatus());
        lastChangeAt = juce::Time::getMillisecondCounter();
    }

    /** Runs the message loop until a change message shows a finished check, for at most timeoutMs. */
    bool waitForResult (int timeoutMs = 15000)
    {
        return pumpMessagesUntil ([this] { return ! seen.empty() && seen.back() != UpdateStatus::checking; }, timeoutMs);
    }

    UpdateChecker& checker;
    std::vector<UpdateStatus> seen;
    bool allOnMessageThread = true;
    juce::uint32 lastChangeAt = 0;
};

/** A checker that asks the server, watched by one panel-like listener, after one finished check. */
struct CheckedOnce
{
    explicit CheckedOnce (const LoopbackHttpServer& server, size_t threadStackSize = 0)
        : checker (server.getEndpoint(), threadStackSize),
          recorder (checker)
    {
        checker.startCheck();
        finished = recorder.waitForResult();
    }

    UpdateChecker checker;
    StatusRecorder recorder;
    bool finished = false;
};

using UpdateCheckerTest = FreshSettingsFileTest;
} // namespace

//==============================================================================
TEST (UpdateVersionTest, ParseVersionReadsTheFirstThreeNumbers)
{
    struct Case
    {
        const char* text;
        std::array<int, 3> parts;
    };

    const Case cases[] {
        { "1.1.3", { 1, 1, 3 } },
        { "1.2", { 1, 2, 0 } },
        { " 2.10.7.9 ", { 2, 10, 7 } },
        { "1..2", { 1, 0, 2 } },
        { "V1.2.0", { 0, 2, 0 } },
        { "3.-4.x5", { 3, -4, 0 } },
        { "1.2rc1.4", { 1, 2, 4 } },
        { "", { 0, 0, 0 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (parseVersion (c.text), c.parts) << "\"" << c.text << "\"";
}

TEST (UpdateVersionTest, IsNewerVersionComparesPartByPart)
{
    struct Case
    {
        const char* candidate;
        const char* current;
        bool newer;
    };

    const Case cases[] {
        { "1.2", "1.1.3", true },
        { "1.1.3", "1.1.3", false },
        { "1.1.3.9", "1.1.3", false },
        { "2", "1.1.3", true },
        { "V1.2.0", "1.1.3", false },
        { " 1.1.4 ", "1.1.3", true },
        { "", "1.1.3", false },
        { "1.1.2", "1.1.3", false },
        { "1.10", "1.9.9", true },
        { "0.9.9", "1.0", false },
        { "1", "", true },
        { "0", "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isNewerVersion (c.candidate, c.current), c.newer) << "\"" << c.candidate << "\" against \"" << c.current << "\"";
}

TEST (UpdateVersionTest, TheDefaultDownloadPageIsOnTheMakersHostOverHttps)
{
    EXPECT_EQ (getDefaultDownloadPage(), hostPrefix + "selvane/#download");
}

TEST (UpdateReplyTest, TextThatIsNotWellFormedUtf8IsRefusedBeforeTheParser)
{
    // The received bytes become text as the checker's do. JUCE keeps a malformed sequence as it
    // came; its parser then skips "\xca." whole as a blank and meets the digits as a number,
    // while a byte-by-byte reading sees them after a decimal point.
    const auto received = [] (const char* bytes)
    {
        juce::MemoryOutputStream stream;
        stream.write (bytes, std::strlen (bytes));
        return readUpdateReply (stream.toString());
    };

    EXPECT_TRUE (received ("{\"version\": \"1.2.0\", \"x\": [\xca.24777777777777777777777]}").version.isEmpty());
    EXPECT_TRUE (received ("{\"version\": \"1.2.0\", \"note\": \"\xca.\"}").version.isEmpty());
    EXPECT_EQ (received ("{\"version\": \"1.2.0\", \"note\": \"\xc3\x8a.\"}").version, "1.2.0");
}

TEST (UpdateReplyTest, AMinusAtTheEndIsRefused)
{
    // The parser takes the character after a minus as a digit, the end of the text too, and then
    // reads on past it.
    EXPECT_FALSE (isSafeToParseAsJson ("{\"x\": - ", 32));
    EXPECT_TRUE (isSafeToParseAsJson ("{\"x\": - 1}", 32));
}

//==============================================================================
TEST_F (UpdateCheckerTest, ANewerVersionOnTheMakersHostBecomesAvailableAndIsStored)
{
    const auto page = hostPrefix + "selvane/download/1.2.0";
    LoopbackHttpServer server (LoopbackHttpServer::Reply::answer (200, versionReply ("1.2.0", page)));
    ASSERT_TRUE (server.isListening());

    UpdateChecker checker (server.getEndpoint());
    StatusRecorder recorder (checker);
    EXPECT_EQ (checker.getStatus(), UpdateStatus::idle);

    checker.setFormatName ("VST3");
    const auto before = juce::Time::currentTimeMillis();
    checker.startCheck();

    // startCheck returns at once: the request runs on the update thread.
    EXPECT_EQ (checker.getStatus(), UpdateStatus::checking);
    ASSERT_TRUE (recorder.waitForResult());
    const auto after = juce::Time::currentTimeMillis();

    EXPECT_EQ (checker.getStatus(), UpdateStatus::updateAvailable);
    EXPECT_EQ (recorder.seen.back(), UpdateStatus::updateAvailable);
    EXPECT_TRUE (recorder.allOnMessageThread);
    EXPECT_EQ (checker.getLatestVersion(), "1.2.0");
    EXPECT_EQ (checker.getDownloadUrl(), page);
    EXPECT_GE (checker.lastCheckMs.load(), before);
    EXPECT_LE (checker.lastCheckMs.load(), after);
    EXPECT_EQ (server.getTargets(), juce::StringArray ("/api/selvane/latest?v=1.1.3&f=VST3"));

    const auto stored = readUpdateSettings ({});
    EXPECT_EQ (stored.lastCheckMs, checker.lastCheckMs.load());
    EXPECT_EQ (stored.latestVersion, "1.2.0");
    EXPECT_EQ (stored.downloadUrl, page);
}

TEST_F (UpdateCheckerTest, TheReplyDecidesTheStatusAndOnlyAVersionIsStored)
{
    struct Case
    {
        const char* name;
        int status;
        juce::String body;
        UpdateStatus expected;
        juce::String version; // empty: the check fails and nothing is stored
        juce::String page;
    };

    const auto defaultPage = getDefaultDownloadPage();
    const auto oversized = "{\"version\": \"1.2.0\", \"padding\": \"" + juce::String::repeatedString ("x", 70000) + "\"}";

    const Case cases[] {
        { "the running version without url", 200, versionReply ("1.1.3"), UpdateStatus::upToDate, "1.1.3", defaultPage },
        { "an older version", 200, versionReply ("1.0.9", hostPrefix + "old"), UpdateStatus::upToDate, "1.0.9", hostPrefix + "old" },
        { "a url on another host", 200, versionReply ("1.2.0", "https://downloads.example.com/selvane"), UpdateStatus::updateAvailable, "1.2.0", defaultPage },
        { "the host name as part of another", 200, versionReply ("1.2.0", "https://" + juce::String (selvane::websiteHost) + ".example.net/"), UpdateStatus::updateAvailable, "1.2.0", defaultPage },
        { "plain http on the host", 200, versionReply ("1.2.0", "http://" + juce::String (selvane::websiteHost) + "/selvane/"), UpdateStatus::updateAvailable, "1.2.0", defaultPage },
        { "shell syntax in the url", 200, versionReply ("1.2.0", hostPrefix + "$(touch pwned)"), UpdateStatus::updateAvailable, "1.2.0", defaultPage },
        { "a quote in the url", 200, versionReply ("1.2.0", hostPrefix + "a\\\" b"), UpdateStatus::updateAvailable, "1.2.0", defaultPage },
        { "the version as a JSON number", 200, "{\"version\": 2}", UpdateStatus::updateAvailable, "2", defaultPage },
        { "numbers with as many digits as the parser holds", 200, "{\"version\": \"1.2.0\", \"x\": [123456789012345678, 1.5e-000123456789]}", UpdateStatus::updateAvailable, "1.2.0", defaultPage },
        { "a long number inside a string", 200, "{\"version\": \"1.2.0\", \"x\": \"1234567890123456789012.5e1234567890\"}", UpdateStatus::updateAvailable, "1.2.0", defaultPage },
        { "a number with more digits than the parser's integer holds", 200, "{\"version\": 12345678901234567890}", UpdateStatus::failed, {}, {} },
        { "an exponent with more digits than the parser's integer holds", 200, "{\"version\": \"1.2.0\", \"x\": 1e+1234567890}", UpdateStatus::failed, {}, {} },
        { "signed numbers and exponents", 200, "{\"version\": \"1.2.0\", \"x\": [-1.5e-123456789, - 123456789012345678, -0.1234567890123456789012]}", UpdateStatus::updateAvailable, "1.2.0", defaultPage },
        // The parser takes whatever follows a minus as the number's first digit.
        { "digits after a minus and a point", 200, "{\"version\": \"1.2.0\", \"x\": -.1234567890123456789012}", UpdateStatus::failed, {}, {} },
        { "digits after a minus and a letter", 200, "{\"version\": \"1.2.0\", \"x\": -" + juce::String (juce::CharPointer_UTF8 ("\xc3\x80")) + "44044468044044462}", UpdateStatus::failed, {}, {} },
        { "status 404 with a version", 404, versionReply ("9.9.9"), UpdateStatus::failed, {}, {} },
        { "a body that is not JSON", 200, "<html>Selvane 9.9.9</html>", UpdateStatus::failed, {}, {} },
        { "no version", 200, "{\"url\": \"" + hostPrefix + "x\"}", UpdateStatus::failed, {}, {} },
        { "an empty version", 200, versionReply (""), UpdateStatus::failed, {}, {} },
        { "the version as an object", 200, "{\"version\": {\"major\": 2}}", UpdateStatus::failed, {}, {} },
        { "a JSON array", 200, "[\"1.2.0\"]", UpdateStatus::failed, {}, {} },
        { "a body far larger than any reply", 200, oversized, UpdateStatus::failed, {}, {} },
    };

    LoopbackHttpServer server (LoopbackHttpServer::Reply {});
    ASSERT_TRUE (server.isListening());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        removeSettingsFolder();

        server.setReply (LoopbackHttpServer::Reply::answer (c.status, c.body));
        const CheckedOnce check (server);
        ASSERT_TRUE (check.finished);
        const auto& checker = check.checker;

        EXPECT_EQ (checker.getStatus(), c.expected);
        // No format name was given: the request still carries "f", empty (JUCE leaves out the "=").
        EXPECT_EQ (server.getTargets().strings.getLast(), "/api/selvane/latest?v=1.1.3&f");

        if (c.version.isEmpty())
        {
            EXPECT_TRUE (checker.getLatestVersion().isEmpty());
            EXPECT_EQ (checker.getDownloadUrl(), defaultPage);
            EXPECT_EQ (checker.lastCheckMs.load(), 0);
            EXPECT_FALSE (settingsFile.exists());
        }
        else
        {
            EXPECT_EQ (checker.getLatestVersion(), c.version);
            EXPECT_EQ (checker.getDownloadUrl(), c.page);
            EXPECT_GT (checker.lastCheckMs.load(), 0);

            const auto stored = readUpdateSettings ({});
            EXPECT_EQ (stored.lastCheckMs, checker.lastCheckMs.load());
            EXPECT_EQ (stored.latestVersion, c.version);
            EXPECT_EQ (stored.downloadUrl, c.page);
        }
    }
}

TEST_F (UpdateCheckerTest, FollowsThreeRedirectsButNotAFourth)
{
    for (const int hops : { 3, 4 })
    {
        SCOPED_TRACE (juce::String (hops) + " redirects");

        // /api/... -> /hop1 -> /hop2 ... -> /hop<hops> answers with the version.
        LoopbackHttpServer server ([hops] (const juce::String& target)
                                   {
                                       const auto hop = target.startsWith ("/hop") ? target.getTrailingIntValue() : 0;

                                       if (hop < hops)
                                           return LoopbackHttpServer::Reply::redirect ("/hop" + juce::String (hop + 1));

                                       return LoopbackHttpServer::Reply::answer (200, versionReply ("1.2.0"));
                                   });
        ASSERT_TRUE (server.isListening());

        const CheckedOnce check (server);
        ASSERT_TRUE (check.finished);
        EXPECT_EQ (check.checker.getStatus(), hops <= 3 ? UpdateStatus::updateAvailable : UpdateStatus::failed);
        EXPECT_EQ (server.getTargets().size(), 4); // the request and the redirects that were followed
    }
}

TEST_F (UpdateCheckerTest, ADeeplyNestedReplyFailsWithoutReachingTheParser)
{
    // The parser recurses once per level. Unchecked, 64 KiB of "[" overrun Linux's default 8 MB
    // thread stack, and far fewer the 1 MB that other systems give a thread.
    const auto brackets = [] (const char* text, int count) { return juce::String::repeatedString (text, count); };

    // A valid reply whose array makes it depth levels deep in all.
    const auto nested = [&] (int depth) { return "{\"version\": \"1.2.0\", \"x\": " + brackets ("[", depth - 1) + brackets ("]", depth - 1) + "}"; };

    struct Case
    {
        const char* name;
        juce::String body;
        UpdateStatus expected;
    };

    const Case cases[] {
        { "64 KiB of [", brackets ("[", 65536), UpdateStatus::failed },
        { "{\"a\": repeated", brackets ("{\"a\":", 65536 / 5), UpdateStatus::failed },
        { "nested as deep as allowed", nested (32), UpdateStatus::updateAvailable },
        { "one level deeper", nested (33), UpdateStatus::failed },
        { "brackets and an escaped quote inside strings", "{\"version\": \"1.2.0\", \"note\": \"" + brackets ("[{", 5000) + "\\\"" + brackets ("[", 40) + "\"}", UpdateStatus::updateAvailable },
        { "an escaped backslash that ends a string", "{\"note\": \"\\\\\", \"version\": \"1.2.0\", \"x\": " + brackets ("[", 32) + brackets ("]", 32) + "}", UpdateStatus::failed },
        // JUCE's parser also reads strings in single quotes, where a double quote is a plain character.
        { "a double quote inside single quotes", "['\"', " + brackets ("[", 65000), UpdateStatus::failed },
        { "an escaped single quote, then a double quote", "['\\'\"', " + brackets ("[", 65000), UpdateStatus::failed },
        { "closing brackets inside single quotes", "{\"version\": \"1.2.0\", \"url\": \"" + hostPrefix + "x\", \"x\": ['" + brackets ("]", 40) + "', " + brackets ("[", 40) + brackets ("]", 40) + "]}", UpdateStatus::failed },
        { "a quote taken as a digit after a minus", "{\"version\": \"1.2.0\", \"x\": [-\", " + brackets ("[", 40) + brackets ("]", 40) + "]}", UpdateStatus::failed },
        { "a closing bracket with nothing open", "{\"version\": \"1.2.0\"}]" + brackets ("[", 20), UpdateStatus::failed },
        { "brackets and escaped quotes inside strings of both kinds",
          "{\"version\": \"1.2.0\", \"a\": '" + brackets ("[{\\'\"", 3000) + "', \"b\": \"" + brackets ("]}\\\"'", 3000)
              + "\", \"c\": ['\\u0027[', \"\\u0022{\", \"\\ud83c\\udfb5]\"]}",
          UpdateStatus::updateAvailable },
    };

    LoopbackHttpServer server (LoopbackHttpServer::Reply {});
    ASSERT_TRUE (server.isListening());

    for (const size_t stackSize : { size_t (0), size_t (1024 * 1024) })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (stackSize == 0 ? ", default stack" : ", 1 MB stack"));
            removeSettingsFolder();

            server.setReply (LoopbackHttpServer::Reply::answer (200, c.body));
            const CheckedOnce check (server, stackSize);
            ASSERT_TRUE (check.finished);

            EXPECT_EQ (check.checker.getStatus(), c.expected);
            EXPECT_EQ (check.checker.getLatestVersion(), c.expected == UpdateStatus::failed ? "" : "1.2.0");
            EXPECT_EQ (settingsFile.exists(), c.expected != UpdateStatus::failed);
        }
    }
}

TEST_F (UpdateCheckerTest, RedirectsAreFollowedOnlyOnTheRequestsOwnSchemeHostAndPort)
{
    struct Case
    {
        const char* name;
        const char* location; // {P}: the asked server's port, {Q}: the other server's
        const char* followedTo; // the second request's target; null: the redirect is refused
    };

    const Case cases[] {
        { "an absolute address on the same endpoint", "http://127.0.0.1:{P}/final", "/final" },
        { "the same endpoint without a scheme", "//127.0.0.1:{P}/final", "/final" },
        { "a path relative to the request", "final?x=1", "/api/selvane/final?x=1" },
        { "https on the same host and port", "https://127.0.0.1:{P}/final", nullptr },
        { "another name of the same host", "http://localhost:{P}/final", nullptr },
        { "another port", "http://127.0.0.1:{Q}/final", nullptr },
        { "the endpoint as a user name before another", "http://127.0.0.1:{P}@127.0.0.1:{Q}/final", nullptr },
        { "the endpoint as part of a longer port", "http://127.0.0.1:{P}0/final", nullptr },
        { "no Location", "", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        removeSettingsFolder();

        // Either server would give a good reply, so only the refusal to go there can fail the check.
        LoopbackHttpServer other (LoopbackHttpServer::Reply::answer (200, versionReply ("1.2.0")));
        juce::String location;
        LoopbackHttpServer server ([&location] (const juce::String& target)
                                   {
                                       return target.contains ("final") ? LoopbackHttpServer::Reply::answer (200, versionReply ("1.2.0"))
                                                                        : LoopbackHttpServer::Reply::redirect (location);
                                   });
        ASSERT_TRUE (server.isListening() && other.isListening());
        location = juce::String (c.location).replace ("{P}", juce::String (server.getEndpoint().port)).replace ("{Q}", juce::String (other.getEndpoint().port));

        const CheckedOnce check (server);
        ASSERT_TRUE (check.finished);

        const auto followed = c.followedTo != nullptr;
        EXPECT_EQ (check.checker.getStatus(), followed ? UpdateStatus::updateAvailable : UpdateStatus::failed);
        EXPECT_EQ (server.getTargets().size(), followed ? 2 : 1);
        EXPECT_EQ (server.getTargets()[1], followed ? c.followedTo : "");
        EXPECT_TRUE (other.getTargets().isEmpty());
        EXPECT_EQ (settingsFile.exists(), followed);
    }
}

TEST_F (UpdateCheckerTest, ASlowServerFailsTheCheckAtTheDeadlineOfTheWholeExchange)
{
    // Servers that keep a check going past the deadline: a body of blanks that never ends, fast or
    // slow, and redirects each answered well within the timeout of one transfer.
    const auto slowRedirects = [] (const juce::String& target)
    {
        auto reply = target.startsWith ("/hop2") ? LoopbackHttpServer::Reply::answer (200, versionReply ("1.2.0"))
                                                 : LoopbackHttpServer::Reply::redirect (target.startsWith ("/hop1") ? "/hop2" : "/hop1");
        reply.delayMs = 2200;
        return reply;
    };

    struct Case
    {
        const char* name;
        LoopbackHttpServer::Handler handler;
    };

    const Case cases[] {
        { "blanks at 200 bytes a second after the head", [] (const juce::String&) { return LoopbackHttpServer::Reply::trickle (200); } },
        { "a blank a second after the head", [] (const juce::String&) { return LoopbackHttpServer::Reply::trickle (1); } },
        { "two redirects and a reply, 2.2 s each", slowRedirects },
    };

    // The cases wait out the deadline side by side.
    struct Run
    {
        std::unique_ptr<LoopbackHttpServer> server;
        std::unique_ptr<UpdateChecker> checker;
        std::unique_ptr<StatusRecorder> recorder;
    };

    std::vector<Run> runs;

    for (const auto& c : cases)
    {
        auto server = std::make_unique<LoopbackHttpServer> (c.handler);
        ASSERT_TRUE (server->isListening());
        auto checker = std::make_unique<UpdateChecker> (server->getEndpoint());
        auto recorder = std::make_unique<StatusRecorder> (*checker);
        runs.push_back ({ std::move (server), std::move (checker), std::move (recorder) });
    }

    const auto started = juce::Time::getMillisecondCounter();

    for (auto& run : runs)
        run.checker->startCheck();

    pumpMessagesUntil ([&]
                       { return std::all_of (runs.begin(), runs.end(), [] (const Run& run)
                                             { return ! run.recorder->seen.empty() && run.recorder->seen.back() != UpdateStatus::checking; }); },
                       30000);

    for (size_t i = 0; i < runs.size(); ++i)
    {
        SCOPED_TRACE (cases[i].name);
        const auto& run = runs[i];

        ASSERT_FALSE (run.recorder->seen.empty());
        EXPECT_EQ (run.recorder->seen.back(), UpdateStatus::failed);

        // The deadline is 6000 ms; a cancelled transfer may take up to a second to notice.
        const auto tookMs = run.recorder->lastChangeAt - started;
        EXPECT_GE (tookMs, 5500u);
        EXPECT_LE (tookMs, 8000u);
    }

    EXPECT_FALSE (settingsFile.exists());
}

TEST_F (UpdateCheckerTest, AServerThatNeverAnswersFailsTheCheckAfterTheTimeout)
{
    LoopbackHttpServer server (LoopbackHttpServer::Reply::never());
    ASSERT_TRUE (server.isListening());

    UpdateChecker checker (server.getEndpoint());
    StatusRecorder recorder (checker);
    const auto started = juce::Time::getMillisecondCounter();
    checker.startCheck();
    ASSERT_TRUE (recorder.waitForResult (30000));

    EXPECT_EQ (checker.getStatus(), UpdateStatus::failed);
    EXPECT_EQ (server.getTargets().size(), 1);
    // The request waited for its timeout (6000 ms) rather than giving up early.
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 5000u);
    EXPECT_EQ (checker.lastCheckMs.load(), 0);
    EXPECT_FALSE (settingsFile.exists());
}

TEST_F (UpdateCheckerTest, DestroyingTheCheckerCancelsTheRequestInProgress)
{
    LoopbackHttpServer server (LoopbackHttpServer::Reply::never());
    ASSERT_TRUE (server.isListening());

    auto checker = std::make_unique<UpdateChecker> (server.getEndpoint());
    checker->startCheck();
    pumpMessagesUntil ([&] { return server.getTargets().size() == 1; });
    ASSERT_EQ (server.getTargets().size(), 1);

    // The bound is the destructor's own limit of 4000 ms, with a wide margin below it: the
    // request must be cancelled, not waited out (it would take 6000 ms).
    const auto started = juce::Time::getMillisecondCounter();
    checker.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 3000u);

    EXPECT_FALSE (settingsFile.exists());
}

/** A checker asking a host whose name lookup hangs, with the lookup already waiting. */
struct CheckingAHungLookup
{
    CheckingAHungLookup()
    {
        checker->startCheck();
        lookupStarted = pumpMessagesUntil ([] { return HangingLookup::waiting() == 1; }, 5000);
    }

    HangingLookup::ScopedHold hold;
    const juce::uint32 started = juce::Time::getMillisecondCounter();
    std::unique_ptr<UpdateChecker> checker = std::make_unique<UpdateChecker> (UpdateEndpoint { "http", HangingLookup::hostName, 80 });
    bool lookupStarted = false;
};

TEST_F (UpdateCheckerTest, DestroyingTheCheckerDoesNotWaitForAHungNameLookup)
{
    CheckingAHungLookup check;
    ASSERT_TRUE (check.lookupStarted);

    // libcurl cancels a transfer only once the lookup in progress gives up; the closing editor
    // must not wait for that.
    const auto destroyStarted = juce::Time::getMillisecondCounter();
    check.checker.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - destroyStarted, 1000u);
    EXPECT_EQ (HangingLookup::waiting(), 1);

    // The abandoned exchange ends by itself once the lookup returns, and leaves nothing behind.
    EXPECT_FALSE (UpdateExchange::waitForAllToEnd (0));
    HangingLookup::release();
    EXPECT_TRUE (UpdateExchange::waitForAllToEnd (10000));
    EXPECT_FALSE (settingsFile.exists());
}

TEST_F (UpdateCheckerTest, AHungNameLookupFailsTheCheckAtTheDeadline)
{
    CheckingAHungLookup check;
    ASSERT_TRUE (check.lookupStarted);
    StatusRecorder recorder (*check.checker);

    ASSERT_TRUE (recorder.waitForResult (15000));
    EXPECT_EQ (check.checker->getStatus(), UpdateStatus::failed);

    // Reported at the 6000 ms deadline, while the lookup still hangs.
    const auto tookMs = recorder.lastChangeAt - check.started;
    EXPECT_GE (tookMs, 5500u);
    EXPECT_LE (tookMs, 7000u);
    EXPECT_EQ (HangingLookup::waiting(), 1);

    HangingLookup::release();
    EXPECT_TRUE (UpdateExchange::waitForAllToEnd (10000));
    EXPECT_EQ (check.checker->getStatus(), UpdateStatus::failed);
    EXPECT_EQ (check.checker->lastCheckMs.load(), 0);
    EXPECT_FALSE (settingsFile.exists());
}

TEST_F (UpdateCheckerTest, CachedValuesSetTheStartingState)
{
    struct Case
    {
        const char* autoCheckText;
        const char* lastCheckText;
        juce::String version;
        juce::String page;
        bool autoCheck;
        juce::int64 lastCheckMs;
        UpdateStatus status;
        juce::String expectedPage;
    };

    const auto onHost = hostPrefix + "selvane/1.2.0";
    const auto defaultPage = getDefaultDownloadPage();

    const Case cases[] {
        { "1", "1712345678901", "1.2.0", onHost, true, 1712345678901, UpdateStatus::updateAvailable, onHost },
        { "0", "not a number", "1.1.3", onHost, false, 0, UpdateStatus::idle, onHost },
        { "1", "5", "1.0", "https://elsewhere.example/x", true, 5, UpdateStatus::idle, defaultPage },
        { "1", "5", "2.0.0", onHost + "\"; reboot", true, 5, UpdateStatus::updateAvailable, defaultPage },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version + " " + c.page);
        writeSettingsFile ({ { SettingsKeys::updateAutoCheck, c.autoCheckText },
                             { SettingsKeys::updateLastCheck, c.lastCheckText },
                             { SettingsKeys::updateLatestVersion, c.version },
                             { SettingsKeys::updateUrl, c.page } });

        // No server at all: a cached version needs no request.
        const UpdateChecker checker (UpdateEndpoint { "http", "127.0.0.1", 9 });

        EXPECT_EQ (checker.autoCheck.load(), c.autoCheck);
        EXPECT_EQ (checker.lastCheckMs.load(), c.lastCheckMs);
        EXPECT_EQ (checker.getStatus(), c.status);
        EXPECT_EQ (checker.getLatestVersion(), c.version);
        EXPECT_EQ (checker.getDownloadUrl(), c.expectedPage);
    }
}

TEST_F (UpdateCheckerTest, AFailedCheckKeepsTheCachedResultAndASuccessfulOneReplacesIt)
{
    const auto page = hostPrefix + "selvane/1.2.0";
    writeSettingsFile ({ { SettingsKeys::updateLastCheck, "5" },
                         { SettingsKeys::updateLatestVersion, "1.2.0" },
                         { SettingsKeys::updateUrl, page } });

    LoopbackHttpServer server (LoopbackHttpServer::Reply::answer (404, versionReply ("9.9.9")));
    ASSERT_TRUE (server.isListening());

    {
        const CheckedOnce check (server);
        ASSERT_TRUE (check.finished);
        EXPECT_EQ (check.checker.getStatus(), UpdateStatus::failed);
        EXPECT_EQ (check.checker.getLatestVersion(), "1.2.0");
        EXPECT_EQ (check.checker.getDownloadUrl(), page);
        EXPECT_EQ (check.checker.lastCheckMs.load(), 5);
        EXPECT_EQ (readUpdateSettings ({}).lastCheckMs, 5);
    }

    server.setReply (LoopbackHttpServer::Reply::answer (200, versionReply ("1.1.3")));

    UpdateChecker checker (server.getEndpoint());
    StatusRecorder recorder (checker);
    EXPECT_EQ (checker.getStatus(), UpdateStatus::updateAvailable);
    checker.startCheck();
    ASSERT_TRUE (recorder.waitForResult());

    EXPECT_EQ (checker.getStatus(), UpdateStatus::upToDate);
    EXPECT_EQ (checker.getLatestVersion(), "1.1.3");
    EXPECT_EQ (checker.getDownloadUrl(), getDefaultDownloadPage());

    const auto stored = readUpdateSettings ({});
    EXPECT_EQ (stored.latestVersion, "1.1.3");
    EXPECT_EQ (stored.downloadUrl, getDefaultDownloadPage());
    EXPECT_GT (stored.lastCheckMs, 5);
}

TEST_F (UpdateCheckerTest, AnUnwritableSettingsFileStillKeepsTheResultInMemory)
{
    ASSERT_TRUE (settingsFile.getParentDirectory().replaceWithText ("in the way"));

    LoopbackHttpServer server (LoopbackHttpServer::Reply::answer (200, versionReply ("1.2.0")));
    ASSERT_TRUE (server.isListening());

    const CheckedOnce check (server);
    ASSERT_TRUE (check.finished);
    EXPECT_EQ (check.checker.getStatus(), UpdateStatus::updateAvailable);
    EXPECT_EQ (check.checker.getLatestVersion(), "1.2.0");
    EXPECT_GT (check.checker.lastCheckMs.load(), 0);
    EXPECT_TRUE (settingsFile.getParentDirectory().existsAsFile());
}

TEST_F (UpdateCheckerTest, TwoPanelsShareOneRequestAndBothHearOfIt)
{
    // The reply is held back, so the second start surely comes while the first check runs.
    LoopbackHttpServer server (LoopbackHttpServer::Reply::answer (200, versionReply ("1.2.0"), 300));
    ASSERT_TRUE (server.isListening());

    UpdateChecker checker (server.getEndpoint());
    StatusRecorder firstPanel (checker), secondPanel (checker);
    checker.startCheck();
    checker.startCheck();
    ASSERT_TRUE (firstPanel.waitForResult());
    ASSERT_TRUE (secondPanel.waitForResult());

    EXPECT_EQ (server.getTargets().size(), 1);
    EXPECT_EQ (firstPanel.seen.back(), UpdateStatus::updateAvailable);
    EXPECT_EQ (secondPanel.seen.back(), UpdateStatus::updateAvailable);
    EXPECT_TRUE (firstPanel.allOnMessageThread && secondPanel.allOnMessageThread);
}

TEST_F (UpdateCheckerTest, HoldersShareOneCheckerUntilTheLastLetsGo)
{
    // No check is started here: the shared checker would ask the real web host.
    std::shared_ptr<UpdateChecker> fromOtherThreads[2];
    std::thread first ([&] { fromOtherThreads[0] = getSharedUpdateChecker(); });
    std::thread second ([&] { fromOtherThreads[1] = getSharedUpdateChecker(); });
    first.join();
    second.join();

    auto held = getSharedUpdateChecker();
    EXPECT_EQ (held, fromOtherThreads[0]);
    EXPECT_EQ (held, fromOtherThreads[1]);
    EXPECT_TRUE (held->getLatestVersion().isEmpty());
    EXPECT_EQ (held->getDownloadUrl(), getDefaultDownloadPage());

    fromOtherThreads[0].reset();
    fromOtherThreads[1].reset();
    writeSettingsFile ({ { SettingsKeys::updateLatestVersion, "1.5.0" } });
    EXPECT_TRUE (getSharedUpdateChecker()->getLatestVersion().isEmpty()); // still the same instance

    held.reset();
    const auto fresh = getSharedUpdateChecker();
    EXPECT_EQ (fresh->getLatestVersion(), "1.5.0");
    EXPECT_EQ (fresh->getStatus(), UpdateStatus::updateAvailable);
}
