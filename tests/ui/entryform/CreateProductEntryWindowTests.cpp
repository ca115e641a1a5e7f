#include "FormTestHelpers.h"
#include "support/ServerProcess.h"
#include "support/Display.h"
#include "support/WindowTest.h"
#include "support/WindowDriver.h"

#include "zarvo/ui/dialogs/Dialogs.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// Builds a scripted answer for the fault server: the response body, and with held set, a flag that
// keeps the answer back. The cancel test relies on that to find the progress window still up.
juce::var answer (const juce::String& body, bool held = false)
{
    juce::DynamicObject::Ptr behaviour (new juce::DynamicObject());
    behaviour->setProperty ("body", body);
    behaviour->setProperty ("hold", held);
    return juce::var (behaviour.get());
}

/** Lets the asynchronous message boxes come up, and anything that should not. */
void settle()
{
    // This is a fixed wait rather than a condition, so a test that expects no alert still gives a
    // stray one time to appear.
    runMessagesFor (300);
}

const juce::String loginAnswer { R"({"status":"ok","token":"tok","expires":"never","devs":[{"id":7,"name":"Alpha","aka":[]}]})" };

/** The form in its dialog window, as the main view shows it, for a logged-in client. */
class CreateProductEntryWindowTest : public zarvo::test::WindowTest
{
protected:
    void TearDown() override
    {
        // Modals go first, so that no alert or progress window keeps a dialog task alive while the
        // checks below wait.
        dismissAllModals();

        // Asks the fault server to let any answer scripted with hold go, so a pending create call
        // can finish.
        if (server != nullptr && usesFaultServer)
            server->postJson ("/_fault/release", juce::var (new juce::DynamicObject()));

        // A failure here means a box or a call was still in flight when the test ended.
        EXPECT_TRUE (runMessagesUntil ([] { return DialogTask::getNumAbandonedTasks() == 0; }));
        EXPECT_EQ (window, nullptr) << "the dialog window outlived its modal state";
        // apiDialog was built from a raw pointer to api, so it is destroyed first, and both go
        // before the server they talk to.
        apiDialog.reset();
        api.reset();
        server.reset();
    }

    void loginToStandIn()
    {
        server = ServerProcess::startStandIn();
        login ("dev1", "dev1-pass");
    }

    /** The fault server, answering the create call with `createAnswer`. */
    void loginToFaultServer (const juce::var& createAnswer)
    {
        server = ServerProcess::startFaultServer();
        usesFaultServer = true;
        ASSERT_TRUE (server->isRunning());
        server->script ("/myzarvo/api/v0/login", answer (loginAnswer));
        server->script ("/myzarvo/api/v0/create", createAnswer);
        login ("dev", "pass");
    }

    void login (const juce::String& user, const juce::String& password)
    {
        ASSERT_TRUE (server->isRunning());
        auto result = MyZarvoApi::login (server->getRoot(), user, password, nullptr);
        ASSERT_TRUE (result.hasValue()) << result.getErrorMessage();
        api = std::move (result).getValue();
        apiDialog = std::make_unique<MyZarvoApiDialog> (api.get(), nullptr);
    }

    /** Opens the form for the plug-in in a resizable dialog window of 740 x 680. */
    CreateProductEntryComponent& showForm (const juce::PluginDescription& description)
    {
        // The callback counts each created-entry report and keeps the last response, so tests can
        // check that the owner heard exactly once or never. The returned reference is used only
        // while the window is open.
        auto* form = new CreateProductEntryComponent (*apiDialog, PluginInformation (description), stored.settings,
                                                      [this] (const CreateProductResponse& response)
                                                      {
                                                          ++createdCalls;
                                                          lastResponse = response;
                                                      });
        form->setSize (740, 680);
        // The window is held through a SafePointer, so it reads null once the dialog deletes
        // itself on closing, which TearDown and the Cancel/Escape test check.
        window = Dialogs::showDialog (nullptr, form, "Create Product Database Entry", true);
        return *form;
    }

    bool isFormOpen() const
    {
        return window != nullptr && window->isVisible();
    }

    /** The bodies of the create calls the server received, oldest first. */
    juce::Array<juce::var> createRequests() const
    {
        juce::Array<juce::var> found;
        // The two servers record requests under different paths. Each record carries the path and
        // the body as JSON text, which is parsed again here.
        const auto recorded = server->getJson (usesFaultServer ? "/_fault/requests" : "/_standin/requests");

        if (auto* requests = recorded.getArray())
            for (auto& request : *requests)
                if (request["path"].toString() == "/myzarvo/api/v0/create")
                    found.add (juce::JSON::parse (request["body"].toString()));

        return found;
    }

    TemporarySettings stored;
    std::unique_ptr<ServerProcess> server;
    bool usesFaultServer = false;
    std::unique_ptr<MyZarvoApi> api;
    std::unique_ptr<MyZarvoApiDialog> apiDialog;
    juce::Component::SafePointer<juce::DialogWindow> window;
    int createdCalls = 0;
    CreateProductResponse lastResponse;
};

} // namespace

