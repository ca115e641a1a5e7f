// The program's web side end to end: build/bin/Plivenna in a private network namespace with
// the web service stand-in on its local development root, signed in through the window.

#include "ProgramUnderTest.h"
#include "WebsiteStandIn.h"

#include "support/PluginRecords.h"
#include "support/ScopedEnvironment.h"
#include "support/WindowDriver.h"

#include "zarvo/data/PluginList.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/login/LoginComponent.h"

#include <map>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
/** The value of a header of a recorded request; empty when it was not sent. */
juce::String headerOf (const juce::var& request, const juce::String& name)
{
    if (const auto* headers = request["headers"].getArray())
        for (const auto& header : *headers)
            if (header[0].toString().equalsIgnoreCase (name))
                return header[1].toString();

    return {};
}

juce::String decodeBase64 (const juce::String& text)
{
    juce::MemoryOutputStream decoded;
    return juce::Base64::convertFromBase64 (decoded, text) ? decoded.toString() : juce::String();
}

/** The statuses of the plug-ins of a stored list, by unique id. */
std::map<int, ProductEntry::Status> readStatuses (const juce::PropertiesFile& settings)
{
    PluginList list;
    list.fromXmlText (settings.getValue ("pluginList"));

    std::map<int, ProductEntry::Status> statuses;

    for (const auto& plugin : list.getPlugins (true))
        statuses[plugin.getDescription().uniqueId] = plugin.getProductEntry().status;

    return statuses;
}

/** The unique ids of the products of a report or create body, sorted. */
juce::StringArray getUids (const juce::var& body)
{
    juce::StringArray uids;

    if (const auto* products = body["products"].getArray())
        for (const auto& product : *products)
            uids.add (product["uid"].toString());

    uids.sort (false);
    return uids;
}

/** The demo account's first page: its device group's home. */
const juce::String demoHomePage = "/myzarvo/?a=1&s=news&g=1001";

/** The requests that the stand-in received, oldest first. */
juce::Array<juce::var> getRequests (const PlivennaProcess& process)
{
    const auto requests = process.getStandInRequests();
    return requests.isArray() ? *requests.getArray() : juce::Array<juce::var>();
}

/** The last request of a method to a path (with its query); void when there was none. */
juce::var findRequest (const juce::Array<juce::var>& requests, const juce::String& method, const juce::String& path)
{
    juce::var found;

    for (const auto& request : requests)
        if (request["method"].toString() == method && request["path"].toString() == path)
            found = request;

    return found;
}

class PlivennaWeb : public ProgramUnderTest
{
protected:
    /** The installer that the maker's web site offers in the update tests. */
    inline static const juce::String installerName { "Plivenna-0.4.0.0-linux.run" };

    /** The maker's web site, in the test's home, announcing version 0.4.0.0 for this system
        on its own host; with the installer's text, or without it (its download answers 404). */
    std::unique_ptr<WebsiteStandIn> offerUpdate (const juce::String& installer)
    {
        juce::NamedValueSet configChanges;
        configChanges.set ("appVersionLinux", "0.4.0.0");
        configChanges.set ("appUrlLinux", "https://www.zarvo.example/downloads/" + installerName);
        juce::StringPairArray downloads;

        if (installer.isNotEmpty())
            downloads.set (installerName, installer);

        const auto websiteFolder = getWebsiteFolder();

        if (! websiteFolder.createDirectory().wasOk())
            return nullptr;

        return std::make_unique<WebsiteStandIn> (websiteFolder, configChanges, downloads);
    }

    juce::File getWebsiteFolder() const   { return home.getHome().getChildFile ("website"); }

    /** Logs in and waits for the main view; its window, or 0 after a failure. */
    unsigned long startAndLogIn (PlivennaProcess& process, const juce::String& user, const juce::String& password)
    {
        return ProgramUnderTest::startAndLogIn (process, user, password, syncButton());
    }

    /** The plug-in table's rows as shown: name and status. */
    juce::StringPairArray getShownStatuses() const
    {
        juce::StringPairArray statuses;
        const auto table = driver->find (ComponentQuery::ofTypeOnly ("zarvo::PluginListComponent"));

        if (const auto* rows = table["rows"].getArray())
            for (const auto& row : *rows)
                statuses.set (row["name"].toString(), row["status"].toString());

        return statuses;
    }

