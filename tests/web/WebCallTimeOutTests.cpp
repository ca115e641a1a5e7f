// Every call to the web service ends within its time-out, however the server answers, and
// reads no more than its answer may need.

#include "support/ServerProcess.h"

#include "zarvo/web/MyZarvoApi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using zarvo::MyZarvoApi;
using zarvo::RestRequest;
using zarvo::test::CapturingLogger;
using zarvo::test::behaviour;
using zarvo::test::ServerProcess;

namespace
{
using Clock = std::chrono::steady_clock;

// A valid answer of every call, padded to `bytes`.
juce::String validAnswer (int bytes)
{
    const juce::String head (R"({"status":"ok","token":"t","theme":{},"products":[],"brands":{},"pad":")");
    return head + juce::String::repeatedString ("p", juce::jmax (0, bytes - head.length() - 2)) + "\"}";
}

// A valid answer of every call with as many keys besides, in its object.
juce::String answerWithKeys (int keys)
{
    return R"({"status":"ok","token":"t","theme":{},"products":[],"brands":{},)" + zarvo::test::keysOfTheirOwn (keys) + "}";
}

const char* const routes[] = { "config", "login", "report", "create" };

void scriptEveryRoute (const ServerProcess& server, const juce::var& what)
{
    for (auto* route : routes)
        server.script (juce::String (MyZarvoApi::apiPath) + route, what);
}

// A login on the server, every call of which answers validly until scripted otherwise, whose
// calls have the time-out; nothing when it fails.
std::unique_ptr<MyZarvoApi> logInTo (const ServerProcess& server, int32_t timeoutMs)
{
    scriptEveryRoute (server, behaviour ({ { "body", validAnswer (0) } }));
    auto login = MyZarvoApi::login (server.getRoot(), "u", "p", nullptr);

    if (! login.hasValue())
    {
        ADD_FAILURE() << login.getErrorMessage();
        return nullptr;
    }

    login.getValue()->setTimeoutMs (timeoutMs);
    return std::move (login.getValue());
}

// What once took the credential and kept on going.
constexpr int32_t callTimeoutMs = 3000;

// Room for a loaded machine; the calls once took 100 s and more.
constexpr int marginMs = 6000;
} // namespace

TEST (WebCallTimeOuts, EveryCallEndsWithinItsTimeOutWhateverTheServerDoes)
{
    struct Case { const char* name; juce::var behaviour; };

    // Each valid answer is long enough to outlast the longest time-out at its rate.
    const Case cases[] {
        { "silent", behaviour ({ { "mode", "silent" }, { "delay", 600 } }) },
        { "a valid answer at 150 bytes/s", behaviour ({ { "mode", "trickle" }, { "rate", 150 }, { "body", validAnswer (20000) } }) },
        { "a valid answer at 5 kB/s", behaviour ({ { "mode", "trickle" }, { "rate", 5000 }, { "body", validAnswer (400000) } }) },
        { "an answer without end at 5 kB/s", behaviour ({ { "mode", "trickle" }, { "rate", 5000 }, { "endless", true }, { "body", "[1," } }) },
        { "header lines without end at 150 bytes/s", behaviour ({ { "mode", "trickle" }, { "rate", 150 }, { "part", "headers" } }) },
    };

    struct Call
    {
        juce::String name;
        int32_t timeoutMs;
        std::function<juce::String()> run;   // the error; empty when the call succeeded
        std::atomic<int64_t> tookMs { -1 };
        juce::String error;
    };

    std::vector<std::unique_ptr<ServerProcess>> servers;
    std::vector<std::unique_ptr<MyZarvoApi>> logins;
    std::vector<std::unique_ptr<Call>> calls;
    const std::vector<zarvo::PluginInformation> noPlugins;

    // One server per behaviour, every call against each at once: the table takes as long as
    // its longest time-out.
    for (const auto& c : cases)
    {
        auto& server = *servers.emplace_back (ServerProcess::startFaultServer());
        ASSERT_TRUE (server.isRunning());

        auto* api = logins.emplace_back (logInTo (server, callTimeoutMs)).get();
        ASSERT_NE (api, nullptr);
        scriptEveryRoute (server, c.behaviour);

        const auto root = server.getRoot();
        const auto named = [&c] (const char* call) { return juce::String (call) + " from " + c.name; };

        const auto add = [&] (const char* call, int32_t timeoutMs, std::function<juce::String()> run)
        {
            calls.push_back (std::make_unique<Call>());
            calls.back()->name = named (call);
            calls.back()->timeoutMs = timeoutMs;
            calls.back()->run = std::move (run);
        };

        add ("config", MyZarvoApi::configTimeoutMs, [root] { return MyZarvoApi::getConfig (root, nullptr).getErrorMessage(); });
        add ("login", MyZarvoApi::loginTimeoutMs, [root] { return MyZarvoApi::login (root, "u", "p", nullptr).getErrorMessage(); });
        add ("report", callTimeoutMs, [api, &noPlugins]
        {
            return api->sendReport (MyZarvoApi::ReportRequest (noPlugins, MyZarvoApi::ReportFilter::all)).getErrorMessage();
        });
        add ("update", callTimeoutMs, [api, &noPlugins] { return api->sendZarvoUpdate (noPlugins, MyZarvoApi::UpdateOs::Linux).getErrorMessage(); });
        add ("create", callTimeoutMs, [api] { return api->createProductEntry ({}).getErrorMessage(); });
    }

    std::vector<std::thread> threads;
    const auto started = Clock::now();

    for (auto& call : calls)
    {
        threads.emplace_back ([&call, started]
        {
            call->error = call->run();
            call->tookMs = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - started).count();
        });
    }

    // Past the longest bound the servers go, which ends any call still running.
    const auto longest = std::chrono::milliseconds (MyZarvoApi::loginTimeoutMs + marginMs);

    while (Clock::now() - started < longest
           && std::any_of (calls.begin(), calls.end(), [] (auto& call) { return call->tookMs < 0; }))
        std::this_thread::sleep_for (std::chrono::milliseconds (100));

    const auto unfinished = std::count_if (calls.begin(), calls.end(), [] (auto& call) { return call->tookMs < 0; });
    servers.clear();

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (unfinished, 0);

    for (auto& call : calls)
    {
        SCOPED_TRACE (call->name.toStdString());
        EXPECT_FALSE (call->error.isEmpty());

        if (call->tookMs >= 0)
        {
            EXPECT_LE (call->tookMs, call->timeoutMs + marginMs);
        }
    }
}

