/*
 * Tests developer mode of the view: the options-menu switch, the developer bar and its layout,
 * which plug-ins the table shows, and the report requests that Update Zarvo sends to the server's
 * report path. openSynced logs in, adds three plug-ins from two developers, and syncs until
 * Wavefin leaves the unsynced status, then forgets the recorded requests. updateAndConfirm clicks
 * the bar's button, answers the confirmation with OK, waits for one more report request and
 * returns the question's text. Further tests cover the context-menu update, the entry form's size
 * limits, applying a create answer, and failed or cancelled updates against a scripted fault
 * server.
 */
#include "ViewFixture.h"

#include "zarvo/ui/entryform/CreateProductEntryComponent.h"
#include "zarvo/ui/view/DeveloperModeComponent.h"

#include "support/ChangeCounter.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
constexpr int spaceVerb = 0x41635631;   // Acme Audio (developer 17), 1.2.0 in the database
constexpr int tapeEcho = 0x41635632;    // Acme Audio, 2.0.1
constexpr int wavefin = 0x42465331;     // Bluefin Sound (developer 23)
constexpr int newAcme = 0x41635639;     // Acme Audio, not in the database yet
constexpr int newAcme2 = 0x4163563a;

// Every update posts here; requestsTo counts the requests and lastBodyOf reads the newest body.
const juce::String reportPath { "/myzarvo/api/v0/report" };

// The report body lists uids in this hex form, so the expected lists are built with it.
juce::String hex (int uid)      { return juce::String::toHexString (uid); }

using DeveloperBar = DeveloperModeComponent;

class DeveloperModeTest : public ViewTest
{
protected:
    /** Logs in and fills the list with synced plug-ins of two developers. */
    void openSynced (const juce::String& user, const juce::String& password)
    {
        ASSERT_TRUE (open (user, password));
        addPlugins ({ makePlugin (spaceVerb, "Space Verb", "Acme Audio", "1.3"),
                      makePlugin (tapeEcho, "Tape Echo", "Acme Audio", "2.0.1"),
                      makePlugin (wavefin, "Wavefin", "Bluefin Sound", "1.6", "CLAP") });
        view->syncAll();
        // Waits until Wavefin's status is no longer unsynced, taking that as the sign that the
        // sync answer has been applied.
        ASSERT_TRUE (runMessagesUntil ([this]
        {
            const auto plugin = stored->getPluginList().find (wavefin);
            return plugin->getProductEntry().status != ProductEntry::Status::unsynced;
        }));
        settle();
        // On failure the alert texts are printed joined, so a sync error shows in the test output.
        ASSERT_TRUE (shownAlerts().isEmpty()) << shownAlerts().joinIntoString ("\n").toStdString();
        // Called after the sync so that later request counts and bodies start from this point, not
        // from the login and sync traffic.
        forgetRequests();
    }

    DeveloperBar& getBar() const
    {
        auto* bar = find<DeveloperBar> (*view);
        jassert (bar != nullptr);
        return *bar;
    }

    /** Chooses "Developer Mode" in the options menu; false when it is not there. */
    bool chooseDeveloperModeItem() const
    {
        // Builds the menu fresh on each call, so it reflects the current mode; the item is run
        // through its action, as a menu click would, and an item with no action is passed over.
        auto menu = view->createOptionsMenu();

        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            if (items.getItem().text == "Developer Mode" && items.getItem().action != nullptr)
            {
                items.getItem().action();
                return true;
            }
        }

        return false;
    }

    juce::TextButton& getDashboardButton() const     { return *find<juce::TextButton> (*view, "Developer Dashboard"); }

    juce::StringArray shownRows() const
    {
        // Reads the model rather than the painted rows, so plug-ins the mode or search leaves out
        // are absent.
        auto& model = getTable().getTableModel();
        juce::StringArray names;

        for (int row = 0; row < model.getNumRows(); ++row)
            names.add (model.getPlugin (row)->getDescription().name);

        // Sorted so that comparisons do not depend on the table's sort column; sort(false)
        // compares case-sensitively.
        names.sort (false);
        return names;
    }

    /** "Update Zarvo" and OK in its question; the question's message. */
    juce::String updateAndConfirm()
    {
        EXPECT_TRUE (clickButton (getBar(), "Update Zarvo"));
        // With no question the caller gets "no question", which then fails its message checks.
        auto* question = waitForModal<juce::AlertWindow>();

        if (question == nullptr)
            return "no question";

        EXPECT_EQ (question->getName(), "Update the Zarvo Product Database?");
        const auto message = getAlertMessage (*question);
        // Counted before OK, so the wait below ends on the request this confirmation caused and
        // not on an earlier one.
        const auto requestsBefore = requestsTo (reportPath).size();
        EXPECT_TRUE (clickButton (*question, "OK"));
        EXPECT_TRUE (runMessagesUntil ([&] { return requestsTo (reportPath).size() > requestsBefore; }));
        settle();
        return message;
    }
};
} // namespace

