// The program's web side end to end: build/bin/Plivenna in a private network namespace with
// the web service stand-in on its local development root, signed in through the window.

#include "PlivennaProcess.h"
#include "WebsiteStandIn.h"
#include "XSession.h"

#include "support/ScopedEnvironment.h"
#include "support/WindowDriver.h"
#include "support/WindowTest.h"

#include "zarvo/data/ProgramVersion.h"
#include "zarvo/data/PluginList.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/LoginComponent.h"

#include <map>
#include <unistd.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
const juce::String windowTitle = "Plivenna " + ProgramVersion::withBuildNumber() + " (Debug)";

juce::File getPictureFolder()
{
    return juce::File (ZARVO_APP_PICTURE_FOLDER);
}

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

/** A plug-in as the scanners describe it, in a folder that does not exist. */
PluginInformation makePlugin (int uniqueId, const juce::String& name, const juce::String& manufacturer,
                              const juce::String& version)
{
    juce::PluginDescription description;
    description.name = name;
    description.descriptiveName = name;
    description.manufacturerName = manufacturer;
    description.version = version;
    description.pluginFormatName = "VST3";
    description.category = "Fx";
    description.uniqueId = uniqueId;
    description.fileOrIdentifier = "/nowhere/" + name + ".vst3";
    return PluginInformation (description);
}

/** The settings value of a stored list of these plug-ins, as the program writes it. */
juce::String makeStoredList (const std::vector<PluginInformation>& plugins)
{
    PluginList list;

    for (const auto& plugin : plugins)
        list.addOrUpdate (plugin);

    list.setCurrentVersion();
    return list.toXmlText();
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

class PlivennaWeb : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();

        if (IsSkipped())
            return;

        ASSERT_TRUE (PlivennaProcess::getProgram().existsAsFile());
        ASSERT_TRUE (x.isOpen());
    }

    void TearDown() override
    {
        if (! IsSkipped())
        {
            EXPECT_EQ (home.findProcessesOfThisHome(), juce::StringArray()) << "left running";
        }
    }

    unsigned long waitForWindow()
    {
        unsigned long window = 0;

        waitUntil ([&]
        {
            window = x.findWindow (windowTitle);
            const auto bounds = window != 0 ? x.getBounds (window) : std::nullopt;
            return bounds.has_value() && ! bounds->isEmpty() && x.waitUntilPainted (*bounds, 1000)
                && x.findWindow (windowTitle) == window;
        });

        return window;
    }

    std::optional<int> close (PlivennaProcess& process, unsigned long window)
    {
        x.requestClose (window);
        return process.waitForExit (processWaitMs);
    }

    void logIn (unsigned long window, const juce::String& user, const juce::String& password)
    {
        TemporaryFolder folder;
        juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
        file.setValue ("localDevelopmentAvailable", true);
        Settings settings (file);

        LoginComponent login ([] (auto) {}, settings);
        login.setBounds (0, 0, 1200, 800);

        const auto origin = x.getBounds (window)->getPosition();

        for (auto* editor : findAll<juce::TextEditor> (login))
        {
            x.click (origin + editor->getBounds().getCentre());
            x.type (editor->getComponentID() == LoginComponent::passwordId ? password : user);
        }

        x.pressReturn();
    }

    ScopedEnvironment noSessionBus { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zarvo-no-bus" };
    PlivennaHome home;
    XSession x;
};
} // namespace

TEST_F (PlivennaWeb, TheBrowserShowsThePortalSignedIn)
{
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    PlivennaProcess process (home, PlivennaProcess::WebService::standIn);
    ASSERT_TRUE (process.hasStarted());

    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << process.getStandardError();

    logIn (window, "demo", "demo-password");
    ASSERT_TRUE (waitUntil ([&] { return home.getLogText().contains ("Login success: "); })) << home.getLogText();

    // The helper takes a few seconds to start WebKit's processes: the program must not be
    // closed before its first page was asked for.
    EXPECT_TRUE (waitUntil ([&] { return process.getStandInLog().contains ("GET " + demoHomePage + " "); }))
        << process.getStandInLog() << process.getStandardError();

    EXPECT_EQ (close (process, window), std::optional<int> (0)) << process.getStandardError();

    const auto requests = getRequests (process);
    const auto login = findRequest (requests, "POST", "/myzarvo/api/v0/login");
    ASSERT_TRUE (login.isObject());
    const auto deviceId = juce::JSON::parse (login["body"].toString())["deviceId"].toString();
    ASSERT_TRUE (deviceId.isNotEmpty());

    // The page carries the login's credential: Base64 of the device and the session's token.
    const auto page = findRequest (requests, "GET", demoHomePage);
    ASSERT_TRUE (page.isObject()) << requests.size();
    EXPECT_EQ (headerOf (page, "Host"), "localhost");
    EXPECT_TRUE (decodeBase64 (headerOf (page, "Zarvo-MyToken")).startsWith (deviceId + ":"))
        << headerOf (page, "Zarvo-MyToken");
    EXPECT_GT (decodeBase64 (headerOf (page, "Zarvo-MyToken")).length(), deviceId.length() + 1);

    // Only the login's own server sees it.
    for (const auto& request : requests)
    {
        if (headerOf (request, "Zarvo-MyToken").isNotEmpty())
        {
            EXPECT_EQ (headerOf (request, "Host"), "localhost") << request["path"].toString();
        }
    }
}

