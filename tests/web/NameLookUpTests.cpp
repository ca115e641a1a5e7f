// Every call ends within its time-out while the look-up of its host name hangs, and nothing
// that stops a download waits for the look-up. Run by with-silent-resolver.sh: a private
// network where no name server ever answers (a look-up takes a minute there).

#include "support/ServerProcess.h"
#include "support/TemporaryFolder.h"
#include "support/Waiting.h"

#include "zarvo/data/WebImageCache.h"
#include "zarvo/ui/dialogs/FileDownloadTask.h"
#include "zarvo/web/MyZarvoApi.h"
#include "zarvo/web/WebDownload.h"
#include "zarvo/web/WebTransfer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
using Clock = std::chrono::steady_clock;

int64_t millisecondsSince (Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start).count();
}

/** A host name that only the silent name server is asked about, unless `onLoopback`. */
constexpr const char* hangingHost = "service.zarvo.example";

/** The file that names what the silent name server was asked; empty outside the launcher. */
juce::File getNamesAsked()
{
    const auto* path = std::getenv ("ZARVO_NAMES_ASKED");
    return path != nullptr ? juce::File (path) : juce::File();
}

/** Puts the hanging host on the loopback address through the namespace's hosts file, or takes
    it off again. Written in place: the file is mounted as /etc/hosts, a new file would not be. */
bool putOnLoopback (bool onLoopback)
{
    std::ofstream hosts (getNamesAsked().getSiblingFile ("hosts").getFullPathName().toStdString(), std::ios::trunc);
    hosts << "127.0.0.1 localhost\n::1 localhost\n";

    if (onLoopback)
        hosts << "127.0.0.1 " << hangingHost << "\n";

    return hosts.good();
}

/** The time-out of the calls that take one. */
constexpr int32_t callTimeoutMs = 1000;

/** A call ends within its time-out and this much more: a look-up that hangs takes a minute. */
constexpr int boundMs = 5000;

class NameLookUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (getNamesAsked().existsAsFile()) << "runs only under tests/web/with-silent-resolver.sh";
    }
};
} // namespace

TEST_F (NameLookUp, EveryCallEndsWithinItsTimeOut)
{
    // A client logged in on the host while it had an address; now its name no longer answers.
    auto server = ServerProcess::startFaultServer();
    ASSERT_TRUE (server->isRunning());
    const auto root = juce::String ("http://") + hangingHost + ":" + juce::String (server->getPort());

    server->script (juce::String (MyZarvoApi::apiPath) + "login", behaviour ({ { "body", R"({"status":"ok","token":"t"})" } }));

    ASSERT_TRUE (putOnLoopback (true));
    auto login = MyZarvoApi::login (root, "u", "p", nullptr);
    ASSERT_TRUE (putOnLoopback (false));
    ASSERT_TRUE (login.hasValue()) << login.getErrorMessage();
    auto& api = *login.getValue();

    api.setTimeoutMs (callTimeoutMs);
    const std::vector<PluginInformation> noPlugins;

    const auto noConnection = RestRequest::getConnectionFailedMessage();

    // The transfer tells no message of its own: the REST layer tells this outcome as `noConnection`.
    const auto timedOutBeforeAnAnswer = juce::String ("timed out, status 0");

    struct Call
    {
        const char* name;
        int32_t timeoutMs;
        std::function<juce::String()> run;   // what the user would be told (the transfer: its outcome)
        juce::String expected;
        std::atomic<int64_t> tookMs { -1 };
        juce::String error;
    };

    Call calls[] {
        { "transfer", callTimeoutMs, [&root]
          {
              WebTransfer::Request request;
              request.address = (root + "/").toStdString();
              request.deadline = Clock::now() + std::chrono::milliseconds (callTimeoutMs);
              request.maxAnswerBytes = 1024;
              const auto answer = WebTransfer::perform (request);
              return (answer.outcome == WebTransfer::Outcome::timedOut ? juce::String ("timed out")
                                                                        : "not timed out (" + answer.error + ")")
                     + ", status " + juce::String (answer.statusCode);
          }, timedOutBeforeAnAnswer },
        { "config", MyZarvoApi::configTimeoutMs, [&root] { return MyZarvoApi::getConfig (root, nullptr).getErrorMessage(); }, noConnection },
        { "login", MyZarvoApi::loginTimeoutMs, [&root] { return MyZarvoApi::login (root, "u", "p", nullptr).getErrorMessage(); }, noConnection },
        { "report", callTimeoutMs, [&]
          {
              return api.sendReport (MyZarvoApi::ReportRequest (noPlugins, MyZarvoApi::ReportFilter::all)).getErrorMessage();
          }, noConnection },
        { "update", callTimeoutMs, [&] { return api.sendZarvoUpdate (noPlugins, MyZarvoApi::UpdateOs::Linux).getErrorMessage(); },
          noConnection },
        { "create", callTimeoutMs, [&] { return api.createProductEntry ({}).getErrorMessage(); }, noConnection },
    };

    // All at once, each timed from its own start: the table takes as long as its longest call.
    std::vector<std::thread> threads;

    for (auto& call : calls)
    {
        threads.emplace_back ([&call]
        {
            const auto started = Clock::now();
            call.error = call.run();
            call.tookMs = millisecondsSince (started);
        });
    }

    for (auto& thread : threads)
        thread.join();

    for (auto& call : calls)
    {
        SCOPED_TRACE (call.name);
        EXPECT_EQ (call.error, call.expected);
        EXPECT_GE (call.tookMs, call.timeoutMs - 100);
        EXPECT_LE (call.tookMs, call.timeoutMs + boundMs);
    }

    // They waited for the name, not for anything else.
    EXPECT_TRUE (getNamesAsked().loadFileAsString().contains (hangingHost));
}