TEST (WebCallTimeOuts, EachCallReadsNoMoreThanItsAnswerMayNeed)
{
    auto server = ServerProcess::startFaultServer();
    ASSERT_TRUE (server->isRunning());

    const auto login = logInTo (*server, 60000);
    ASSERT_NE (login, nullptr);
    auto& api = *login;

    // Two megabytes: far more than a configuration, login or create answer holds, and a
    // report answer of a few thousand plug-ins.
    scriptEveryRoute (*server, behaviour ({ { "body", validAnswer (2 * 1024 * 1024) } }));
    const std::vector<zarvo::PluginInformation> noPlugins;

    EXPECT_EQ (MyZarvoApi::getConfig (server->getRoot(), nullptr).getErrorMessage(), RestRequest::getUnexpectedResponseMessage());
    EXPECT_EQ (MyZarvoApi::login (server->getRoot(), "u", "p", nullptr).getErrorMessage(), RestRequest::getUnexpectedResponseMessage());
    EXPECT_EQ (api.createProductEntry ({}).getErrorMessage(), RestRequest::getUnexpectedResponseMessage());
    EXPECT_TRUE (api.sendReport (MyZarvoApi::ReportRequest (noPlugins, MyZarvoApi::ReportFilter::all)).hasValue());
    EXPECT_TRUE (api.sendZarvoUpdate (noPlugins, MyZarvoApi::UpdateOs::Linux).hasValue());

    // A report answer without end stops at the report's cap.
    const auto megabyte = juce::String::repeatedString ("x", 1024 * 1024);
    server->script (juce::String (MyZarvoApi::apiPath) + "report", behaviour ({ { "body", megabyte }, { "repeat", 400 } }));
    const auto report = api.sendReport (MyZarvoApi::ReportRequest (noPlugins, MyZarvoApi::ReportFilter::all));
    EXPECT_EQ (report.getErrorMessage(), RestRequest::getUnexpectedResponseMessage());

    const auto sent = (juce::int64) server->getJson ("/_fault/sent")[juce::Identifier (juce::String (MyZarvoApi::apiPath) + "report")];
    EXPECT_LT (sent, (juce::int64) 400 * 1024 * 1024);
}