    /** The count that a status filter's badge shows; empty when there is no such badge. */
    juce::String getBadgeCount (const juce::String& statusButtonText) const
    {
        const auto badge = driver->find (ComponentQuery::withText (statusButtonText).ofType ("BadgeButton"));
        auto texts = ComponentQuery::getTexts (badge);
        texts.removeString (statusButtonText);
        return texts.joinIntoString (" ");
    }

    /** The row of the table that shows the plug-in; void when it is not shown. */
    juce::var findRow (const juce::String& pluginName) const
    {
        const auto table = driver->find (ComponentQuery::ofTypeOnly ("zarvo::PluginListComponent"));

        if (const auto* rows = table["rows"].getArray())
            for (int i = 0; i < rows->size(); ++i)
                if ((*rows)[i]["name"].toString() == pluginName)
                    return ComponentQuery::find (table, ComponentQuery::ofTypeOnly ("RowComp").withRole ("row")
                                                            .where ([i] (const juce::var& node)
                                                            {
                                                                return node["title"].toString() == "Row " + juce::String (i + 1);
                                                            }));

        return {};
    }

    /** Ticks the plug-in's box in the "Select" column with one click of a resting pointer;
        whether it then shows ticked. */
    bool tickRow (const juce::String& pluginName) const
    {
        const auto isTicked = [&] { return (bool) ComponentQuery::find (findRow (pluginName), ComponentQuery::ofTypeOnly ("ToggleButton"))["toggled"]; };
        const auto box = ComponentQuery::find (findRow (pluginName), ComponentQuery::ofTypeOnly ("ToggleButton"));

        if (! box.isObject())
            return false;

        const auto centre = ComponentQuery::getBounds (box).getCentre();
        x.moveMouse (centre);
        juce::Thread::sleep (PlivennaDriver::restMs);
        x.click (centre);
        return waitUntil (isTicked, PlivennaDriver::waitMs);
    }

    /** Opens the plug-in's menu with one right-click of a resting pointer on its name;
        whether `item` then shows. */
    bool openRowMenu (const juce::String& pluginName, const juce::String& item) const
    {
        const auto row = findRow (pluginName);

        if (! row.isObject())
            return false;

        const juce::Point<int> name { ComponentQuery::getBounds (row).getX() + 150, ComponentQuery::getBounds (row).getCentreY() };
        x.moveMouse (name);
        juce::Thread::sleep (PlivennaDriver::restMs);
        x.rightClick (name);
        return driver->waitFor (ComponentQuery::menuItem (item)).isObject();
    }

    /** Waits until the stand-in (or the web site's, with `website`) has answered a page
        request. */
    static bool waitForPage (const PlivennaProcess& process, const juce::String& path, bool website = false)
    {
        const auto log = process.getRunFolder().getChildFile (website ? "website.log" : "standin.log");
        return waitUntil ([&] { return log.loadFileAsString().contains ("\"GET " + path + " "); });
    }

    static ComponentQuery syncButton()  { return ComponentQuery::withText ("Sync With Zarvo").ofType ("TextButton"); }

    static ComponentQuery alertWithTitle (const juce::String& title)
    {
        return ComponentQuery::ofTypeOnly ("AlertWindow").where ([title] (const juce::var& node)
        {
            return ComponentQuery::getTexts (node).contains (title) || node["name"].toString() == title;
        });
    }
};
} // namespace

