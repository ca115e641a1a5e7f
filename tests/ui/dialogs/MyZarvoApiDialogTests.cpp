/*
 * Tests a dialog that runs a call on a task thread behind a modal progress window with one Cancel
 * button, and returns a value, an error or a cancel. While runTask blocks, WhenWindowIsUp polls
 * for that AlertWindow and acts on it from the message loop. Gate holds a task so a test can
 * cancel or destroy the dialog mid-call, then release it and wait until DialogTask reports no
 * abandoned tasks, which every TearDown also requires. ApiCallTest runs the same paths against a
 * local fault server, whose report and create answers are held until its gate is released.
 */
#include "zarvo/ui/dialogs/MyZarvoApiDialog.h"

#include "support/ServerProcess.h"
#include "support/Display.h"
#include "support/WindowTest.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

using zarvo::ApiError;
using zarvo::MyZarvoApi;
using zarvo::MyZarvoApiDialog;
using zarvo::test::ServerProcess;
using zarvo::test::runMessagesUntil;

namespace
{
// The longest a gated task waits if never released. The cancel test requires runTask to return in
// well under half of it.
constexpr int generousMs = 30000;

/** Calls `action` with the progress window once it is up and modal. */
class WhenWindowIsUp final : private juce::Timer
{
public:
    explicit WhenWindowIsUp (std::function<void (juce::AlertWindow&)> actionToRun)
        : action (std::move (actionToRun))
    {
        // Polls every 20 ms. This fires only because runTask keeps the message loop running while
        // it waits.
        startTimer (20);
    }

    bool hasRun() const noexcept { return done; }

private:
    void timerCallback() override
    {
        // Acts on the first modal AlertWindow; the timer stops first, so the action runs once.
        if (auto* window = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent()))
        {
            stopTimer();
            // Set before the action runs, so hasRun() is true even when the action destroys the
            // dialog.
            done = true;
            action (*window);
        }
    }

    std::function<void (juce::AlertWindow&)> action;
    bool done = false;
};

std::vector<juce::TextButton*> getButtons (juce::AlertWindow& window)
{
    // Only direct TextButton children, in child order.
    std::vector<juce::TextButton*> buttons;

    for (auto* child : window.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.push_back (button);

    return buttons;
}

void pressCancel (juce::AlertWindow& window)
{
    const auto buttons = getButtons (window);
    // The progress window must have exactly one button; ASSERT leaves only this helper, not the
    // test.
    ASSERT_EQ (buttons.size(), 1u);
    buttons.front()->triggerClick();
}

/** Holds a task until the test lets it go, and tells when it has run to its end. */
struct Gate
{
    // Manual reset: once signalled it stays open, so a task that waits late still passes.
    juce::WaitableEvent open { true };
    // Atomic because the task thread writes it and the message thread reads it.
    std::atomic<bool> finished { false };
};

class MyZarvoApiDialogTest : public zarvo::test::WindowTest
{
protected:
    void TearDown() override
    {
        // Pumps messages until every abandoned task has ended, so no task outlives its test.
        EXPECT_TRUE (runMessagesUntil ([] { return DialogTask::getNumAbandonedTasks() == 0; }));
    }

};

} // namespace

