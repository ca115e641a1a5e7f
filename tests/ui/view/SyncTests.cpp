/*
 * Tests the view's sync with the web service and its opening of external links. Each test logs a
 * view in, adds demo plug-ins, starts a sync by a click or a call, then checks the test server's
 * recorded requests and the stored statuses and marks. The demo list holds plug-ins the database
 * knows at various versions, one it does not know, one by a maker that is left out of reports and
 * one excluded by hand, so a single sync reaches every status. defunctChildren reads this
 * process's /proc entries to find child processes that ended but were never reaped.
 */
#include "ViewFixture.h"

#include "zarvo/ui/browser/LeavingZarvoWebsiteDialog.h"
#include "zarvo/web/SystemInformation.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// Plug-in ids. The trailing comments give the version the test database holds, which is compared
// with each plug-in's own version in demoPlugins.
constexpr int spaceVerb = 0x41635631;   // 1.2.0 in the database
constexpr int tapeEcho = 0x41635632;    // 2.0.1
constexpr int wavefin = 0x42465331;     // 1.5.2
constexpr int unknown = 0x7a7a7a01;     // not in the database
constexpr int applePlugin = 0x41504c31;
constexpr int excludedPlugin = 0x45584331;

// Every report request goes to this path; requestsTo and lastBodyOf pick recorded requests out by
// it.
const juce::String reportPath { "/myzarvo/api/v0/report" };

std::vector<PluginInformation> demoPlugins()
{
    // Excluded by its own flag, so it must never appear in a report body.
    auto excluded = makePlugin (excludedPlugin, "Left Out", "Acme Audio", "1.0");
    excluded.setExcludedFromSync (true);

    // The versions are chosen against the database. Space Verb's 1.2.0 equals it, giving upToDate.
    // Tape Echo's 2.1 is above 2.0.1, giving localNewer. Wavefin's 1.0 is below 1.5.2, giving
    // pdbNewer.
    return { makePlugin (spaceVerb, "Space Verb", "Acme Audio", "1.2.0"),
             makePlugin (tapeEcho, "Tape Echo", "Acme Audio", "2.1"),
             makePlugin (wavefin, "Wavefin", "Bluefin Sound", "1.0", "CLAP"),
             makePlugin (unknown, "Homebrew", "apple", "0.1"),        // not the maker "Apple"
             makePlugin (applePlugin, "AUGraphicEQ", "Apple", "1.0"),
             excluded };
}

// The ids in the hex text form the tests expect to find in report bodies.
juce::String hex (int uid)      { return juce::String::toHexString (uid); }

// A plug-in missing from the list counts as unsynced, so a wait for a status change cannot pass
// because an entry is missing.
ProductEntry::Status statusOf (StoredInformation& stored, int uid)
{
    const auto plugin = stored.getPluginList().find (uid);
    return plugin.has_value() ? plugin->getProductEntry().status : ProductEntry::Status::unsynced;
}

using Status = ProductEntry::Status;

/** The children of this process that have ended and were never reaped, as "pid (name)".
    JUCE's window system leaves a "gsettings" unreaped when it outlasts its 200 ms wait (on a
    busy machine), whatever the view does: those are left out. */
juce::StringArray defunctChildren()
{
    juce::StringArray defunct;

    // Each thread of this process has a children file listing the children it started; reading
    // every thread's file covers the whole process.
    for (const auto& task : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
    {
        for (const auto& pid : juce::StringArray::fromTokens (task.getFile().getChildFile ("children").loadFileAsString(), false))
        {
            // "pid (name) state ...": the name may hold spaces and brackets.
            const auto stat = juce::File ("/proc/" + pid + "/stat").loadFileAsString();
            // Searching from the end finds the bracket that really closes the name; the state
            // letter comes after it.
            const auto afterName = stat.lastIndexOfChar (')');

            // State Z is an ended child not yet reaped; for "1234 (cat) Z ..." the entry "1234
            // (cat)" is added.
            if (afterName > 0 && stat.substring (afterName + 1).trim().startsWithChar ('Z')
                && ! stat.startsWith (pid + " (gsettings)"))
                defunct.add (stat.substring (0, afterName + 1));
        }
    }

    return defunct;
}

class SyncTest : public ViewTest {};
} // namespace