TEST_F (PlivennaWeb, TheBrowserShowsThePortalSignedIn)
{
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    const auto process = start();
    const auto window = startAndLogIn (*process, "demo", "demo-password");
    ASSERT_NE (window, 0u);

    // The helper takes a few seconds to start WebKit's processes: the program must not be
    // closed before its first page was asked for.
    EXPECT_TRUE (waitUntil ([&] { return process->getStandInLog().contains ("GET " + demoHomePage + " "); }))
        << process->getStandInLog() << process->getStandardError();

    EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();

    // Its cookies are the portal's session: the browser's folder is the user's alone.
    struct stat browserFolder {};
    ASSERT_EQ (::stat (home.getDataFolder().getChildFile ("webUserDataDirectory").getFullPathName().toRawUTF8(), &browserFolder), 0);
    EXPECT_EQ (browserFolder.st_mode & 07777, 0700u);

    const auto requests = getRequests (*process);
    const auto login = findRequest (requests, "POST", "/myzarvo/api/v0/login");
    ASSERT_TRUE (login.isObject());
    const auto deviceId = juce::JSON::parse (login["body"].toString())["deviceId"].toString();
    ASSERT_TRUE (deviceId.isNotEmpty());

    // The page carries the login's credential: Base64 of the device and the session's token.
    const auto page = findRequest (requests, "GET", demoHomePage);
    ASSERT_TRUE (page.isObject()) << requests.size();
    EXPECT_EQ (headerOf (page, "Host"), "localhost");
    const auto credential = decodeBase64 (headerOf (page, "Zarvo-MyToken"));
    EXPECT_TRUE (credential.startsWith (deviceId + ":")) << credential;
    EXPECT_GT (credential.length(), deviceId.length() + 1);

    // Only the login's own server sees it.
    for (const auto& request : requests)
    {
        if (headerOf (request, "Zarvo-MyToken").isNotEmpty())
        {
            EXPECT_EQ (headerOf (request, "Host"), "localhost") << request["path"].toString();
        }
    }
}

TEST_F (PlivennaWeb, SyncShowsTheStatusesAndCountsOfTheAnswer)
{
    // Versions against the stand-in's Product Database: the same, newer here, newer there,
    // unknown there, marked as unsupported; an "Apple" plug-in is neither shown nor reported.
    auto values = PlivennaHome::localDevelopmentSettings();
    values.set ("pluginList", makeStoredList ({ makePlugin (0x41635631, "Space Verb", "Acme Audio", "1.2.0"),
                                                makePlugin (0x41635632, "Tape Echo", "Acme Audio", "2.1.0"),
                                                makePlugin (0x41635633, "Punch Comp", "Acme Audio", "3.0"),
                                                makePlugin (0x42465331, "Wavefin", "Bluefin Sound", "1.5.2"),
                                                makePlugin (0x434f4232, "Cobalt Legacy Loader", "Cobalt Instruments", "1.0"),
                                                makePlugin (0x5a5a0001, "Mystery Synth", "Nobody Audio", "1.0"),
                                                makePlugin (0x41706c31, "AUBandpass", "Apple", "1.0") }));
    home.writeSettings (values);

    const auto process = start();
    const auto window = startAndLogIn (*process, "demo", "demo-password");
    ASSERT_NE (window, 0u);
    EXPECT_EQ (getBadgeCount ("Unsynced"), "6") << driver->describe();

    ASSERT_TRUE (driver->click (syncButton())) << driver->describe();

    juce::StringPairArray expected;
    expected.set ("Space Verb", "upToDate");
    expected.set ("Tape Echo", "localNewer");
    expected.set ("Punch Comp", "pdbNewer");
    expected.set ("Wavefin", "upToDate");
    expected.set ("Cobalt Legacy Loader", "ignore");
    expected.set ("Mystery Synth", "notFound");

    EXPECT_TRUE (waitUntil ([&] { return getShownStatuses() == expected; }, PlivennaDriver::waitMs))
        << getShownStatuses().getDescription() << driver->describe();

    const std::map<juce::String, juce::String> badges { { "Unsynced", "0" }, { "Zarvo Newer", "1" }, { "Local Newer", "1" },
                                                        { "Up to Date", "2" }, { "Not Found", "1" }, { "Unsupported", "1" } };

    for (const auto& [text, count] : badges)
        EXPECT_EQ (getBadgeCount (text), count) << text;

    x.saveScreenshotOncePainted (getPictureFolder().getChildFile ("synced-table.png"), *x.getBounds (window));

    // The answer's page opens with the credential.
    EXPECT_TRUE (waitUntil ([&] { return process->getStandInLog().contains ("GET /myzarvo/?a=1&s=sync&g=1001 "); }))
        << process->getStandInLog();

    EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();

    const auto requests = getRequests (*process);
    const auto report = findRequest (requests, "POST", "/myzarvo/api/v0/report");
    ASSERT_TRUE (report.isObject());

    EXPECT_EQ (getUids (juce::JSON::parse (report["body"].toString())), juce::StringArray ({ "41635631", "41635632", "41635633", "42465331", "434f4232", "5a5a0001" }));
    EXPECT_NE (headerOf (findRequest (requests, "GET", "/myzarvo/?a=1&s=sync&g=1001"), "Zarvo-MyToken"), "");

    // The statuses were stored.
    const auto stored = readStatuses (*home.readSettings());
    ASSERT_EQ (stored.size(), 7u);
    EXPECT_EQ (stored.at (0x41635632), ProductEntry::Status::localNewer);
    EXPECT_EQ (stored.at (0x41706c31), ProductEntry::Status::unsynced);
}