//==============================================================================
TEST_F (MyZarvoApiDialogTest, ACompletedTaskReturnsItsValueFromTheTaskThread)
{
    // No api is needed: runTask is given its work directly.
    MyZarvoApiDialog dialog { nullptr, nullptr };
    juce::String threadName;
    bool ranOnMessageThread = true;

    const auto result = dialog.runTask<int> ("Working...", [&threadName, &ranOnMessageThread]() -> MyZarvoApi::Result<int>
    {
        // Safe only because this task is never cancelled: it outlives nothing.
        threadName = juce::Thread::getCurrentThread()->getThreadName();
        ranOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        juce::Thread::sleep (300);
        return 42;
    });

    ASSERT_TRUE (result.hasValue());
    EXPECT_EQ (result.getValue(), 42);
    // The work runs on the dialog's named task thread, never on the message thread.
    EXPECT_EQ (threadName, "ApiTaskTaskThread");
    EXPECT_FALSE (ranOnMessageThread);
    // The progress window is gone by the time runTask returns.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (MyZarvoApiDialogTest, AFailedTaskReturnsItsErrorNotACancel)
{
    MyZarvoApiDialog dialog { nullptr, nullptr };

    const auto result = dialog.runTask<int> ("Working...", []() -> MyZarvoApi::Result<int>
    {
        // A thrown ApiError becomes an error result carrying its message, not a cancel.
        throw ApiError ("Unknown error communicating with the Zarvo server");
    });

    ASSERT_TRUE (result.hasError());
    EXPECT_FALSE (result.wasCancelled());
    EXPECT_EQ (result.getErrorMessage(), "Unknown error communicating with the Zarvo server");
}

TEST_F (MyZarvoApiDialogTest, CancelReturnsCancelledAtOnceAndTheTaskFinishesInTheBackground)
{
    MyZarvoApiDialog dialog { nullptr, nullptr };
    // Shared and captured by value, so the gate outlives this test body if the task ends later.
    auto gate = std::make_shared<Gate>();
    juce::String title;
    juce::StringArray buttonTexts;

    WhenWindowIsUp cancel { [&] (juce::AlertWindow& window)
    {
        title = window.getName();

        for (auto* button : getButtons (window))
            buttonTexts.add (button->getButtonText());

        pressCancel (window);
    } };

    const auto start = juce::Time::getMillisecondCounter();
    const auto result = dialog.runTask<int> ("Syncing with Zarvo...", [gate]() -> MyZarvoApi::Result<int>
    {
        gate->open.wait (generousMs);
        gate->finished = true;
        return 7;
    });
    const auto waitedMs = juce::Time::getMillisecondCounter() - start;

    EXPECT_TRUE (cancel.hasRun());
    EXPECT_EQ (title, "Syncing with Zarvo...");
    EXPECT_EQ (buttonTexts, juce::StringArray { "Cancel" });
    ASSERT_TRUE (result.hasError());
    EXPECT_TRUE (result.wasCancelled());
    // Cancel must return without joining the task, which is still blocked on the gate.
    EXPECT_LT (waitedMs, (juce::uint32) generousMs / 2) << "the window waited for the abandoned task";

    // The task is still running, untouched; it ends normally once the gate opens.
    EXPECT_FALSE (gate->finished);
    // Exactly one task is abandoned while the gate holds it.
    EXPECT_EQ (DialogTask::getNumAbandonedTasks(), 1);
    gate->open.signal();
    EXPECT_TRUE (runMessagesUntil ([&] { return gate->finished && DialogTask::getNumAbandonedTasks() == 0; }));
    // The task's late return of 7 does not change the cancelled result.
    EXPECT_TRUE (result.wasCancelled());
}

TEST_F (MyZarvoApiDialogTest, DestroyingTheDialogDuringACallClosesTheWindowAndLetsTheCallFinishLater)
{
    // On the heap so the timer callback can destroy it while runTask on it is still running; the
    // raw pointer is kept because the unique_ptr is reset from inside the callback.
    auto dialog = std::make_unique<MyZarvoApiDialog> (nullptr, nullptr);
    auto* const dialogPointer = dialog.get();
    auto gate = std::make_shared<Gate>();

    WhenWindowIsUp destroy { [&] (juce::AlertWindow&) { dialog.reset(); } };

    const auto result = dialogPointer->runTask<int> ("Working...", [gate]() -> MyZarvoApi::Result<int>
    {
        gate->open.wait (generousMs);
        gate->finished = true;
        return 7;
    });

    // The callback did reset it, and runTask still came back, as cancelled.
    EXPECT_EQ (dialog, nullptr);
    EXPECT_TRUE (result.wasCancelled());
    EXPECT_FALSE (gate->finished);

    gate->open.signal();
    EXPECT_TRUE (runMessagesUntil ([&] { return gate->finished && DialogTask::getNumAbandonedTasks() == 0; }));
}

TEST_F (MyZarvoApiDialogTest, CallsMadeOneAfterAnother)
{
    MyZarvoApiDialog dialog { nullptr, nullptr };

    for (int i = 0; i < 3; ++i)
    {
        // Sequential calls reuse one dialog, each returning its own value.
        const auto result = dialog.runTask<int> ("Working...", [i]() -> MyZarvoApi::Result<int> { return i; });
        ASSERT_TRUE (result.hasValue());
        EXPECT_EQ (result.getValue(), i);
    }
}

//==============================================================================
namespace
{
// Builds the { body, hold } behaviour given to server->script. With hold set, the answer waits for
// the server's gate.
juce::var heldAnswer (const juce::String& body, bool held = true)
{
    juce::DynamicObject::Ptr behaviour (new juce::DynamicObject());
    behaviour->setProperty ("body", body);
    behaviour->setProperty ("hold", held);
    return juce::var (behaviour.get());
}

/** A logged-in client of the fault server, whose report and create answers wait until
    the test opens the server's gate. */
class ApiCallTest : public MyZarvoApiDialogTest
{
protected:
    void SetUp() override
    {
        // Calls WindowTest::SetUp directly and stops if the window fixture skipped the test.
        WindowTest::SetUp();

        if (IsSkipped())
            return;

        server = ServerProcess::startFaultServer();
        ASSERT_TRUE (server->isRunning());

        // Login is not held, so the login below completes without opening the gate.
        server->script ("/myzarvo/api/v0/login",
                        heldAnswer (R"({"status":"ok","token":"tok","expires":"never","devs":[{"id":17,"name":"N","aka":[]}]})", false));
        server->script ("/myzarvo/api/v0/report",
                        heldAnswer (R"({"status":"ok","deviceGroupId":42,"goToUrl":"/synced","products":[],"brands":{}})"));
        server->script ("/myzarvo/api/v0/create",
                        heldAnswer (R"({"status":"ok","goToUrl":"/done","createPdbResult":[{"status":"error","error":"Already there"}]})"));

        // Logs in directly rather than through a dialog, so login is the first request the server
        // records and the call under test is requests[1].
        auto login = MyZarvoApi::login (server->getRoot(), "user", "secret", nullptr);
        ASSERT_TRUE (login.hasValue()) << login.getErrorMessage();
        api = std::move (login).getValue();
    }

    void TearDown() override
    {
        // The gate must open before the base TearDown waits for abandoned tasks, or a held task
        // would keep that wait from ever succeeding; the server goes last.
        openGate();
        MyZarvoApiDialogTest::TearDown();
        server.reset();
    }

    void openGate()
    {
        // Some tests reset the server early, so it may be null here.
        if (server != nullptr)
            server->postJson ("/_fault/release", juce::var (new juce::DynamicObject()));
    }

    /** The requests the server received, oldest first. */
    juce::Array<juce::var> getRequests() const
    {
        const auto recorded = server->getJson ("/_fault/requests");
        // An empty array when the recorded answer is not an array.
        return recorded.isArray() ? *recorded.getArray() : juce::Array<juce::var>();
    }

    static juce::String getHeader (const juce::var& request, const juce::String& name)
    {
        // Headers come as [name, value] pairs; names match in any case, and an empty string means
        // absent.
        if (const auto* headers = request["headers"].getArray())
            for (const auto& header : *headers)
                if (header[0].toString().equalsIgnoreCase (name))
                    return header[1].toString();

        return {};
    }

    static zarvo::CreateProductRequest makeCreateRequest()
    {
        zarvo::CreateProductRequest request;
        request.os = zarvo::CreateProductRequest::OperatingSystem::Windows;
        request.createOSes = { zarvo::CreateProductRequest::OperatingSystem::Windows };
        zarvo::CreateProductRequest::Product product;
        // A uid of 255 is sent as hex, which the body checks below read back as "ff".
        product.uid = 255;
        product.name = "Synth";
        request.products = { product };
        return request;
    }

    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<MyZarvoApi> api;
};
} // namespace

TEST_F (ApiCallTest, CreateCompletesWithTheServersAnswer)
{
    MyZarvoApiDialog dialog { api.get(), nullptr };
    juce::String title;
    // The create answer is released only once the progress window is up, so the call must pass
    // through that window.
    WhenWindowIsUp look { [&] (juce::AlertWindow& window) { title = window.getName(); openGate(); } };

    const auto result = dialog.createProductEntry (makeCreateRequest());

    ASSERT_TRUE (result.hasValue()) << result.getErrorMessage();
    EXPECT_EQ (title, "Creating entry...");
    EXPECT_EQ (result.getValue().goToUrl, "/done");
    ASSERT_EQ (result.getValue().results.size(), 1u);

    const auto requests = getRequests();
    // Two requests: the login from SetUp, then the create.
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[1]["method"].toString(), "POST");
    EXPECT_EQ (requests[1]["path"].toString(), "/myzarvo/api/v0/create");
    EXPECT_EQ (getHeader (requests[1], "Authorization"), "Basic " + api->getBasicAuth());

    juce::var body;
    ASSERT_TRUE (juce::JSON::parse (requests[1]["body"].toString(), body).wasOk()) << requests[1]["body"].toString();
    EXPECT_EQ (body["os"].toString(), "Windows");
    EXPECT_EQ (body["products"][0]["uid"].toString(), "ff");
}