TEST_F (SyncTest, SyncReportsTheListAndShowsTheAnswersStatusesAndMarks)
{
    ASSERT_TRUE (open ("demo", "demo-password"));
    addPlugins (demoPlugins());
    forgetRequests();

    ASSERT_TRUE (clickButton (*view, "Sync With Zarvo"));
    // The wait ends on the first status change; settle then lets the rest of the answer be applied
    // before anything is checked.
    ASSERT_TRUE (runMessagesUntil ([&] { return statusOf (*stored, spaceVerb) != Status::unsynced; }));
    settle();
    EXPECT_TRUE (shownAlerts().isEmpty()) << shownAlerts().joinIntoString ("\n").toStdString();

    const auto requests = requestsTo (reportPath);
    ASSERT_EQ (requests.size(), 1);
    const auto body = juce::JSON::parse (requests[0]["body"].toString());
    // The plug-in by the maker "Apple" and the excluded one are left out, while the one unknown to
    // the database is still reported.
    EXPECT_EQ (reportedUids (body), juce::StringArray (hex (spaceVerb), hex (tapeEcho), hex (wavefin), hex (unknown)));
    EXPECT_EQ (body["request"].toString(), "all");

    // The system information of the running machine.
    const auto* system = body["system"].getDynamicObject();
    ASSERT_NE (system, nullptr);
    EXPECT_EQ (system->getProperty ("osVersion").toString(), getWindowsVersion());
    EXPECT_EQ (system->getProperty ("is64bit").toString(), "true");
    EXPECT_TRUE (system->hasProperty ("displayWidth"));

    EXPECT_EQ (statusOf (*stored, spaceVerb), Status::upToDate);
    EXPECT_EQ (statusOf (*stored, tapeEcho), Status::localNewer);
    EXPECT_EQ (statusOf (*stored, wavefin), Status::pdbNewer);
    EXPECT_EQ (statusOf (*stored, unknown), Status::notFound);
    EXPECT_EQ (statusOf (*stored, applePlugin), Status::unsynced);
    EXPECT_EQ (statusOf (*stored, excludedPlugin), Status::unsynced);
    EXPECT_TRUE (stored->getBrandList().findBrand ("Acme Audio").has_value());

    auto& model = getTable().getTableModel();
    // The upToDate and pdbNewer plug-ins are shown marked; the unsynced one is not.
    for (const auto& [uid, marked] : { std::pair { spaceVerb, true }, { wavefin, true }, { applePlugin, false } })
        EXPECT_EQ (model.isMarked (*stored->getPluginList().find (uid)), marked) << hex (uid);
}

// The login's device id and a sync's system information once left five "cat" and an "lscpu"
// defunct under the program until it ended.
TEST_F (SyncTest, NoChildStaysDefunctAfterALoginAndASync)
{
    ASSERT_TRUE (open ("demo", "demo-password"));
    addPlugins (demoPlugins());
    forgetRequests();

    ASSERT_TRUE (clickButton (*view, "Sync With Zarvo"));
    ASSERT_TRUE (runMessagesUntil ([&] { return statusOf (*stored, spaceVerb) != Status::unsynced; }));
    ASSERT_EQ (requestsTo (reportPath).size(), 1);

    // An empty joined string means no unreaped child is left apart from the skipped gsettings. The
    // device id must equal what getUniqueDeviceId computes now.
    EXPECT_EQ (defunctChildren().joinIntoString (", "), "");
    EXPECT_EQ (api->getDeviceId(), getUniqueDeviceId());
}

// The format filter keeps only VST3, so the CLAP plug-in Wavefin is not reported and stays
// unsynced. The search text matches only Wavefin, yet the other plug-ins are still reported.
TEST_F (SyncTest, TheTablesFormatFilterNarrowsTheSyncButItsSearchDoesNot)
{
    ASSERT_TRUE (open ("demo", "demo-password"));
    addPlugins (demoPlugins());
    getTable().getTableModel().setFormatFilter ({ PluginFormat::Type::VST3 });
    getTable().setSearchText ("Wavefin");
    forgetRequests();

    view->syncAll();
    settle();

    EXPECT_EQ (reportedUids (lastBodyOf (reportPath)), juce::StringArray (hex (spaceVerb), hex (tapeEcho), hex (unknown)));
    EXPECT_EQ (statusOf (*stored, wavefin), Status::unsynced);
}

TEST_F (SyncTest, ASyncWithNothingToReportSaysSoAndSendsNothing)
{
    ASSERT_TRUE (open ("demo", "demo-password"));
    // Only the maker's own plug-in and one excluded by hand, so there is nothing to report and an
    // alert comes instead of a request.
    auto excluded = makePlugin (excludedPlugin, "Left Out", "Acme Audio", "1.0");
    excluded.setExcludedFromSync (true);
    addPlugins ({ makePlugin (applePlugin, "AUGraphicEQ", "Apple", "1.0"), excluded });
    forgetRequests();

    ASSERT_TRUE (clickButton (*view, "Sync With Zarvo"));
    ASSERT_NE (waitForModal<juce::AlertWindow>(), nullptr);
    settle();

    EXPECT_EQ (shownAlerts(), juce::StringArray ("Nothing to sync: There are no plugins to report to Zarvo."));
    EXPECT_TRUE (requestsTo (reportPath).isEmpty());

    // Nor from a menu with only the maker's own plug-in chosen.
    dismissAllModals();
    // An explicit selection passed to syncWithSystemInfo follows the same rule: one alert and
    // still no request.
    view->syncWithSystemInfo ({ makePlugin (applePlugin, "AUGraphicEQ", "Apple", "1.0") });
    settle();
    EXPECT_EQ (shownAlerts().size(), 1);
    EXPECT_TRUE (requestsTo (reportPath).isEmpty());
}