TEST_F (PlivennaWeb, ASyncWithNothingToReportSaysSoAndSendsNothing)
{
    // Only plug-ins that a sync leaves out: one excluded from it by the user, and one of "Apple".
    auto excluded = makePlugin (0x41635631, "Space Verb", "Acme Audio", "1.2.0");
    excluded.setExcludedFromSync (true);

    auto values = PlivennaHome::localDevelopmentSettings();
    values.set ("pluginList", makeStoredList ({ excluded, makePlugin (0x41706c31, "AUBandpass", "Apple", "1.0") }));
    home.writeSettings (values);

    const auto process = start();
    const auto window = startAndLogIn (*process, "demo", "demo-password");
    ASSERT_NE (window, 0u);

    ASSERT_TRUE (driver->click (syncButton())) << driver->describe();
    const auto box = driver->waitFor (alertWithTitle ("Nothing to sync"));
    ASSERT_TRUE (box.isObject()) << driver->describe();
    EXPECT_TRUE (ComponentQuery::getTexts (box).joinIntoString (" ").contains ("There are no plugins to report to Zarvo."))
        << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver->describe();
    EXPECT_TRUE (driver->waitUntilGone (alertWithTitle ("Nothing to sync")));

    EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();
    EXPECT_TRUE (findRequest (getRequests (*process), "POST", "/myzarvo/api/v0/report").isVoid());
}

TEST_F (PlivennaWeb, AnAcceptedUpdateIsDownloadedNotRunAndTheProgramQuitsAsAUsersQuitDoes)
{
    // The maker's web site announces a newer version for this system on its own host.
    const auto marker = home.getHome().getChildFile ("installer-ran");
    const juce::String installer = "#!/bin/sh\ntouch '" + marker.getFullPathName() + "'\n";
    const auto website = offerUpdate (installer);
    ASSERT_NE (website, nullptr);
    ASSERT_EQ (website->getError(), "");
    const auto websiteFolder = getWebsiteFolder();

    const auto downloadsFolder = home.getHome().getChildFile ("Downloads");
    ASSERT_TRUE (downloadsFolder.createDirectory().wasOk());

    const auto process = start ({}, websiteFolder);

    // "OK" of the offer, then "Open" of the folder chooser, which starts in Downloads.
    ASSERT_TRUE (driver->waitFor (alertWithTitle ("Update Available")).isObject()) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver->describe();

    const auto chooser = driver->waitFor (ComponentQuery::ofTypeOnly ("FileChooserDialogBox"));
    ASSERT_TRUE (chooser.isObject()) << driver->describe();
    EXPECT_TRUE (ComponentQuery::getTexts (chooser).joinIntoString ("|").contains (downloadsFolder.getFullPathName()))
        << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("Open").ofType ("TextButton"))) << driver->describe();

    // The program quits by itself once the file is there.
    EXPECT_EQ (process->waitForExit (waitMs), std::optional<int> (0)) << process->getStandardError();

    const auto downloaded = downloadsFolder.getChildFile (installerName);
    EXPECT_EQ (downloaded.loadFileAsString(), installer);
    EXPECT_NE (::access (downloaded.getFullPathName().toRawUTF8(), X_OK), 0);
    EXPECT_FALSE (marker.exists()) << "the downloaded installer was run";

    // As a user's quit: the window's state was stored.
    EXPECT_TRUE (home.readSettings()->getValue ("windowSettings").isNotEmpty());

    const auto websiteRequests = process->getWebsiteRequests();
    ASSERT_TRUE (websiteRequests.isArray()) << process->getStandardError();
    EXPECT_TRUE (findRequest (*websiteRequests.getArray(), "GET", "/myzarvo/api/v0/config").isObject());
    EXPECT_TRUE (findRequest (*websiteRequests.getArray(), "GET", "/downloads/" + installerName).isObject());
}