TEST_F (NameLookUp, AnImageDownloadEndsWithinItsTimeOutAndGoesAtOnce)
{
    TemporaryFolder folder;

    // Left alone, it waits for the look-up until its time-out, and no longer.
    {
        constexpr int timeoutMs = 1000;
        const auto started = Clock::now();
        ImageDownloadTask task (juce::URL ("https://images-1.zarvo.example/i/news/50/a.png"), folder / "a.png", nullptr,
                                WebDownload::fetch, timeoutMs);

        EXPECT_TRUE (waitUntil ([&] { return task.hasFinished(); }, timeoutMs + boundMs));
        const auto elapsed = millisecondsSince (started);
        EXPECT_GE (elapsed, timeoutMs - 100);
        EXPECT_LE (elapsed, timeoutMs + boundMs);
        EXPECT_FALSE (task.succeeded());
        EXPECT_TRUE (getNamesAsked().loadFileAsString().contains ("images-1.zarvo.example"));
    }

    // Destroyed during its look-up, as the program's end destroys the cache: at once.
    auto cache = std::make_unique<WebImageCache> (folder / "images", WebDownload::fetch);
    cache->getImage (juce::URL ("https://images-2.zarvo.example/i/news/50/b.png"));
    ASSERT_TRUE (waitUntil ([] { return getNamesAsked().loadFileAsString().contains ("images-2.zarvo.example"); }));

    const auto started = Clock::now();
    cache.reset();
    EXPECT_LE (millisecondsSince (started), boundMs);
}

TEST_F (NameLookUp, AnUpdateDownloadEndsWhenNothingArrivesAndGoesAtOnce)
{
    struct Listener final : juce::URL::DownloadTaskListener
    {
        void finished (juce::URL::DownloadTask*, bool success) override   { succeeded = success; done = true; }
        std::atomic<bool> done { false }, succeeded { false };
    };

    TemporaryFolder folder;

    // Left alone, it fails once nothing has arrived for its stall time-out.
    {
        Listener listener;
        const auto started = Clock::now();
        FileDownloadTask task (juce::URL ("https://downloads-1.zarvo.example/Setup.run"), folder / "Setup.run", listener);

        EXPECT_TRUE (waitUntil ([&] { return listener.done.load(); }, FileDownloadTask::stallTimeoutMs + boundMs));
        EXPECT_LE (millisecondsSince (started), FileDownloadTask::stallTimeoutMs + boundMs);
        EXPECT_FALSE (listener.succeeded.load());
        EXPECT_EQ (task.getFailureReason(), "The server did not answer within 30 seconds");
    }

    // Destroyed during its look-up, as "Cancel", closing its window or the program's end do: at once.
    Listener listener;
    auto task = std::make_unique<FileDownloadTask> (juce::URL ("https://downloads-2.zarvo.example/Setup.run"),
                                                    folder / "Setup.run", listener);
    ASSERT_TRUE (waitUntil ([] { return getNamesAsked().loadFileAsString().contains ("downloads-2.zarvo.example"); }));

    const auto started = Clock::now();
    task.reset();
    EXPECT_LE (millisecondsSince (started), boundMs);
    EXPECT_EQ (folder.getFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}