TEST_F (SyncTest, AFailedSyncShowsOneErrorAndChangesNothing)
{
    ASSERT_TRUE (open ("demo", "demo-password"));
    addPlugins (demoPlugins());
    // With the server gone the report call fails; exactly one error alert is expected and no
    // status changes.
    server.reset();     // no web service any more

    ASSERT_TRUE (clickButton (*view, "Sync With Zarvo"));
    // Waits for the alert named "Error" in particular, not for any alert.
    ASSERT_NE (waitForModal<juce::AlertWindow> ([] (juce::AlertWindow& alert) { return alert.getName() == "Error"; }), nullptr);
    settle();

    EXPECT_EQ (shownAlerts().size(), 1);
    EXPECT_EQ (statusOf (*stored, spaceVerb), Status::unsynced);
    EXPECT_FALSE (getTable().getTableModel().isMarked (*stored->getPluginList().find (spaceVerb)));
}

TEST_F (SyncTest, TheLeavingQuestionComesBeforeAnExternalLinkUntilTheUserSaysDontAskAgain)
{
    ASSERT_TRUE (open ("demo", "demo-password"));
    const juce::String link { "https://acme-audio.example/space-verb" };

    // "No" opens nothing, even with the toggle ticked.
    view->openExternalUrl (link);
    auto* question = waitForModal<juce::DialogWindow>();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "Leaving Zarvo website");
    // The question is a fixed-size dialog.
    EXPECT_FALSE (question->isResizable());
    find<juce::ToggleButton> (*question, "Don't ask again")->triggerClick();
    ASSERT_TRUE (clickButton (*question, "No"));
    ASSERT_TRUE (runMessagesUntil ([] { return getTopModal() == nullptr; }));
    EXPECT_TRUE (recorder.started.empty());
    // The setting stays true: the ticked toggle only takes effect together with "Yes".
    EXPECT_TRUE (stored->getSettings().getAskToLeaveZarvoWebsite());

    // "Yes" with "Don't ask again" opens it through the launcher and stops the question.
    view->openExternalUrl (link);
    question = waitForModal<juce::DialogWindow>();
    ASSERT_NE (question, nullptr);
    find<juce::ToggleButton> (*question, "Don't ask again")->triggerClick();
    ASSERT_TRUE (clickButton (*question, "Yes"));
    ASSERT_TRUE (runMessagesUntil ([] { return getTopModal() == nullptr; }));
    EXPECT_EQ (recorder.getOpenedAddresses(), juce::StringArray (link));
    EXPECT_FALSE (stored->getSettings().getAskToLeaveZarvoWebsite());

    // With the setting now off, the next link opens straight away and no dialog appears.
    view->openExternalUrl (link + "/manual");
    settle();
    EXPECT_EQ (getTopModal(), nullptr);
    EXPECT_EQ (recorder.getOpenedAddresses(), juce::StringArray (link, link + "/manual"));
}

TEST_F (SyncTest, ALinkThatIsNotHttpOrHttpsOpensAsAMailOrSaysThatItCannotBeOpened)
{
    ASSERT_TRUE (open ("demo", "demo-password"));
    const juce::String mail { "mailto:support@acme-audio.example?subject=Space%20Verb" };

    // Both values of the setting are tried; the unopenable links must give the same alert either
    // way.
    for (auto ask : { true, false })
    {
        stored->getSettings().setAskToLeaveZarvoWebsite (ask);
        recorder.started.clear();
        SCOPED_TRACE (ask ? "asking" : "not asking");

        // Nothing here can open these: a box says so, and no question is asked.
        for (auto link : { "tel:+4930123456", "sms:+4930123456", "file:///etc/passwd", "ftp://acme-audio.example/a",
                           "mailto:support@acme-audio.example?attach=/etc/passwd", "mailto:-x@acme-audio.example" })
        {
            view->openExternalUrl (link);
            ASSERT_NE (waitForModal<juce::AlertWindow>(), nullptr) << link;
            settle();
            // The expected text is the view's own title and message for that link, joined in the
            // way shownAlerts renders an alert.
            EXPECT_EQ (shownAlerts(), juce::StringArray (juce::String (PluginViewComponent::cannotOpenLinkTitle) + ": "
                                                         + PluginViewComponent::getCannotOpenLinkMessage (link))) << link;
            dismissAllModals();
            ASSERT_TRUE (runMessagesUntil ([] { return getTopModal() == nullptr; }));
        }

        // A mail address goes to the opener, after the question when the user wants it.
        view->openExternalUrl (mail);

        if (ask)
        {
            auto* question = waitForModal<juce::DialogWindow>();
            ASSERT_NE (question, nullptr);
            EXPECT_EQ (question->getName(), "Leaving Zarvo website");
            ASSERT_TRUE (clickButton (*question, "Yes"));
            ASSERT_TRUE (runMessagesUntil ([] { return getTopModal() == nullptr; }));
        }

        settle();
        EXPECT_EQ (getTopModal(), nullptr);
        ASSERT_EQ (recorder.started.size(), 1u);
        // The mail link is handed to xdg-open as a single argument.
        EXPECT_EQ (recorder.started[0], (juce::StringArray { "xdg-open", mail }));
    }
}