// JUCE's JSON reader keeps every key name in one pool of the whole program and looks for each
// key among its object's keys before it. Answers of many keys, each under its call's cap, were
// read for seconds to minutes after their transfer, outside every time-out, and then taken.
TEST (WebCallTimeOuts, AnswersOfManyKeysAreRefusedAsQuicklyAsOthersAreRead)
{
    auto server = ServerProcess::startFaultServer();
    ASSERT_TRUE (server->isRunning());

    const auto login = logInTo (*server, callTimeoutMs);
    ASSERT_NE (login, nullptr);
    auto& api = *login;

    const auto root = server->getRoot();
    const std::vector<zarvo::PluginInformation> noPlugins;

    // As many as a configuration, login or create answer holds under its cap of 1 MB, and as
    // many as once kept a sync 137 seconds: the largest real answer has 100,018 names.
    const auto under1MB = answerWithKeys (120000);
    const auto manyMore = answerWithKeys (520000);

    struct Call
    {
        const char* name;
        const char* route;
        const juce::String& answer;
        std::function<juce::String (juce::Logger*)> run;   // the error; empty when the call succeeded
    };

    const Call calls[] {
        { "config", "config", under1MB, [&] (auto* log) { return MyZarvoApi::getConfig (root, log).getErrorMessage(); } },
        { "login", "login", under1MB, [&] (auto* log) { return MyZarvoApi::login (root, "u", "p", log).getErrorMessage(); } },
        { "create", "create", under1MB, [&] (auto* log)
          {
              api.setLogger (log);
              return api.createProductEntry ({}).getErrorMessage();
          } },
        { "sync", "report", manyMore, [&] (auto* log)
          {
              api.setLogger (log);
              return api.sendReport (MyZarvoApi::ReportRequest (noPlugins, MyZarvoApi::ReportFilter::all)).getErrorMessage();
          } },
        { "update", "report", manyMore, [&] (auto* log)
          {
              api.setLogger (log);
              return api.sendZarvoUpdate (noPlugins, MyZarvoApi::UpdateOs::Linux).getErrorMessage();
          } },
    };

    for (const auto& call : calls)
    {
        SCOPED_TRACE (call.name);
        const auto path = juce::String (MyZarvoApi::apiPath) + call.route;

        const auto timed = [&call] (juce::Logger* log, juce::String& error)
        {
            const auto started = Clock::now();
            error = call.run (log);
            return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - started).count();
        };

        // The same call with a valid answer of the same size, in the same run.
        juce::String error;
        server->script (path, behaviour ({ { "body", validAnswer (call.answer.length()) } }));
        const auto readMs = timed (nullptr, error);
        EXPECT_EQ (error, "");

        CapturingLogger log;
        server->script (path, behaviour ({ { "body", call.answer } }));
        const auto refusedMs = timed (&log, error);

        EXPECT_EQ (error, RestRequest::getUnexpectedResponseMessage());
        EXPECT_TRUE (log.getText().contains ("Failed to parse JSON response: more than "))
            << zarvo::OutsideText::head (log.getText(), 1000);
        EXPECT_LE (refusedMs, readMs + marginMs);
    }
}

// Each header line of an answer once went into a list that looked through all the names before
// it: 300 kB of short header lines, each of a name of its own, took 6 to 12 seconds to read, and
// the answer after them came too late. Read in linear time, they take about as long as the
// same bytes in the answer's body, timed in the same run.
TEST (WebCallTimeOuts, AnAnswerAfterAFloodOfHeaderLinesIsReadAsFastAsTheSameBytesInItsBody)
{
    auto server = ServerProcess::startFaultServer();
    ASSERT_TRUE (server->isRunning());

    // The time-out is no measure here: on a busy machine the fault server alone takes a while
    // to build and send the lines.
    const auto login = logInTo (*server, MyZarvoApi::loginTimeoutMs);
    ASSERT_NE (login, nullptr);
    auto& api = *login;

    // "000: " to "x6f: ", each a name of its own in any letter case: 7 bytes a line, 300 kB.
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    constexpr int numLines = 43000;
    juce::Array<juce::var> lines;

    for (int i = 0; i < numLines; ++i)
    {
        const char name[] = { digits[i / 1296], digits[i / 36 % 36], digits[i % 36], 0 };
        lines.add (juce::Array<juce::var> { juce::String (name), "" });
    }

    const auto path = juce::String (MyZarvoApi::apiPath) + "report";
    const std::vector<zarvo::PluginInformation> noPlugins;

    const auto timedReport = [&] (const juce::var& what)
    {
        server->script (path, what);
        const auto started = Clock::now();
        const auto report = api.sendReport (MyZarvoApi::ReportRequest (noPlugins, MyZarvoApi::ReportFilter::all));
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - started).count();
        EXPECT_TRUE (report.hasValue()) << report.getErrorMessage();
        return tookMs;
    };

    const auto inTheBodyMs = timedReport (behaviour ({ { "body", validAnswer (7 * numLines) } }));
    const auto inHeaderLinesMs = timedReport (behaviour ({ { "body", validAnswer (0) }, { "headers", juce::var (lines) } }));

    // Room for the fault server's work on each line, well short of what the lines once took.
    constexpr int lineWorkMs = 3000;
    EXPECT_LE (inHeaderLinesMs, inTheBodyMs + lineWorkMs) << inTheBodyMs << " ms with the same bytes in the body";
}