TEST_F (PlivennaWeb, AFailedUpdateDownloadShowsAnErrorAndTheProgramStays)
{
    // The web site announces an installer that it does not have: its download answers 404.
    const auto website = offerUpdate ({});
    ASSERT_NE (website, nullptr);
    ASSERT_EQ (website->getError(), "");
    const auto websiteFolder = getWebsiteFolder();

    const auto downloadsFolder = home.getHome().getChildFile ("Downloads");
    ASSERT_TRUE (downloadsFolder.createDirectory().wasOk());

    const auto process = start ({}, websiteFolder);

    ASSERT_TRUE (driver->waitFor (alertWithTitle ("Update Available")).isObject()) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("Open").ofType ("TextButton"))) << driver->describe();

    const auto error = driver->waitFor (alertWithTitle ("Error"));
    ASSERT_TRUE (error.isObject()) << driver->describe();
    EXPECT_TRUE (ComponentQuery::getTexts (error).joinIntoString ("|").contains ("The download failed")) << driver->describe();

    // Still running once the box is answered: the user closes the window.
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver->describe();
    ASSERT_TRUE (driver->waitUntilGone (alertWithTitle ("Error"))) << driver->describe();
    const auto window = waitForWindow (ComponentQuery::withId (LoginComponent::usernameId));
    ASSERT_NE (window, 0u) << process->getStandardError();
    EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();

    const auto websiteRequests = process->getWebsiteRequests();
    ASSERT_TRUE (websiteRequests.isArray()) << process->getStandardError();
    EXPECT_TRUE (findRequest (*websiteRequests.getArray(), "GET", "/downloads/" + installerName).isObject());
}

TEST_F (PlivennaWeb, ACancelledUpdateDownloadShowsNothingAndTheProgramStays)
{
    const juce::String installer = "#!/bin/sh\nexit 0\n";
    const auto website = offerUpdate (installer);
    ASSERT_NE (website, nullptr);
    ASSERT_EQ (website->getError(), "");
    const auto websiteFolder = getWebsiteFolder();

    const auto downloadsFolder = home.getHome().getChildFile ("Downloads");
    ASSERT_TRUE (downloadsFolder.createDirectory().wasOk());

    const auto process = start ({}, websiteFolder);

    ASSERT_TRUE (driver->waitFor (alertWithTitle ("Update Available")).isObject()) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver->describe();

    // "Cancel" of the folder chooser: the download never starts.
    const auto chooser = ComponentQuery::ofTypeOnly ("FileChooserDialogBox");
    ASSERT_TRUE (driver->waitFor (chooser).isObject()) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("Cancel").ofType ("TextButton"))) << driver->describe();
    ASSERT_TRUE (driver->waitUntilGone (chooser)) << driver->describe();

    // A later action of the user still finds the program, with no box in its way.
    ASSERT_TRUE (driver->click (ComponentQuery::withId (LoginComponent::usernameId))) << driver->describe();
    EXPECT_FALSE (driver->find (ComponentQuery::ofTypeOnly ("AlertWindow")).isObject()) << driver->describe();
    const auto window = waitForWindow (ComponentQuery::withId (LoginComponent::usernameId));
    ASSERT_NE (window, 0u) << process->getStandardError();
    EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();

    EXPECT_EQ (downloadsFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE (home.getHome().getChildFile (installerName).exists());

    const auto websiteRequests = process->getWebsiteRequests();
    ASSERT_TRUE (websiteRequests.isArray()) << process->getStandardError();
    EXPECT_FALSE (findRequest (*websiteRequests.getArray(), "GET", "/downloads/" + installerName).isObject());
}