//==============================================================================
TEST_F (CreateProductEntryWindowTest, TheStandInReceivesTheRequestTheFormBuilt)
{
    loginToStandIn();
    auto& form = showForm (makeDescription ("VST3", false));

    findEditor (form, "Name").setText ("Alpha Verb Deluxe");
    findEditor (form, "Price").setText (juce::String::fromUTF8 ("$99.99 / \xe2\x82\xac" "99.99"));
    findEditor (form, "Screenshot URL").setText ("https://images.example.com/alpha.png");
    click (findToggle (form, "macOS"));
    click (findToggle (form, "Apple Silicon / Universal Binary"));
    click (findToggle (form, "CLAP"));
    // The expected body comes from the form itself before the click, so the comparison checks that
    // what arrived is exactly what the form built.
    const auto expected = juce::JSON::toString (form.makeRequest().toJson(), true);

    ASSERT_TRUE (clickButton (form, "Create PDB Entry"));
    ASSERT_TRUE (runMessagesUntil ([this] { return ! isFormOpen(); }));
    settle();

    const auto sent = createRequests();
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (juce::JSON::toString (sent[0], true), expected);
    EXPECT_EQ (sent[0]["os"].toString(), "Linux");
    // Linux is among the created systems even though only macOS was clicked here. The Apple
    // Silicon tick goes into createOptions as MacArm rather than into the systems.
    EXPECT_EQ (juce::JSON::toString (sent[0]["createOSes"], true), R"(["macOS", "Linux"])");
    EXPECT_EQ (juce::JSON::toString (sent[0]["createFormats"], true), R"(["VST3", "CLAP"])");
    EXPECT_EQ (juce::JSON::toString (sent[0]["createOptions"], true), R"(["MacArm"])");
    EXPECT_EQ (sent[0]["products"][0]["uid"].toString(), "a1b2c3d");
    EXPECT_EQ (sent[0]["products"][0]["filename"].toString(), "/home/someone/.vst3/Alpha Verb.vst3");

    EXPECT_EQ (shownAlerts (true), juce::StringArray { "Success: Alpha Verb Deluxe (information)" });
    EXPECT_EQ (createdCalls, 1);
    ASSERT_EQ (lastResponse.results.size(), 1u);
    // The service returns the uid as the hex text a1b2c3d, and the response holds it as the number
    // 0x0a1b2c3d.
    EXPECT_EQ (std::get<ProductEntry> (lastResponse.results[0]).uid, 0x0a1b2c3d);
    EXPECT_EQ (lastResponse.goToUrl, "/z/?created=1");

    // Answers the success box with OK. Afterwards no modal is left, because the form window had
    // already closed.
    ModalAnswerer ok { "OK" };
    EXPECT_TRUE (runMessagesUntil ([&ok] { return ok.getNumAnswered() == 1; }));
    EXPECT_TRUE (runMessagesUntil ([] { return getTopModal() == nullptr; }));
}

TEST_F (CreateProductEntryWindowTest, ARefusedProductShowsTheServicesTextAndKeepsTheFormOpen)
{
    loginToStandIn();
    auto description = makeDescription ("VST3", false);
    description.manufacturerName = "Beta";
    auto& form = showForm (description);

    ASSERT_TRUE (clickButton (form, "Create PDB Entry"));
    ASSERT_TRUE (runMessagesUntil ([] { return ! shownAlerts (true).isEmpty(); }));
    settle();

    EXPECT_EQ (shownAlerts (true), juce::StringArray { "Error: Beta is not one of your brands (warning)" });
    EXPECT_EQ (createdCalls, 0);

    // Answering the box leaves the form where it was.
    ModalAnswerer ok { "OK" };
    ASSERT_TRUE (runMessagesUntil ([&ok] { return ok.getNumAnswered() == 1; }));
    // Once the alert is answered, the dialog window is the top modal again, so the form was not
    // closed underneath it.
    EXPECT_TRUE (runMessagesUntil ([this] { return getTopModal() == window.getComponent(); }));
    EXPECT_TRUE (isFormOpen());
}

TEST_F (CreateProductEntryWindowTest, AnInvalidScreenshotAddressSendsNothing)
{
    loginToStandIn();
    auto& form = showForm (makeDescription ("VST3", false));
    // An address without a scheme is refused before any call is made, so the server records
    // nothing.
    findEditor (form, "Screenshot URL").setText ("www.example.com/shot.png");

    ASSERT_TRUE (clickButton (form, "Create PDB Entry"));
    ASSERT_TRUE (runMessagesUntil ([] { return ! shownAlerts (true).isEmpty(); }));
    settle();

    EXPECT_EQ (shownAlerts (true), juce::StringArray { "Error: Screenshot URL is not valid (warning)" });
    EXPECT_TRUE (createRequests().isEmpty());
    EXPECT_TRUE (isFormOpen());
    EXPECT_EQ (createdCalls, 0);
}