TEST_F (PlivennaWeb, AnAcceptedUpdateIsDownloadedNotRunAndTheProgramQuitsAsAUsersQuitDoes)
{
    // The maker's web site announces a newer version for this system on its own host.
    const auto marker = home.getHome().getChildFile ("installer-ran");
    const juce::String installer = "#!/bin/sh\ntouch '" + marker.getFullPathName() + "'\n";
    const juce::String installerName = "Plivenna-0.4.0.0-linux.run";

    juce::NamedValueSet configChanges;
    configChanges.set ("appVersionLinux", "0.4.0.0");
    configChanges.set ("appUrlLinux", "https://www.zarvo.example/downloads/" + installerName);
    juce::StringPairArray downloads;
    downloads.set (installerName, installer);

    const auto websiteFolder = home.getHome().getChildFile ("website");
    ASSERT_TRUE (websiteFolder.createDirectory().wasOk());
    WebsiteStandIn website (websiteFolder, configChanges, downloads);
    ASSERT_EQ (website.getError(), "");

    const auto downloadsFolder = home.getHome().getChildFile ("Downloads");
    ASSERT_TRUE (downloadsFolder.createDirectory().wasOk());

    PlivennaProcess process (home, PlivennaProcess::WebService::standIn, PlivennaProcess::Program::plivenna, {}, websiteFolder);
    ASSERT_TRUE (process.hasStarted());

    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << process.getStandardError();

    // "OK" of the offer, then "Choose" of the folder chooser, which starts in Downloads.
    unsigned long offer = 0;
    ASSERT_TRUE (waitUntil ([&] { return (offer = x.findWindow ("Update Available")) != 0; }, 30000))
        << x.getWindowTitles().joinIntoString ("|");
    x.waitUntilPainted (*x.getBounds (offer));
    x.pressReturn();

    unsigned long chooser = 0;
    ASSERT_TRUE (waitUntil ([&] { return (chooser = x.findWindow ("Choose a download directory")) != 0; }, 30000))
        << x.getWindowTitles().joinIntoString ("|");
    x.waitUntilPainted (*x.getBounds (chooser));
    x.pressReturn();

    // The program quits by itself once the file is there.
    EXPECT_EQ (process.waitForExit (processWaitMs), std::optional<int> (0)) << process.getStandardError();

    const auto downloaded = downloadsFolder.getChildFile (installerName);
    EXPECT_EQ (downloaded.loadFileAsString(), installer);
    EXPECT_NE (::access (downloaded.getFullPathName().toRawUTF8(), X_OK), 0);
    EXPECT_FALSE (marker.exists()) << "the downloaded installer was run";

    // As a user's quit: the window's state was stored.
    EXPECT_TRUE (home.readSettings()->getValue ("windowSettings").isNotEmpty());

    EXPECT_TRUE (findRequest (getRequests (process), "GET", "/downloads/" + installerName).isVoid());
    const auto websiteRequests = process.getWebsiteRequests();
    ASSERT_TRUE (websiteRequests.isArray()) << process.getStandardError();
    EXPECT_TRUE (findRequest (*websiteRequests.getArray(), "GET", "/myzarvo/api/v0/config").isObject());
    EXPECT_TRUE (findRequest (*websiteRequests.getArray(), "GET", "/downloads/" + installerName).isObject());
}

TEST_F (PlivennaWeb, QuitDuringTheLoginCallEndsCleanly)
{
    // The login blocks the window while it runs: the close waits for its answer, which comes
    // just as the main view is about to replace the login screen.
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    PlivennaProcess process (home, PlivennaProcess::WebService::standIn, PlivennaProcess::Program::plivenna,
                             { "--delay", "login=3" });
    ASSERT_TRUE (process.hasStarted());

    const auto window = waitForWindow();
    ASSERT_NE (window, 0u) << process.getStandardError();

    logIn (window, "demo", "demo-password");
    juce::Thread::sleep (1000);
    x.requestClose (window);

    EXPECT_EQ (process.waitForExit (processWaitMs), std::optional<int> (0)) << process.getStandardError();
    EXPECT_TRUE (home.getLogText().contains ("Login success: ")) << home.getLogText();
    EXPECT_TRUE (findRequest (getRequests (process), "POST", "/myzarvo/api/v0/login").isObject());
}