TEST_F (DeveloperModeTest, ADeveloperSeesTheBarTheSelectColumnAndOnlyHisPlugins)
{
    openSynced ("dev", "dev-password");
    EXPECT_FALSE (getDashboardButton().isVisible());
    EXPECT_FALSE (getBar().isVisible());
    EXPECT_FALSE (getTable().isSelectColumnVisible());
    // With the mode off, the developer sees all three plug-ins, including Wavefin of developer 23.
    EXPECT_EQ (shownRows(), juce::StringArray ("Space Verb", "Tape Echo", "Wavefin"));

    // Switched on as the user does, through the options menu.
    ASSERT_TRUE (chooseDeveloperModeItem());
    // Gives the mode change 50 ms of message dispatch before the checks.
    runMessagesFor (50);
    EXPECT_TRUE (getDashboardButton().isShowing());
    EXPECT_TRUE (getBar().isShowing());
    EXPECT_TRUE (getTable().isSelectColumnVisible());
    // In developer mode the dev account sees only Acme Audio's two plug-ins.
    EXPECT_EQ (shownRows(), juce::StringArray ("Space Verb", "Tape Echo"));

    // The dashboard button takes its room in the toolbar, beside "Help".
    EXPECT_LT (getDashboardButton().getRight(), find<juce::TextButton> (*view, "Help")->getX());
    EXPECT_GT (getDashboardButton().getX(), find<juce::TextButton> (*view, "MyZarvo Home")->getRight());

    // The bar's controls stand in right-aligned rows along its bottom, in their order; at
    // this width "Update Zarvo" and "Cancel" wrap into a second row.
    auto& bar = getBar();
    // The empty entry stands for the OS combo box, which has no text to find it by; "OS: " is
    // found by its text, like the buttons.
    const juce::StringArray order { "Select All", "Select None", "OS: ", "", "Update Zarvo", "Cancel" };
    std::vector<juce::Component*> controls;

    for (const auto& text : order)
        controls.push_back (text.isEmpty() ? (juce::Component*) &bar.getOsComboBox() : find<juce::Component> (bar, text));

    for (size_t i = 0; i < controls.size(); ++i)
    {
        ASSERT_NE (controls[i], nullptr) << order[(int) i];
        EXPECT_EQ (controls[i]->getHeight(), 28) << order[(int) i];
        // A control ends its row when it is the last one or when the next one sits at another y.
        // For example, once "Update Zarvo" wraps, the combo box at index 3 ends the first row and
        // must end 5 short of the bar's right edge.
        const auto endsRow = i + 1 == controls.size() || controls[i + 1]->getY() != controls[i]->getY();

        if (endsRow)
        {
            EXPECT_EQ (controls[i]->getRight(), bar.getWidth() - 5) << order[(int) i];
        }
        else
        {
            // Neighbours within a row are 10 apart.
            EXPECT_EQ (controls[i + 1]->getX(), controls[i]->getRight() + 10) << order[(int) i];
        }

        if (i > 0)
        {
            // Rows only move downward in the listed order.
            EXPECT_GE (controls[i]->getY(), controls[i - 1]->getY()) << order[(int) i];
        }
    }

    // Index 2 is the "OS: " component and index 3 the combo box.
    EXPECT_EQ (controls[2]->getWidth(), 120);
    EXPECT_EQ (controls[3]->getWidth(), 240);
    EXPECT_EQ (controls.back()->getBottom(), bar.getHeight() - 10);
    // The second row starts 20 below the first row's bottom, and its last control ends 10 above
    // the bar's bottom.
    EXPECT_EQ (controls[4]->getY(), controls[3]->getBottom() + 20) << "the second row";
    EXPECT_FALSE (find<juce::TextButton> (getBar(), "Update Zarvo")->isEnabled()) << "nothing is ticked yet";

    // The bar's controls stand at its bottom; the table ends 10 above them.
    const auto controlsTop = getBar().getSelectAllButton().getY();
    // The controls must lie in the bar's lower half, with the table ending 10 above their top.
    EXPECT_GT (controlsTop, getBar().getHeight() / 2);
    EXPECT_EQ (getTable().getBottom(), controlsTop - 10);

    // Its "Cancel" switches it off again, and so does the menu item.
    ASSERT_TRUE (chooseDeveloperModeItem());
    runMessagesFor (50);
    EXPECT_FALSE (getBar().isVisible());
    EXPECT_EQ (shownRows(), juce::StringArray ("Space Verb", "Tape Echo", "Wavefin"));
    // Switched back on directly, so that the bar's Cancel can be tested on its own.
    view->setDeveloperMode (true);
    runMessagesFor (50);
    ASSERT_TRUE (clickButton (getBar(), "Cancel"));
    runMessagesFor (50);
    EXPECT_FALSE (getDashboardButton().isVisible());
    EXPECT_FALSE (getBar().isVisible());
    EXPECT_FALSE (getTable().isSelectColumnVisible());
    EXPECT_EQ (shownRows(), juce::StringArray ("Space Verb", "Tape Echo", "Wavefin"));
}