TEST_F (ApiCallTest, AFailedCallReturnsTheTransportErrorAfterTheWindowClosedByItself)
{
    MyZarvoApiDialog dialog { api.get(), nullptr };
    // With the port closed, the connection fails and the window closes by itself.
    server.reset(); // nothing listens on its port any more

    const auto result = dialog.createProductEntry (makeCreateRequest());

    ASSERT_TRUE (result.hasError());
    EXPECT_FALSE (result.wasCancelled());
    EXPECT_EQ (result.getErrorMessage(),
               "Failed to open a connection to the Zarvo server, check your internet connection.");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST_F (ApiCallTest, ACancelledCallIsReportedAsCancelledAndItsAnswerGoesNowhere)
{
    auto dialog = std::make_unique<MyZarvoApiDialog> (api.get(), nullptr);
    WhenWindowIsUp cancel { [] (juce::AlertWindow& window) { pressCancel (window); } };

    // On the heap so the result can be destroyed before the held answer arrives.
    auto result = std::make_unique<MyZarvoApi::Result<zarvo::CreateProductResponse>> (
        dialog->createProductEntry (makeCreateRequest()));

    EXPECT_TRUE (result->wasCancelled());

    // Everything the caller had goes away before the server answers.
    result.reset();
    dialog.reset();
    api.reset();

    openGate();
    EXPECT_TRUE (runMessagesUntil ([] { return DialogTask::getNumAbandonedTasks() == 0; }));
    // The create still reached the server: login plus create makes two.
    EXPECT_EQ (getRequests().size(), 2);
}

TEST_F (ApiCallTest, SyncAndUpdateSendTheRequestBuiltBeforeTheWindowOpened)
{
    MyZarvoApiDialog dialog { api.get(), nullptr };
    // Opened first, so every call below gets its answer without waiting.
    openGate();

    juce::PluginDescription description;
    description.name = "Synth";
    // 255 goes out as "ff", and only the last path component is sent as the filename.
    description.uniqueId = 255;
    description.fileOrIdentifier = "/plugins/Synth.vst3";

    auto plugins = std::make_unique<std::vector<zarvo::PluginInformation>>();
    plugins->emplace_back (description);

    const auto sync = dialog.sendReport (MyZarvoApi::ReportRequest (*plugins, MyZarvoApi::ReportFilter::all));
    ASSERT_TRUE (sync.hasValue()) << sync.getErrorMessage();
    EXPECT_EQ (sync.getValue().getGoToUrl(), "/synced");
    EXPECT_EQ (sync.getValue().getDeviceGroupId(), 42);
    // The report answer's deviceGroupId of 42 is also stored in the api's login info.
    EXPECT_EQ (api->getLoginInfo().deviceGroupId, 42);

    const auto update = dialog.sendZarvoUpdate (*plugins, MyZarvoApi::UpdateOs::Windows);
    ASSERT_TRUE (update.hasValue()) << update.getErrorMessage();

    // 4 is not an OS the dialog accepts. It fails without a request, which keeps the count below
    // at three: login, report and update.
    const auto invalid = dialog.sendZarvoUpdate (*plugins, static_cast<MyZarvoApi::UpdateOs> (4));
    EXPECT_EQ (invalid.getErrorMessage(), "Invalid OS selection");

    const auto requests = getRequests();
    ASSERT_EQ (requests.size(), 3);

    juce::var syncBody, updateBody;
    ASSERT_TRUE (juce::JSON::parse (requests[1]["body"].toString(), syncBody).wasOk());
    ASSERT_TRUE (juce::JSON::parse (requests[2]["body"].toString(), updateBody).wasOk());
    EXPECT_EQ (syncBody["products"][0]["uid"].toString(), "ff");
    EXPECT_EQ (syncBody["products"][0]["filename"].toString(), "Synth.vst3");
    EXPECT_FALSE (syncBody.hasProperty ("updateVersions"));
    // 17 is the device id from the login answer's devs list.
    EXPECT_EQ (juce::JSON::toString (updateBody["updateVersions"], true), "[17]");
    EXPECT_EQ (updateBody["updateOSes"].toString(), "Windows");
}