TEST_F (PlivennaWeb, WithoutADownloadsFolderTheUpdateLandsInTheHome)
{
    const juce::String installer = "#!/bin/sh\nexit 0\n";
    const auto website = offerUpdate (installer);
    ASSERT_NE (website, nullptr);
    ASSERT_EQ (website->getError(), "");
    const auto websiteFolder = getWebsiteFolder();
    ASSERT_FALSE (home.getHome().getChildFile ("Downloads").exists());

    const auto process = start ({}, websiteFolder);

    ASSERT_TRUE (driver->waitFor (alertWithTitle ("Update Available")).isObject()) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver->describe();

    const auto chooser = driver->waitFor (ComponentQuery::ofTypeOnly ("FileChooserDialogBox"));
    ASSERT_TRUE (chooser.isObject()) << driver->describe();
    EXPECT_TRUE (ComponentQuery::getTexts (chooser).joinIntoString ("|").contains (home.getHome().getFullPathName())) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("Open").ofType ("TextButton"))) << driver->describe();

    EXPECT_EQ (process->waitForExit (waitMs), std::optional<int> (0)) << process->getStandardError();
    EXPECT_EQ (home.getHome().getChildFile (installerName).loadFileAsString(), installer);
    EXPECT_FALSE (home.getHome().getChildFile ("Downloads").exists());
}

TEST_F (PlivennaWeb, QuitDuringTheLoginCallEndsCleanly)
{
    // The login blocks the window while it runs: the close waits for its answer, which comes
    // just as the main view is about to replace the login screen.
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    const auto process = start ({ "--delay", "login=3" });

    const auto window = waitForWindow (ComponentQuery::withId ("username"));
    ASSERT_NE (window, 0u) << process->getStandardError();

    logIn ("demo", "demo-password");
    juce::Thread::sleep (1000);
    x.requestClose (window);

    EXPECT_EQ (process->waitForExit (waitMs), std::optional<int> (0)) << process->getStandardError();
    EXPECT_TRUE (home.getLogText().contains ("Login success: ")) << home.getLogText();
    EXPECT_TRUE (findRequest (getRequests (*process), "POST", "/myzarvo/api/v0/login").isObject());
}

TEST_F (PlivennaWeb, AQuitWhileLogosAreDownloadingDoesNotWaitForTheirNameLookUp)
{
    // The sync brings the brand's logo, whose image server's name is never looked up (the
    // look-up would give up after a minute).
    const ScopedEnvironment silentResolver { "ZARVO_APP_SILENT_RESOLVER", "1" };
    auto values = PlivennaHome::localDevelopmentSettings();
    values.set ("pluginList", makeStoredList ({ makePlugin (0x41635631, "Space Verb", "Acme Audio", "1.2.0") }));
    home.writeSettings (values);

    const auto timeTheClose = [&] (PlivennaProcess& process, unsigned long window)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        x.requestClose (window);
        EXPECT_EQ (process.waitForExit (waitMs), std::optional<int> (0)) << process.getStandardError();
        return juce::Time::getMillisecondCounterHiRes() - started;
    };

    // The same program's quit with no look-up pending, here and now: a quit of its own takes
    // seconds on a busy machine.
    double controlQuitMs = 0;
    {
        const auto control = start();
        const auto window = startAndLogIn (*control, "demo", "demo-password");
        ASSERT_NE (window, 0u);
        controlQuitMs = timeTheClose (*control, window);
        EXPECT_FALSE (control->getRunFolder().getChildFile ("names-asked").loadFileAsString().contains ("images.zarvo.example"));
    }

    const auto process = start();
    const auto window = startAndLogIn (*process, "demo", "demo-password");
    ASSERT_NE (window, 0u);
    ASSERT_TRUE (driver->click (syncButton())) << driver->describe();

    const auto namesAsked = process->getRunFolder().getChildFile ("names-asked");
    ASSERT_TRUE (waitUntil ([&] { return namesAsked.loadFileAsString().contains ("images.zarvo.example"); }))
        << driver->describe();

    const auto quitMs = timeTheClose (*process, window);
    RecordProperty ("controlQuitMs", juce::String (juce::roundToInt (controlQuitMs)).toStdString());
    RecordProperty ("quitMs", juce::String (juce::roundToInt (quitMs)).toStdString());

    // At up to half the control's pace, and a few seconds: a quit that waits for the look-up
    // (a minute) fails.
    EXPECT_LT (quitMs, 2 * controlQuitMs + 5000) << "the program waited for the look-up; its quit with none pending took "
                                                 << controlQuitMs << " ms";
}