TEST_F (SyncTest, AProductPageNeedsASyncedPluginWithAPath)
{
    ASSERT_TRUE (open ("demo", "demo-password"));
    addPlugins (demoPlugins());

    // Never synced: a double-click does nothing.
    view->onPluginActivated (*stored->getPluginList().find (spaceVerb));
    settle();
    EXPECT_TRUE (shownAlerts().isEmpty());

    view->syncAll();
    // Waits for the unknown plug-in in particular, because its notFound status is the case under
    // test.
    ASSERT_TRUE (runMessagesUntil ([&] { return statusOf (*stored, unknown) == Status::notFound; }));
    settle();

    // Synced but unknown to the database: no page.
    view->onPluginActivated (*stored->getPluginList().find (unknown));
    settle();
    EXPECT_EQ (shownAlerts(), juce::StringArray ("Error: This plugin has no entry in the Zarvo Product Database"));
}

TEST_F (SyncTest, ACancelledSyncShowsNothingAndChangesNothing)
{
    // Login succeeds through this answer. The report answer marks Space Verb upToDate, so an
    // unsynced status at the end shows that the cancel threw the answer away.
    useFaultServer (R"({"status":"ok","token":"tok","expires":"never","devs":[]})");
    server->script (reportPath, scriptedAnswer (R"({"status":"ok","products":[{"uid":"41635631","pdbVersion":"1.2.0","status":"upToDate"}],"goToUrl":"/z/"})", true));
    ASSERT_TRUE (open ("demo", "demo-password"));
    addPlugins (demoPlugins());

    // Cancel in the progress window of the call, once it is up.
    ModalAnswerer cancel { "Cancel" };
    ASSERT_TRUE (clickButton (*view, "Sync With Zarvo"));
    ASSERT_TRUE (runMessagesUntil ([&cancel] { return cancel.getNumAnswered() == 1; }));
    EXPECT_EQ (cancel.getTitles(), juce::StringArray { "Syncing with Zarvo..." });
    settle();

    EXPECT_TRUE (shownAlerts().isEmpty()) << shownAlerts().joinIntoString ("\n").toStdString();
    EXPECT_EQ (statusOf (*stored, spaceVerb), Status::unsynced);
}

TEST_F (SyncTest, ClosingTheWindowDuringASyncEndsItQuietly)
{
    useFaultServer (R"({"status":"ok","token":"tok","expires":"never","devs":[]})");
    server->script (reportPath, scriptedAnswer (R"({"status":"ok","products":[{"uid":"41635631","pdbVersion":"1.2.0","status":"upToDate"}],"goToUrl":"/z/"})", true));
    ASSERT_TRUE (open ("demo", "demo-password"));
    addPlugins (demoPlugins());

    // The window goes while the progress window of the call is up, as at quit.
    struct WindowCloser final : private juce::Timer
    {
        explicit WindowCloser (std::unique_ptr<juce::DocumentWindow>& w) : window (w) { startTimer (20); }
        ~WindowCloser() override { stopTimer(); }

        void timerCallback() override
        {
            if (auto* modal = getTopModal(); modal != nullptr && modal->getName() == "Syncing with Zarvo...")
            {
                stopTimer();
                // The member is a reference, so this resets the test's own window pointer and
                // deletes the window.
                window.reset();
            }
        }

        std::unique_ptr<juce::DocumentWindow>& window;
    } closer (window);

    ASSERT_TRUE (clickButton (*view, "Sync With Zarvo"));
    ASSERT_TRUE (runMessagesUntil ([this] { return window == nullptr; }));
    // The window that held the view is gone, so the pointer is cleared to keep later steps away
    // from the destroyed component.
    view = nullptr;
    settle();

    EXPECT_TRUE (shownAlerts().isEmpty()) << shownAlerts().joinIntoString ("\n").toStdString();
    EXPECT_EQ (getTopModal(), nullptr);
    EXPECT_EQ (statusOf (*stored, spaceVerb), Status::unsynced);
}
