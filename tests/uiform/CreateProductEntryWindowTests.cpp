#include "FormTestHelpers.h"
#include "ServerProcess.h"
#include "support/Display.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// Builds a scripted reply for the fault server: an object holding the text to send as "body" and a
// "hold" flag, which defaults to false.
juce::var answer (const juce::String& body, bool held = false)
{
    juce::DynamicObject::Ptr behaviour (new juce::DynamicObject());
    behaviour->setProperty ("body", body);
    behaviour->setProperty ("hold", held);
    return juce::var (behaviour.get());
}

/** The alert boxes on screen, oldest first, as "title: message (icon)". */
juce::StringArray shownAlerts()
{
    juce::StringArray alerts;
    auto& modal = *juce::ModalComponentManager::getInstance();

    // Modal index 0 is the most recently shown component, so counting down from the last index
    // lists the alerts oldest first.
    for (int i = modal.getNumModalComponents(); --i >= 0;)
    {
        // Skips modal components that are not alerts, such as the dialog window itself, and skips
        // alerts that are hidden.
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)); alert != nullptr && alert->isVisible())
        {
            const auto icon = alert->getAlertType() == juce::MessageBoxIconType::WarningIcon ? "warning"
                            : alert->getAlertType() == juce::MessageBoxIconType::InfoIcon    ? "information"
                                                                                             : "other";
            // The window describes itself as its title, ". " and its message.
            const auto message = alert->getDescription().fromFirstOccurrenceOf (alert->getName() + ". ", false, false);
            // With the title "Error" and the description "Error. Twice", this adds "Error: Twice
            // (warning)". If the "title. " prefix is absent, the message part comes out empty.
            alerts.add (alert->getName() + ": " + message + " (" + icon + ")");
        }
    }

    return alerts;
}

/** Lets the asynchronous message boxes come up. */
void settle()
{
    // Runs the loop for a fixed 300 ms rather than until a condition, because some tests expect
    // that no alert ever appears.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
}