// An admin account in developer mode sees all three plug-ins, including the other developer's
// Wavefin.
TEST_F (DeveloperModeTest, AnEditorForAllDevelopersSeesEveryPlugin)
{
    openSynced ("admin", "admin-password");
    view->setDeveloperMode (true);
    runMessagesFor (50);

    EXPECT_TRUE (getBar().isShowing());
    EXPECT_TRUE (getDashboardButton().isShowing());
    EXPECT_EQ (shownRows(), juce::StringArray ("Space Verb", "Tape Echo", "Wavefin"));
}

TEST_F (DeveloperModeTest, UpdateSendsTheTickedShownPluginsForTheChosenSystem)
{
    openSynced ("dev", "dev-password");
    view->setDeveloperMode (true);
    runMessagesFor (50);
    auto& combo = getBar().getOsComboBox();
    // The system the program runs on is chosen until the developer picks another.
    EXPECT_EQ (combo.getText(), "Linux");

    ASSERT_TRUE (clickButton (getBar(), "Select All"));
    runMessagesFor (50);
    EXPECT_TRUE (find<juce::TextButton> (getBar(), "Update Zarvo")->isEnabled());

    // Each combo item paired with the value expected in updateOSes; only "All" is sent with a
    // different spelling, lower-case "all".
    const struct { const char* item; const char* sent; } choices[] = {
        { "All", "all" }, { "macOS", "macOS" }, { "Windows", "Windows" }, { "Linux", "Linux" } };

    for (const auto& choice : choices)
    {
        SCOPED_TRACE (choice.item);

        // Selects the item by its text, so the test does not depend on the combo's item order.
        for (int i = 0; i < combo.getNumItems(); ++i)
            if (combo.getItemText (i) == choice.item)
                combo.setSelectedItemIndex (i);

        const auto message = updateAndConfirm();
        // Space Verb and Tape Echo are the only rows shown, so Select All ticks two.
        EXPECT_TRUE (message.endsWith ("2 selected plugins will be sent.")) << message;

        const auto body = lastBodyOf (reportPath);
        EXPECT_EQ (body["updateOSes"].toString(), choice.sent);
        EXPECT_EQ (reportedUids (body), juce::StringArray (hex (spaceVerb), hex (tapeEcho)));
        EXPECT_TRUE (shownAlerts().isEmpty()) << shownAlerts().joinIntoString ("\n").toStdString();

        // The first update took the newer local Space Verb into the database, and the table
        // marks what its answer changed.
        const auto spaceVerbNow = *stored->getPluginList().find (spaceVerb);
        // The local version 1.3 replaced 1.2.0 in the database after the first round, and later
        // rounds find it unchanged.
        EXPECT_EQ (spaceVerbNow.getProductEntry().pdbVersion, "1.3");

        // The mark is checked only in the first round, "All".
        if (juce::String (choice.item) == "All")
        {
            EXPECT_TRUE (getTable().getTableModel().isMarked (spaceVerbNow));
        }
    }
}