TEST_F (PlivennaWeb, ADeveloperUpdatesTheTickedPluginsAndCreatesAnEntry)
{
    // The demo as its README tells it: its profile step makes the settings, a scan finds the
    // plug-ins that the build makes, and the developer account of the stand-in's own data
    // develops some of them (Fixture Works): three newer here than in the Product Database, one
    // up to date, and one that the database does not know yet (under another name of the
    // developer's, so that it has no developer record of the database and is offered for
    // creation). The others are other makers'.
    const ScopedEnvironment flakyMarker ("ZARVO_FIXTURE_MARKER", home.getHome().getChildFile ("flaky-tried").getFullPathName());
    ASSERT_TRUE (home.getSharedDocumentsFolder().createDirectory().wasOk());

    juce::ChildProcess profileStep;
    ASSERT_TRUE (profileStep.start (juce::StringArray { "bash", juce::File (ZARVO_APP_DEMO_SCRIPT).getSiblingFile ("demo-profile.sh").getFullPathName(),
                                                        ZARVO_APP_BUILD_DIR, home.getHome().getFullPathName() }));
    const auto profileOutput = profileStep.readAllProcessOutput();
    ASSERT_TRUE (profileStep.waitForProcessToFinish (waitMs)) << profileOutput;
    ASSERT_EQ (profileStep.getExitCode(), 0u) << profileOutput;

    const auto websiteFolder = home.getHome().getChildFile ("website");
    ASSERT_TRUE (websiteFolder.createDirectory().wasOk());
    WebsiteStandIn website (websiteFolder, {}, {});
    ASSERT_EQ (website.getError(), "");

    const auto process = start ({}, websiteFolder);
    const auto window = startAndLogIn (*process, "dev", "dev-password");
    ASSERT_NE (window, 0u);

    // The report of the scan (a crashing and a hanging plug-in among them) syncs as it closes.
    scanAll();
    ASSERT_TRUE (driver->waitFor (scanReport()).isObject()) << driver->describe() << home.getLogText();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("Sync with Zarvo").ofType ("TextButton"))) << driver->describe();
    ASSERT_TRUE (driver->waitUntilGone (scanReport())) << driver->describe();
    // The answer's page opens once the answer is applied.
    ASSERT_TRUE (waitForPage (*process, "/myzarvo/?a=1&s=sync&g=1002")) << process->getStandInLog() << driver->describe();
    EXPECT_EQ (getBadgeCount ("Unsynced"), "0") << driver->describe();

    ASSERT_TRUE (driver->clickAndWaitFor (ComponentQuery::withText ("Options").ofType ("TextButton"), ComponentQuery::menuItem ("Developer Mode")).isObject())
        << driver->describe();
    ASSERT_TRUE (driver->clickAndWaitFor (ComponentQuery::menuItem ("Developer Mode"), ComponentQuery::withText ("Update Zarvo").ofType ("TextButton")).isObject())
        << driver->describe();
    EXPECT_TRUE (waitForPage (*process, "/myzarvo/plv-developer-mode.php", true));

    // Only the developer's own plug-ins are listed.
    juce::StringPairArray own;
    own.set ("Zarvo Fixture Synth", "localNewer");
    own.set ("Zarvo Clap Delay", "localNewer");
    own.set ("Effect Synth", "localNewer");
    own.set ("Zarvo Clap Synth", "upToDate");
    own.set ("Case Check", "notFound");
    EXPECT_TRUE (waitUntil ([&] { return getShownStatuses() == own; }, PlivennaDriver::waitMs))
        << getShownStatuses().getDescription() << driver->describe();
    x.saveScreenshotOncePainted (getPictureFolder().getChildFile ("developer-mode.png"), *x.getBounds (window));

    // Two of the three plug-ins whose versions are newer here are ticked.
    ASSERT_TRUE (tickRow ("Zarvo Fixture Synth"));
    ASSERT_TRUE (tickRow ("Effect Synth"));

    const auto question = driver->clickAndWaitFor (ComponentQuery::withText ("Update Zarvo").ofType ("TextButton"),
                                      alertWithTitle ("Update the Zarvo Product Database?"));
    ASSERT_TRUE (question.isObject()) << driver->describe();
    EXPECT_TRUE (ComponentQuery::getTexts (question).joinIntoString (" ").contains ("2 selected plugins will be sent."))
        << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver->describe();

    EXPECT_TRUE (waitUntil ([&]
    {
        const auto statuses = getShownStatuses();
        return statuses["Zarvo Fixture Synth"] == "upToDate" && statuses["Effect Synth"] == "upToDate";
    }, PlivennaDriver::waitMs)) << getShownStatuses().getDescription() << juce::JSON::toString (driver->send ("mouse"))
                                << process->getStandInLog();
    EXPECT_EQ (getShownStatuses()["Zarvo Clap Delay"], "localNewer");
    EXPECT_TRUE (waitForPage (*process, "/z/?updated=2"));

    // The entry form of the plug-in the database does not know, from its row's menu.
    ASSERT_TRUE (openRowMenu ("Case Check", "Create Zarvo Product Database Entry")) << driver->describe();
    ASSERT_TRUE (driver->clickAndWaitFor (ComponentQuery::menuItem ("Create Zarvo Product Database Entry"),
                             ComponentQuery::withText ("Create PDB Entry").ofType ("TextButton")).isObject()) << driver->describe();
    ASSERT_TRUE (driver->clickAndWaitFor (ComponentQuery::withText ("Create PDB Entry").ofType ("TextButton"), alertWithTitle ("Success")).isObject())
        << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver->describe();
    EXPECT_TRUE (waitUntil ([&] { return getShownStatuses()["Case Check"] != "notFound"; }, PlivennaDriver::waitMs))
        << getShownStatuses().getDescription();

    EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();

    const auto requests = getRequests (*process);
    juce::Array<juce::var> reports;

    for (const auto& request : requests)
        if (request["path"].toString() == "/myzarvo/api/v0/report")
            reports.add (juce::JSON::parse (request["body"].toString()));

    ASSERT_EQ (reports.size(), 2) << "the sync and the update";
    const auto update = reports[1];
    EXPECT_TRUE (update["updateVersions"].isArray());
    EXPECT_EQ (getUids (update), juce::StringArray ({ "31625224", "cf7028ae" }));

    const auto create = findRequest (requests, "POST", "/myzarvo/api/v0/create");
    ASSERT_TRUE (create.isObject());
    EXPECT_EQ (getUids (juce::JSON::parse (create["body"].toString())), juce::StringArray ({ "ccb2bcaa" }));

    // The developer-mode page lies on the public web site: no credential goes there.
    const auto websiteRequests = process->getWebsiteRequests();
    ASSERT_TRUE (websiteRequests.isArray());
    const auto developerPage = findRequest (*websiteRequests.getArray(), "GET", "/myzarvo/plv-developer-mode.php");
    ASSERT_TRUE (developerPage.isObject()) << juce::JSON::toString (websiteRequests) << process->getStandardError()
                                           << process->getRunFolder().getChildFile ("website.log").loadFileAsString();
    EXPECT_EQ (headerOf (developerPage, "Host"), "www.zarvo.example");

    for (const auto& request : *websiteRequests.getArray())
    {
        EXPECT_EQ (headerOf (request, "Zarvo-MyToken"), "") << request["path"].toString();
    }
}