TEST_F (CreateProductEntryWindowTest, EveryResultIsShownAndTheOwnerHearsOnce)
{
    // Three results for one product, one of them an error. Each gets its own alert in order: the
    // successes name the plug-in and the error shows the service's text.
    loginToFaultServer (answer (R"({"status":"ok","goToUrl":"/z/","createPdbResult":[)"
                                R"({"uid":"a1b2c3d","status":"upToDate","pdbPath":"alpha/verb"},)"
                                R"({"uid":"a1b2c3d","status":"error","error":"Twice"},)"
                                R"({"uid":"a1b2c3d","status":"upToDate","pdbPath":"alpha/verb-2"}]})"));
    auto& form = showForm (makeDescription ("VST3", false));

    ASSERT_TRUE (clickButton (form, "Create PDB Entry"));
    ASSERT_TRUE (runMessagesUntil ([this] { return ! isFormOpen(); }));
    settle();

    EXPECT_EQ (shownAlerts (true), (juce::StringArray { "Success: Alpha Verb (information)", "Error: Twice (warning)",
                                                   "Success: Alpha Verb (information)" }));
    // However many results come back, the owner is called once, with all of them.
    EXPECT_EQ (createdCalls, 1);
    EXPECT_EQ (lastResponse.results.size(), 3u);
}

TEST_F (CreateProductEntryWindowTest, AFailedCallShowsItsErrorAndKeepsWhatWasEntered)
{
    loginToStandIn();
    auto& form = showForm (makeDescription ("VST3", false));
    findEditor (form, "Price").setText ("Free");
    // With the server gone the call fails to connect, and the form stays open with its fields as
    // entered.
    server.reset(); // nothing listens on its port any more

    ASSERT_TRUE (clickButton (form, "Create PDB Entry"));
    ASSERT_TRUE (runMessagesUntil ([] { return ! shownAlerts (true).isEmpty(); }));
    settle();

    EXPECT_EQ (shownAlerts (true),
               juce::StringArray { "Error: Failed to open a connection to the Zarvo server, check your internet connection. (warning)" });
    EXPECT_TRUE (isFormOpen());
    EXPECT_EQ (findEditor (form, "Price").getText(), "Free");
    EXPECT_EQ (createdCalls, 0);
}

TEST_F (CreateProductEntryWindowTest, ACancelledCreateShowsNothing)
{
    // Passing true holds the answer back, so the progress window is still up when Cancel is
    // pressed. TearDown releases it.
    loginToFaultServer (answer (R"({"status":"ok","goToUrl":"/z/","createPdbResult":[{"uid":"a1b2c3d","status":"upToDate"}]})", true));
    auto& form = showForm (makeDescription ("VST3", false));

    // Cancel in the progress window of the call, once it is up.
    ModalAnswerer cancel { "Cancel" };
    ASSERT_TRUE (clickButton (form, "Create PDB Entry"));
    ASSERT_TRUE (runMessagesUntil ([&cancel] { return cancel.getNumAnswered() == 1; }));
    // The one box answered was the progress window, so no alert had come up before it.
    EXPECT_EQ (cancel.getTitles(), juce::StringArray { "Creating entry..." });
    settle();

    EXPECT_TRUE (shownAlerts (true).isEmpty()) << shownAlerts (true).joinIntoString ("\n").toStdString();
    EXPECT_TRUE (isFormOpen());
    EXPECT_EQ (getTopModal(), window.getComponent());
    EXPECT_EQ (createdCalls, 0);
    // The request reached the server even though its answer never came back to the form, so
    // cancelling only drops the result.
    EXPECT_EQ (createRequests().size(), 1) << "the call was sent before it was cancelled";
}

TEST_F (CreateProductEntryWindowTest, CancelAndEscapeCloseTheDialogWithoutSending)
{
    loginToStandIn();

    auto& form = showForm (makeDescription ("VST3", false));
    ASSERT_TRUE (clickButton (form, "Cancel"));
    // A null window shows that the dialog deleted itself on Cancel.
    EXPECT_TRUE (runMessagesUntil ([this] { return window == nullptr; }));

    // Escape in an editor goes past it to the dialog window.
    auto& again = showForm (makeDescription ("VST3", false));
    auto& name = findEditor (again, "Name");
    name.grabKeyboardFocus();
    EXPECT_TRUE (pressKey (name, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (runMessagesUntil ([this] { return window == nullptr; }));

    settle();
    // Neither way of closing sends a request, shows an alert or calls the owner.
    EXPECT_TRUE (shownAlerts (true).isEmpty());
    EXPECT_TRUE (createRequests().isEmpty());
    EXPECT_EQ (createdCalls, 0);
}