TEST_F (DeveloperModeTest, UpdateLeavesOutTickedPluginsThatTheTableDoesNotShow)
{
    openSynced ("dev", "dev-password");
    view->setDeveloperMode (true);
    runMessagesFor (50);
    ASSERT_TRUE (clickButton (getBar(), "Select All"));
    runMessagesFor (50);

    // Both stay ticked, but the search shows only one of them.
    getTable().setSearchText ("Tape");
    runMessagesFor (50);
    // Both stay ticked even though only Tape Echo is shown.
    ASSERT_EQ (getTable().getCheckedPlugins().size(), 2u);

    const auto message = updateAndConfirm();
    // The wording is singular for one plug-in, and the sent uid list holds only the ticked row
    // that is shown.
    EXPECT_TRUE (message.endsWith ("1 selected plugin will be sent.")) << message;
    EXPECT_EQ (reportedUids (lastBodyOf (reportPath)), juce::StringArray (hex (tapeEcho)));

    // With no ticked plug-in in sight the button cannot be pressed.
    getTable().setSearchText ("Wavefin");
    runMessagesFor (50);
    EXPECT_FALSE (find<juce::TextButton> (getBar(), "Update Zarvo")->isEnabled());
}

TEST_F (DeveloperModeTest, TheContextMenuUpdateSendsTheRunningSystemWhateverTheBarShows)
{
    openSynced ("dev", "dev-password");
    const auto plugin = *stored->getPluginList().find (spaceVerb);
    // The item is tested on a synced entry that has a developer id.
    ASSERT_NE (plugin.getProductEntry().pdbDevId, 0);

    // Developer mode is off; the item is there all the same.
    auto menu = view->createItemMenu (plugin);
    bool invoked = false;

    // Runs the item's action as a click would; the ASSERT inside ends the test if the item is
    // disabled.
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        if (items.getItem().text == "Update Zarvo Product Database Entry")
        {
            ASSERT_TRUE (items.getItem().isEnabled);
            items.getItem().action();
            invoked = true;
        }
    }

    ASSERT_TRUE (invoked);
    // Exactly one report request is expected, since the requests were forgotten after the sync.
    ASSERT_TRUE (runMessagesUntil ([this] { return requestsTo (reportPath).size() == 1; }));
    settle();

    const auto body = lastBodyOf (reportPath);
    // The item sends the running system, here Linux, and not the bar's choice.
    EXPECT_EQ (body["updateOSes"].toString(), "Linux");
    EXPECT_EQ (reportedUids (body), juce::StringArray (hex (spaceVerb)));
    EXPECT_TRUE (shownAlerts().isEmpty()) << shownAlerts().joinIntoString ("\n").toStdString();
}

TEST_F (DeveloperModeTest, TheEntryFormOpensAt740By680AndCannotBeMadeSmaller)
{
    ASSERT_TRUE (open ("dev", "dev-password"));
    view->createProductEntry (makePlugin (newAcme, "New Verb", "Acme Audio", "1.0"));

    auto* window = waitForModal<juce::DialogWindow>();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Create Zarvo Product Database Entry");
    EXPECT_TRUE (window->isResizable());

    auto* form = dynamic_cast<CreateProductEntryComponent*> (window->getContentComponent());
    ASSERT_NE (form, nullptr);
    EXPECT_EQ (form->getWidth(), 740);
    EXPECT_EQ (form->getHeight(), 680);

    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (limits->getMinimumWidth(), 740);
    EXPECT_EQ (limits->getMinimumHeight(), 680);
    EXPECT_EQ (limits->getMaximumWidth(), 10000);
    EXPECT_EQ (limits->getMaximumHeight(), 10000);

    // As a drag of its corner would.
    window->setBoundsConstrained (window->getBounds().withSize (300, 200));
    EXPECT_GE (window->getWidth(), 740);
    EXPECT_GE (window->getHeight(), 680);
}