TEST_F (PlivennaWeb, QuitDuringASyncEndsWithoutWaitingForTheCall)
{
    // The stand-in holds the report's answer far longer than the program waits at its end.
    auto values = PlivennaHome::localDevelopmentSettings();
    values.set ("pluginList", makeStoredList ({ makePlugin (0x41635631, "Space Verb", "Acme Audio", "1.2.0") }));
    home.writeSettings (values);

    const auto process = start ({ "--delay", "report=100" });
    const auto window = startAndLogIn (*process, "demo", "demo-password");
    ASSERT_NE (window, 0u);

    ASSERT_TRUE (driver->click (syncButton())) << driver->describe();
    ASSERT_TRUE (driver->waitFor (ComponentQuery::ofTypeOnly ("AlertWindow").where ([] (const juce::var& node)
    {
        return ComponentQuery::getTexts (node).joinIntoString (" ").contains ("Syncing with Zarvo...");
    })).isObject()) << driver->describe();

    x.requestClose (window);

    // Well before the answer would come: the call is left to end with the process.
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ (process->waitForExit (waitMs), std::optional<int> (0)) << process->getStandardError();
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 60000u) << "the program waited for the call";

    EXPECT_TRUE (home.readSettings()->getValue ("windowSettings").isNotEmpty());
    EXPECT_TRUE (findRequest (getRequests (*process), "POST", "/myzarvo/api/v0/report").isObject());
}