/** The form in its dialog window, as the main view shows it, for a logged-in client. */
class CreateProductEntryWindowTest : public testing::Test
{
protected:
    static void SetUpTestSuite()    { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    void SetUp() override
    {
        ZARVO_SKIP_WITHOUT_DISPLAY();
    }

    void TearDown() override
    {
        // The SafePointer becomes null once a closed dialog has deleted itself, so only a window
        // that is still open is deleted here.
        if (window != nullptr)
            delete window.getComponent();

        // Closes any alerts left on screen so they don't leak into the next test, then waits up to
        // 5 seconds for the modal stack to empty.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }, 5000);
        // Every dialog task started by the form must have finished before the API objects and the
        // server are released below.
        EXPECT_TRUE (pumpUntil ([] { return DialogTask::getNumAbandonedTasks() == 0; }));
        api.reset();
        server.reset();
    }

    void loginTo (std::unique_ptr<ServerProcess> serverToUse, const juce::String& user, const juce::String& password)
    {
        // The fixture owns the server, so a test can reset it partway through, as the failed-call
        // test does.
        server = std::move (serverToUse);
        ASSERT_TRUE (server->isRunning());

        // Logs in synchronously; if the login fails, the test ends with the API's error message.
        auto login = MyZarvoApi::login (server->getRoot(), user, password, nullptr);
        ASSERT_TRUE (login.hasValue()) << login.getErrorMessage();
        api = std::move (login).getValue();
        apiDialog = std::make_unique<MyZarvoApiDialog> (api.get(), nullptr);
    }

    /** Opens the form for the plug-in in a resizable dialog window of 740 x 680. */
    CreateProductEntryComponent& showForm (const juce::PluginDescription& description)
    {
        // The created callback counts its calls and keeps the last response, which the tests check
        // for 0 or 1 calls.
        auto form = std::make_unique<CreateProductEntryComponent> (*apiDialog, PluginInformation (description), stored.settings,
                                                                   [this] (const CreateProductResponse& response)
                                                                   {
                                                                       ++createdCalls;
                                                                       lastResponse = response;
                                                                   });
        form->setSize (740, 680);
        // A raw pointer is kept because ownership passes to the launch options below; the form
        // then lives as long as the window does.
        auto* formPointer = form.get();

        juce::DialogWindow::LaunchOptions options;
        options.dialogTitle = "Create Product Database Entry";
        options.content.setOwned (form.release());
        options.resizable = true;
        // launchAsync returns at once; window becomes null when the dialog deletes itself on
        // close.
        window = options.launchAsync();
        return *formPointer;
    }

    bool isFormOpen() const
    {
        return window != nullptr && window->isVisible();
    }

    /** The texts the server received for the create route, oldest first. */
    juce::Array<juce::var> createRequests (const juce::String& recordRoute) const
    {
        juce::Array<juce::var> found;
        // The server returns the requests it logged as an array of objects with "path" and "body".
        // Only create calls are kept, each with its body parsed. A reply that is not an array
        // gives an empty list.
        const auto recorded = server->getJson (recordRoute);

        if (auto* requests = recorded.getArray())
            for (auto& request : *requests)
                if (request["path"].toString() == "/myzarvo/api/v0/create")
                    found.add (juce::JSON::parse (request["body"].toString()));

        return found;
    }

    // One GUI initialiser serves the whole suite; it is created in SetUpTestSuite and freed in
    // TearDownTestSuite.
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    TemporarySettings stored;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<MyZarvoApi> api;
    std::unique_ptr<MyZarvoApiDialog> apiDialog;
    juce::Component::SafePointer<juce::DialogWindow> window;
    int createdCalls = 0;
    CreateProductResponse lastResponse;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> CreateProductEntryWindowTest::gui;
} // namespace

//==============================================================================
TEST_F (CreateProductEntryWindowTest, TheStandInReceivesTheRequestTheFormBuilt)
{
    loginTo (ServerProcess::startStandIn(), "dev1", "dev1-pass");
    auto& form = showForm (makeDescription ("VST3", false));

    findEditor (form, "Name").setText ("Alpha Verb Deluxe");
    findEditor (form, "Price").setText (juce::String::fromUTF8 ("$99.99 / \xe2\x82\xac" "99.99"));
    findEditor (form, "Screenshot URL").setText ("https://images.example.com/alpha.png");
    click (findToggle (form, "macOS"));
    click (findToggle (form, "Apple Silicon / Universal Binary"));
    click (findToggle (form, "CLAP"));
    // The expected request is taken before the click, so the comparison checks what reached the
    // server against what the form built.
    const auto expected = juce::JSON::toString (form.makeRequest().toJson(), true);

    findTextButton (form, "Create PDB Entry").triggerClick();
    // A successful create both sends the request and closes the window, so the test waits for
    // both.
    ASSERT_TRUE (pumpUntil ([this] { return ! createRequests ("/_standin/requests").isEmpty() && ! isFormOpen(); }));
    settle();

    const auto sent = createRequests ("/_standin/requests");
    ASSERT_EQ (sent.size(), 1);
    EXPECT_EQ (juce::JSON::toString (sent[0], true), expected);
    // The form reports the running system as "Linux" and lists it in createOSes after the ticked
    // macOS.
    EXPECT_EQ (sent[0]["os"].toString(), "Linux");
    EXPECT_EQ (juce::JSON::toString (sent[0]["createOSes"], true), R"(["macOS", "Linux"])");
    EXPECT_EQ (juce::JSON::toString (sent[0]["createOptions"], true), R"(["MacArm"])");
    EXPECT_EQ (sent[0]["products"][0]["uid"].toString(), "a1b2c3d");
    EXPECT_EQ (sent[0]["products"][0]["filename"].toString(), "/home/someone/.vst3/Alpha Verb.vst3");

    EXPECT_EQ (shownAlerts(), juce::StringArray { "Success: Alpha Verb Deluxe (information)" });
    EXPECT_EQ (createdCalls, 1);
    ASSERT_EQ (lastResponse.results.size(), 1u);
    // The uid text "a1b2c3d" is read as hex, giving 0x0a1b2c3d in the parsed result.
    EXPECT_EQ (std::get<ProductEntry> (lastResponse.results[0]).uid, 0x0a1b2c3d);
    EXPECT_EQ (lastResponse.goToUrl, "/z/?created=1");
}

TEST_F (CreateProductEntryWindowTest, ARefusedProductShowsTheServicesTextAndKeepsTheFormOpen)
{
    loginTo (ServerProcess::startStandIn(), "dev1", "dev1-pass");
    auto description = makeDescription ("VST3", false);
    description.manufacturerName = "Beta";
    auto& form = showForm (description);

    form.createEntry();
    settle();

    EXPECT_EQ (shownAlerts(), juce::StringArray { "Error: Beta is not one of your brands (warning)" });
    EXPECT_TRUE (isFormOpen());
    EXPECT_EQ (createdCalls, 0);
}

TEST_F (CreateProductEntryWindowTest, AnInvalidScreenshotAddressSendsNothing)
{
    loginTo (ServerProcess::startStandIn(), "dev1", "dev1-pass");
    auto& form = showForm (makeDescription ("VST3", false));
    // The address has no scheme, so the form rejects it before sending anything.
    findEditor (form, "Screenshot URL").setText ("www.example.com/shot.png");

    form.createEntry();
    settle();

    EXPECT_EQ (shownAlerts(), juce::StringArray { "Error: Screenshot URL is not valid (warning)" });
    EXPECT_TRUE (createRequests ("/_standin/requests").isEmpty());
    EXPECT_TRUE (isFormOpen());
    EXPECT_EQ (createdCalls, 0);
}

TEST_F (CreateProductEntryWindowTest, EveryResultIsShownAndTheOwnerHearsOnce)
{
    auto faultServer = ServerProcess::startFaultServer();
    // The login reply lists one developer; the create reply carries three results, of which the
    // middle one is an error.
    faultServer->script ("/myzarvo/api/v0/login", answer (R"({"status":"ok","token":"tok","expires":"never","devs":[{"id":7,"name":"Alpha","aka":[]}]})"));
    faultServer->script ("/myzarvo/api/v0/create", answer (R"({"status":"ok","goToUrl":"/z/","createPdbResult":[)"
                                                          R"({"uid":"a1b2c3d","status":"upToDate","pdbPath":"alpha/verb"},)"
                                                          R"({"uid":"a1b2c3d","status":"error","error":"Twice"},)"
                                                          R"({"uid":"a1b2c3d","status":"upToDate","pdbPath":"alpha/verb-2"}]})"));
    loginTo (std::move (faultServer), "dev", "pass");
    auto& form = showForm (makeDescription ("VST3", false));

    form.createEntry();
    settle();

    // Each result gets its own alert in result order, while the callback runs once with all three,
    // and the form closes even though one result failed.
    EXPECT_EQ (shownAlerts(), (juce::StringArray { "Success: Alpha Verb (information)", "Error: Twice (warning)",
                                                   "Success: Alpha Verb (information)" }));
    EXPECT_EQ (createdCalls, 1);
    EXPECT_EQ (lastResponse.results.size(), 3u);
    EXPECT_FALSE (isFormOpen());
}

TEST_F (CreateProductEntryWindowTest, AFailedCallShowsItsErrorAndKeepsWhatWasEntered)
{
    loginTo (ServerProcess::startStandIn(), "dev1", "dev1-pass");
    auto& form = showForm (makeDescription ("VST3", false));
    findEditor (form, "Price").setText ("Free");
    // With the server gone, the create call cannot connect.
    server.reset(); // nothing listens on its port any more

    form.createEntry();
    settle();

    EXPECT_EQ (shownAlerts(),
               juce::StringArray { "Error: Failed to open a connection to the Zarvo server, check your internet connection. (warning)" });
    EXPECT_TRUE (isFormOpen());
    // The failed call leaves the text in the editors as it was.
    EXPECT_EQ (findEditor (form, "Price").getText(), "Free");
    EXPECT_EQ (createdCalls, 0);
}

TEST_F (CreateProductEntryWindowTest, CancelAndEscapeCloseTheDialogWithoutSending)
{
    loginTo (ServerProcess::startStandIn(), "dev1", "dev1-pass");

    auto& form = showForm (makeDescription ("VST3", false));
    findTextButton (form, "Cancel").triggerClick();
    EXPECT_TRUE (pumpUntil ([this] { return ! isFormOpen(); }, 5000));

    // Escape in an editor goes past it to the dialog window.
    auto& again = showForm (makeDescription ("VST3", false));
    auto& name = findEditor (again, "Name");
    // The dialog needs a native peer, because the second Escape is sent through that peer.
    ASSERT_NE (window->getPeer(), nullptr);
    // The editor does not consume Escape itself, so the key can travel on to its parents.
    EXPECT_FALSE (name.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    name.grabKeyboardFocus();
    // Sent through the peer while the editor has focus, Escape reaches the dialog window, which
    // closes.
    EXPECT_TRUE (window->getPeer()->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (pumpUntil ([this] { return ! isFormOpen(); }, 5000));

    settle();
    // Neither way of closing shows an alert, sends a request or calls the owner.
    EXPECT_TRUE (shownAlerts().isEmpty());
    EXPECT_TRUE (createRequests ("/_standin/requests").isEmpty());
    EXPECT_EQ (createdCalls, 0);
}