TEST_F (DeveloperModeTest, ACreateAnswerAppliesEachCreatedEntryAndLeavesTheErrorsToTheForm)
{
    ASSERT_TRUE (open ("dev", "dev-password"));
    addPlugins ({ makePlugin (newAcme, "New Verb", "Acme Audio", "1.0"),
                  makePlugin (newAcme2, "New Echo", "Acme Audio", "2.0"),
                  makePlugin (wavefin, "Wavefin", "Bluefin Sound", "1.6", "CLAP") });

    // The real service's answer: two entries created, one refused (not the caller's brand).
    CreateProductRequest request;
    request.os = CreateProductRequest::OperatingSystem::Linux;

    // Wavefin is second in the request, so results[1] is its refusal, held as a string rather than
    // as a created entry.
    for (const auto& [uid, name, brand, version] : { std::tuple { newAcme, "New Verb", "Acme Audio", "1.0" },
                                                     { wavefin, "Wavefin", "Bluefin Sound", "1.6" },
                                                     { newAcme2, "New Echo", "Acme Audio", "2.0" } })
    {
        CreateProductRequest::Product product;
        product.uid = uid;
        product.name = name;
        product.brand = brand;
        product.version = version;
        request.products.push_back (product);
    }

    auto answer = api->createProductEntry (request);
    ASSERT_TRUE (answer.hasValue()) << answer.getErrorMessage();
    ASSERT_EQ (answer.getValue().results.size(), 3u);
    ASSERT_TRUE (std::holds_alternative<juce::String> (answer.getValue().results[1]));

    // Counts the list's change messages, so the test can see the answer was applied with notice.
    ChangeCounter changes (stored->getPluginList());
    view->onProductEntryCreated (answer.getValue());
    runMessagesFor (100);

    for (const auto uid : { newAcme, newAcme2 })
    {
        const auto entry = stored->getPluginList().find (uid)->getProductEntry();
        EXPECT_EQ (entry.status, ProductEntry::Status::upToDate) << hex (uid);
        // 17 is Acme Audio's developer id, the brand of the caller.
        EXPECT_EQ (entry.pdbDevId, 17) << hex (uid);
    }

    // The refused Wavefin keeps its unsynced status, and no alert appears, since its error is left
    // to the form.
    EXPECT_EQ (stored->getPluginList().find (wavefin)->getProductEntry().status, ProductEntry::Status::unsynced);
    EXPECT_GE (changes.count, 1);
    EXPECT_TRUE (shownAlerts().isEmpty());
}

TEST_F (DeveloperModeTest, AFailedUpdateShowsOneErrorAndACancelledOneNothing)
{
    // For each case: the scripted report answer, whether the server holds it back, and the
    // expected alert. nullptr means no alert; an empty string means any text that starts with
    // "Error: ".
    const struct { const char* answer; bool held; const char* shown; } cases[] = {
        { R"({"status":"error","error":"Not your plugin"})", false, "Error: Not your plugin" },
        { "not JSON at all", false, "" },   // some error text, whatever the client says
        { R"({"status":"ok","products":[{"uid":"41635631","pdbVersion":"9.0","status":"localNewer"}]})", true, nullptr },
    };

    // The fault server's login answer gives the dev account developer 17, Acme Audio.
    useFaultServer (R"({"status":"ok","token":"tok","expires":"never","devs":[{"id":17,"name":"Acme Audio","aka":[]}]})");
    ASSERT_TRUE (open ("dev", "dev-password"));
    auto plugin = makePlugin (spaceVerb, "Space Verb", "Acme Audio", "1.3");
    addPlugins ({ plugin });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.answer);
        // Scripts the next report answer; when held is set, the reply is kept back until it is
        // released.
        server->script (reportPath, scriptedAnswer (c.answer, c.held));
        std::unique_ptr<ModalAnswerer> cancel;

        // In the held case, a ModalAnswerer presses Cancel on the progress window when it appears.
        if (c.held)
            cancel = std::make_unique<ModalAnswerer> ("Cancel");

        view->updateProductEntry (*stored->getPluginList().find (spaceVerb));
        settle();

        if (c.shown == nullptr)
        {
            // The only modal seen is the progress window, and cancelling it shows no alert.
            EXPECT_EQ (cancel->getTitles(), juce::StringArray ("Updating Zarvo..."));
            EXPECT_TRUE (shownAlerts().isEmpty()) << shownAlerts().joinIntoString ("\n").toStdString();
            // Releases the held answer once the cancel has been checked.
            server->postJson ("/_fault/release", juce::var (new juce::DynamicObject()));
        }
        else
        {
            const auto alerts = shownAlerts();
            ASSERT_EQ (alerts.size(), 1);
            EXPECT_TRUE (alerts[0].startsWith ("Error: ")) << alerts[0];

            if (juce::String (c.shown).isNotEmpty())
            {
                EXPECT_EQ (alerts[0], c.shown);
            }
        }

        dismissAllModals();
        // Neither an error nor a cancelled update changes the stored status, which stays unsynced.
        EXPECT_EQ (stored->getPluginList().find (spaceVerb)->getProductEntry().status, ProductEntry::Status::unsynced);
    }
}
