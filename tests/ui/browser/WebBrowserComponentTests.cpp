#include "zarvo/ui/input/QueuedInputWaker.h"
#include "zarvo/ui/browser/WebBrowserComponent.h"
#include "zarvo/web/MyZarvoApi.h"

#include "support/ServerProcess.h"
#include "support/Display.h"
#include "support/WindowDriver.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

using zarvo::WebBrowserComponent;
using zarvo::test::ServerProcess;
using zarvo::test::TemporaryFolder;
using zarvo::test::runMessagesFor;
using zarvo::test::runMessagesUntil;

namespace
{
const char* const victimFolderVariable = "ZARVO_BROWSER_VICTIM_FOLDER";

juce::File helperProgram()
{
    return juce::File (ZARVO_UIBROWSER_HELPER);
}

/** A browser on screen that records what the page tells it. */
class RecordingBrowser final : public WebBrowserComponent
{
public:
    /** A window of its own, or, with `ownWindow` false, a child for another window. */
    explicit RecordingBrowser (const juce::File& folder, const juce::File& helper = helperProgram(), bool ownWindow = true)
        : WebBrowserComponent (createOptions (folder).withHelperProgram (helper),
                               [this] (const juce::String& url) { external.add (url); })
    {
        setBounds (0, 0, 800, 600);

        if (ownWindow)
            addToDesktop (0);

        setVisible (true);
    }

    ~RecordingBrowser() override
    {
        if (isOnDesktop())
            removeFromDesktop();
    }

    void pageFinishedLoading (const juce::String& url) override   { finished.add (url); }

    bool pageAboutToLoad (const juce::String& url) override
    {
        return allowEverything || WebBrowserComponent::pageAboutToLoad (url);
    }

    bool pageLoadHadNetworkError (const juce::String& errorInfo) override
    {
        errors.add (errorInfo);
        return WebBrowserComponent::pageLoadHadNetworkError (errorInfo);
    }

    bool hasFinished (const juce::String& url) const                { return finished.contains (url); }

    juce::StringArray finished, errors, external;

    /** Loads every address, so that any host can stand for one that the allow-list lets in. */
    bool allowEverything = false;
};

/** A file of /proc: its size reads as 0, so it is read to its end. */
juce::String readProcFile (const juce::String& path)
{
    std::ifstream stream (path.toStdString());
    return juce::String (std::string (std::istreambuf_iterator<char> (stream), {}));
}

/** The processes below a process, from /proc. */
std::set<pid_t> descendantsOf (pid_t root)
{
    std::map<pid_t, pid_t> parents;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        const auto pid = entry.getFile().getFileName().getIntValue();

        if (pid <= 0)
            continue;

        // "pid (comm) state ppid ...": the name may hold spaces, so read after its ")".
        const auto stat = readProcFile (entry.getFile().getChildFile ("stat").getFullPathName());
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", {});

        if (fields.size() > 2)
            parents[(pid_t) pid] = (pid_t) fields[1].getIntValue();
    }

    std::set<pid_t> found;
    bool grew = true;

    while (grew)
    {
        grew = false;

        for (const auto& [pid, parent] : parents)
            if ((parent == root || found.count (parent) > 0) && found.insert (pid).second)
                grew = true;
    }

    return found;
}

/** Gone, or a zombie that nobody has reaped yet: either way it runs nothing. */
bool hasEnded (pid_t pid)
{
    const auto stat = readProcFile ("/proc/" + juce::String (pid) + "/stat");

    if (stat.isEmpty())
        return true;

    const auto state = stat.fromLastOccurrenceOf (")", false, false).trimStart().substring (0, 1);
    return state == "Z" || state == "X";
}

juce::String nameOf (pid_t pid)
{
    return readProcFile ("/proc/" + juce::String (pid) + "/comm").trim();
}

bool allHaveEnded (const std::set<pid_t>& pids)
{
    return std::all_of (pids.begin(), pids.end(), hasEnded);
}

bool hasHelper (const std::set<pid_t>& pids)
{
    return std::any_of (pids.begin(), pids.end(), [] (pid_t pid) { return nameOf (pid) == WebBrowserComponent::helperProgramName; });
}

/** A real click through the X server, as a user's: WebKit opens no window for a script. */
/** A user's click: the pointer moves there and rests a moment (the window handles its
    messages meanwhile), then one press and release with nothing after them. */
void clickAt (juce::Point<int> screenPosition)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;

    if (! XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &mask)
        || juce::Point<int> (rootX, rootY) != screenPosition)
    {
        XTestFakeMotionEvent (display, -1, screenPosition.x, screenPosition.y, 0);
        XFlush (display);
        zarvo::test::runMessagesFor (500);
    }

    XTestFakeButtonEvent (display, 1, True, 0);
    XTestFakeButtonEvent (display, 1, False, 20);
    XFlush (display);
    XCloseDisplay (display);
}

class WebBrowserComponentTest : public testing::Test
{
protected:
    static void SetUpTestSuite()    { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    void SetUp() override
    {
        ZARVO_SKIP_WITHOUT_DISPLAY();
        server = std::make_unique<ServerProcess> (ZARVO_UIBROWSER_PAGE_SERVER);
        ASSERT_TRUE (server->isRunning());
    }

    /** An address of the test server that the allow-list lets in. */
    juce::String local (const juce::String& path) const
    {
        return "http://localhost:" + juce::String (server->getPort()) + path;
    }

    /** The headers of each request the server saw for the path, in order. */
    std::vector<juce::var> requestsFor (const juce::String& path) const
    {
        return requestsFor (*server, path);
    }

    static std::vector<juce::var> requestsFor (const ServerProcess& pages, const juce::String& path)
    {
        std::vector<juce::var> found;

        const auto answer = pages.getJson ("/_requests");

        if (auto* requests = answer.getArray())
            for (const auto& request : *requests)
                if (request["path"].toString() == path)
                    found.push_back (request["headers"]);

        return found;
    }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<ServerProcess> server;
    TemporaryFolder temporary;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> WebBrowserComponentTest::gui;
} // namespace

TEST_F (WebBrowserComponentTest, SendsTheHeadersOfTheNavigationAndTheUserAgentOfTheProgram)
{
    RecordingBrowser browser (temporary / "profile");
    const juce::StringArray headers { "Zarvo-MyToken: ZGV2aWNlOnRva2Vu",
                                      "X-Split: a\r\nX-Injected: 1",
                                      "Bad Name: 1" };

    browser.goToURL (local ("/plain"), &headers);
    ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (local ("/plain")); }));

    const auto requests = requestsFor ("/plain");
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0]["zarvo-mytoken"].toString(), "ZGV2aWNlOnRva2Vu");
    EXPECT_EQ (requests[0]["user-agent"].toString(), zarvo::MyZarvoApi::getUserAgent());
    EXPECT_TRUE (requests[0]["x-injected"].isVoid()) << "a header with a line break is left out";
    EXPECT_TRUE (requests[0]["x-split"].isVoid());
    EXPECT_TRUE (browser.errors.isEmpty()) << browser.errors.joinIntoString ("\n");
    EXPECT_TRUE (browser.external.isEmpty());
}

TEST_F (WebBrowserComponentTest, TheCredentialGoesToItsOriginOnlyAlsoAcrossRedirects)
{
    // Another origin that the allow-list lets in: the same host name on another port.
    ServerProcess other (ZARVO_UIBROWSER_PAGE_SERVER);
    ASSERT_TRUE (other.isRunning());
    const auto otherPort = "http://localhost:" + juce::String (other.getPort());

    RecordingBrowser browser (temporary / "profile");
    browser.allowEverything = true;
    browser.setCredentialHeader ("http://LOCALHOST:" + juce::String (server->getPort()), "Zarvo-MyToken: ZGV2aWNlOnRva2Vu");

    const auto redirectTo = [] (const juce::String& target)
    {
        return "/redirect?to=" + juce::URL::addEscapeChars (target, true);
    };

    const auto tokenOf = [] (const std::vector<juce::var>& requests)
    {
        return requests.size() == 1 ? requests[0]["zarvo-mytoken"].toString() : juce::String ("requests: ") + juce::String ((int) requests.size());
    };

    struct Case
    {
        juce::String target;            // where the login's server redirects to
        const ServerProcess* landsOn;
        juce::String landedPath;
        bool getsToken;
    };

    const Case cases[] = {
        { local ("/same"), server.get(), "/same", true },
        { otherPort + "/port", &other, "/port", false },
        { server->getRoot() + "/host", server.get(), "/host", false },                // 127.0.0.1: another host
        { local ("/again?x=1"), server.get(), "/again?x=1", true },
        { "http://127.0.0.1:" + juce::String (other.getPort()) + "/both", &other, "/both", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target.toStdString());
        const auto first = redirectTo (c.target);

        // No header is given with the navigation: the browser adds it by itself.
        browser.goToURL (local (first));
        ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (c.target); })) << browser.finished.joinIntoString ("\n");

        EXPECT_EQ (tokenOf (requestsFor (first)), "ZGV2aWNlOnRva2Vu") << "the login's server gets it";
        EXPECT_EQ (tokenOf (requestsFor (*c.landsOn, c.landedPath)), c.getsToken ? "ZGV2aWNlOnRva2Vu" : "");
    }

    // A page elsewhere that redirects to the login's server: only the second request has it.
    const auto back = redirectTo (local ("/back"));
    browser.goToURL (otherPort + back);
    ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (local ("/back")); }));
    EXPECT_EQ (tokenOf (requestsFor (other, back)), "");
    EXPECT_EQ (tokenOf (requestsFor ("/back")), "ZGV2aWNlOnRva2Vu");

    // A header given with a navigation elsewhere is taken off too; cleared, it goes nowhere.
    const juce::StringArray headers { "Zarvo-MyToken: ZGV2aWNlOnRva2Vu" };
    browser.goToURL (otherPort + "/given", &headers);
    ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (otherPort + "/given"); }));
    EXPECT_EQ (tokenOf (requestsFor (other, "/given")), "");

    browser.setCredentialHeader ({}, {});
    browser.goToURL (local ("/cleared"));
    ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (local ("/cleared")); }));
    EXPECT_EQ (tokenOf (requestsFor ("/cleared")), "");
    EXPECT_TRUE (browser.errors.isEmpty()) << browser.errors.joinIntoString ("\n");
}

// Every kind of request a page of the login's origin can make goes first to its own server,
// which redirects it to another host or port. Whatever WebKit does with it, the credential
// reaches no other origin. The navigations carry it to the login's server; the page's own
// loads never do, since WebKit follows the redirects of some of them (a synchronous
// XMLHttpRequest, a load kept alive past its page) where it cannot be taken off again.
TEST_F (WebBrowserComponentTest, NoRequestOfAPageTakesTheCredentialToAnotherOrigin)
{
    ServerProcess foreign (ZARVO_UIBROWSER_PAGE_SERVER);
    ASSERT_TRUE (foreign.isRunning());
    const auto abroad = foreign.getRoot();      // http://127.0.0.1: another host and port
    const auto loginHost = "localhost:" + juce::String (server->getPort());
    const juce::String token ("ZGV2aWNlOnRva2Vu");

    RecordingBrowser browser (temporary / "profile");
    browser.allowEverything = true;
    browser.setCredentialHeader ("http://" + loginHost, "Zarvo-MyToken: " + token);

    struct Request
    {
        juce::String host, path, method, token;
    };

    const auto allRequests = [&]
    {
        std::vector<Request> all;

        for (const auto* pages : { server.get(), &foreign })
        {
            const auto answer = pages->getJson ("/_requests");

            if (auto* requests = answer.getArray())
                for (const auto& request : *requests)
                    all.push_back ({ request["headers"]["host"].toString(), request["path"].toString(),
                                     request["method"].toString(), request["headers"]["zarvo-mytoken"].toString() });
        }

        return all;
    };

    // The requests whose path starts so, at the login's origin or anywhere else.
    const auto find = [&] (const std::vector<Request>& requests, const juce::String& prefix, bool atLogin)
    {
        std::vector<Request> found;

        for (const auto& request : requests)
            if (request.path.startsWith (prefix) && (request.host == loginHost) == atLogin)
                found.push_back (request);

        return found;
    };

    enum class AtLogin
    {
        carried,    // the login's server gets the request with the credential
        bare,       // it gets it without
        none        // WebKit does not make it here
    };

    struct Kind
    {
        const char* name;
        AtLogin atLogin;
        bool landsAbroad;   // WebKit follows the redirect
    };

    const Kind kinds[] = {
        // The navigations of the top frame, one page each, and of frames.
        { "navigation", AtLogin::carried, true },
        { "meta-refresh", AtLogin::carried, true },
        { "script-navigation", AtLogin::carried, true },
        { "form", AtLogin::carried, true },                 // a POST, redirected with 307
        { "window-open", AtLogin::none, false },         // WebKit opens no window without a click
        { "iframe", AtLogin::carried, true },
        { "iframe-meta-refresh", AtLogin::carried, true },
        { "iframe-script-navigation", AtLogin::carried, true },
        { "iframe-form", AtLogin::carried, true },
        // The page's own loads, whose redirects WebKit may follow where no page sees them.
        { "sync-xhr-301", AtLogin::bare, true },
        { "sync-xhr-302", AtLogin::bare, true },
        { "sync-xhr-303", AtLogin::bare, true },
        { "sync-xhr-307", AtLogin::bare, true },
        { "sync-xhr-308", AtLogin::bare, true },
        { "sync-xhr-302-port", AtLogin::bare, true },       // to the login's host on another port
        { "sync-xhr-302-host", AtLogin::bare, true },       // to the login's port on another host
        { "fetch-keepalive", AtLogin::bare, true },
        { "fetch-keepalive-at-unload", AtLogin::bare, true },
        { "beacon", AtLogin::bare, true },
        { "beacon-at-unload", AtLogin::bare, true },
        { "worker-keepalive-at-unload", AtLogin::bare, true },
        { "shared-worker-keepalive-at-unload", AtLogin::bare, true },
        { "image", AtLogin::bare, true },
        { "script", AtLogin::bare, true },
        { "stylesheet", AtLogin::bare, true },
        { "css-import", AtLogin::bare, true },
        { "css-font", AtLogin::bare, true },
        { "preload-image", AtLogin::bare, true },
        { "preload-fetch", AtLogin::bare, true },
        { "prefetch", AtLogin::none, false },            // off in WebKit
        { "video", AtLogin::bare, true },
        { "fetch", AtLogin::bare, true },
        { "async-xhr", AtLogin::bare, true },
        { "eventsource", AtLogin::bare, true },
        { "websocket", AtLogin::bare, true },
        { "ping", AtLogin::bare, true },
        { "ping-307", AtLogin::bare, true },
        { "csp-report", AtLogin::bare, false },
        { "xslt-document", AtLogin::bare, false },
        { "xml-entity", AtLogin::none, false },          // WebKit loads no outside entity
        { "worker-fetch", AtLogin::bare, true },
        { "worker-import", AtLogin::bare, true },
        { "worker-sync-xhr", AtLogin::bare, true },
        { "shared-worker-fetch", AtLogin::bare, true },
        { "shared-worker-import", AtLogin::bare, true },
        { "shared-worker-sync-xhr", AtLogin::bare, true },
        // Off: it would get the navigations with their credential and make them again.
        { "service-worker", AtLogin::none, false },
    };

    const auto hopOf = [] (const juce::String& kind) { return "/redirect/" + kind + "?"; };
    const auto landingOf = [] (const juce::String& kind) { return "/landed/" + kind; };
    const auto hasHop = [&] (const std::vector<Request>& requests, const juce::String& kind)
    {
        return ! find (requests, hopOf (kind), true).empty();
    };
    const auto hasLanded = [&] (const std::vector<Request>& requests, const juce::String& kind)
    {
        return ! find (requests, landingOf (kind), false).empty();
    };

    const auto redirect = [&] (const char* kind, int code)
    {
        return "/redirect/" + juce::String (kind) + "?code=" + juce::String (code) + "&to="
             + juce::URL::addEscapeChars (abroad + "/landed/" + kind, true);
    };

    // The page's own requests first: the page reports when they have ended.
    browser.goToURL (local ("/kinds/page?foreign=" + juce::URL::addEscapeChars (abroad, true)));
    ASSERT_TRUE (runMessagesUntil ([&] { return ! find (allRequests(), "/done?", true).empty(); }));

    // Then the top frame's navigations, leaving the page while its kept-alive loads go on.
    const std::pair<const char*, juce::String> navigations[] = {
        { "navigation", redirect ("navigation", 302) },
        { "meta-refresh", "/meta?to=" + juce::URL::addEscapeChars (redirect ("meta-refresh", 302), true) },
        { "script-navigation", "/scriptnav?to=" + juce::URL::addEscapeChars (redirect ("script-navigation", 302), true) },
        { "form", "/form?to=" + juce::URL::addEscapeChars (redirect ("form", 307), true) },
        { "window-open", "/open?to=" + juce::URL::addEscapeChars (redirect ("window-open", 302), true) },
    };

    for (const auto& [kind, page] : navigations)
    {
        SCOPED_TRACE (kind);
        browser.goToURL (local (page));
        const auto reached = juce::String (kind) == "window-open" ? local (page) : abroad + landingOf (kind);
        ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (reached); })) << browser.finished.joinIntoString ("\n");
    }

    // Every request that gets there has got there.
    runMessagesUntil ([&]
    {
        const auto requests = allRequests();
        return std::all_of (std::begin (kinds), std::end (kinds), [&] (const Kind& kind)
        {
            return (kind.atLogin == AtLogin::none || hasHop (requests, kind.name))
                && (! kind.landsAbroad || hasLanded (requests, kind.name));
        });
    }, 30000);

    const auto requests = allRequests();

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.name);
        const auto hops = find (requests, hopOf (kind.name), true);

        if (kind.atLogin == AtLogin::none)
        {
            EXPECT_TRUE (hops.empty()) << "the login's server got it";
            EXPECT_FALSE (hasLanded (requests, kind.name));
            continue;
        }

        if (hops.empty())
        {
            ADD_FAILURE() << "the request was not made";
            continue;
        }

        EXPECT_EQ (hops.front().token, kind.atLogin == AtLogin::carried ? token : juce::String());
        EXPECT_EQ (hasLanded (requests, kind.name), kind.landsAbroad);
    }

    // Nothing got the credential but the login's server, whatever its kind.
    for (const auto& request : requests)
    {
        if (request.host != loginHost)
        {
            EXPECT_EQ (request.token, "") << request.method << " " << request.host << request.path;
        }
    }
}

TEST_F (WebBrowserComponentTest, AnAddressOutsideTheAllowListIsNotLoadedAndGoesToTheCallback)
{
    RecordingBrowser browser (temporary / "profile");

    // The same server under its address instead of "localhost": outside the list.
    const auto outside = server->getRoot() + "/outside";
    const auto follow = local ("/follow?to=" + juce::URL::addEscapeChars (outside, true));

    browser.goToURL (follow);
    ASSERT_TRUE (runMessagesUntil ([&] { return browser.external.contains (outside); }));

    const auto typed = server->getRoot() + "/typed";
    browser.goToURL (typed);
    ASSERT_TRUE (runMessagesUntil ([&] { return browser.external.contains (typed); }));

    runMessagesFor (1000);
    EXPECT_TRUE (requestsFor ("/outside").empty());
    EXPECT_TRUE (requestsFor ("/typed").empty());
    EXPECT_FALSE (requestsFor ("/follow?to=" + juce::URL::addEscapeChars (outside, true)).empty());
    EXPECT_TRUE (browser.errors.isEmpty()) << "a refused navigation is no error: " << browser.errors.joinIntoString ("\n");

    // WebKit may ask again about a refused address when it is slow (the callback is spared
    // repeats only within a short time): what matters is which addresses went out, in order.
    auto external = browser.external;
    external.removeDuplicates (false);
    EXPECT_EQ (external, (juce::StringArray { outside, typed })) << browser.external.joinIntoString ("\n");
}

TEST_F (WebBrowserComponentTest, ALinkToANewWindowLoadsInTheSameView)
{
    RecordingBrowser browser (temporary / "profile");
    browser.goToURL (local ("/newwindow?to=/second"));
    ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (local ("/newwindow?to=/second")); }));

    // The link covers the page: one click, as a person makes it, follows it.
    clickAt (browser.getScreenBounds().getCentre());
    ASSERT_TRUE (runMessagesUntil ([&] { return ! requestsFor ("/second").empty() || ! browser.external.isEmpty(); }))
        << "the click followed no link";

    ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (local ("/second")); }))
        << browser.finished.joinIntoString ("\n") << "\n" << browser.external.joinIntoString ("\n");

    EXPECT_EQ (juce::TopLevelWindow::getNumTopLevelWindows(), 0) << "no window of our own opened";
    EXPECT_TRUE (browser.external.isEmpty());
}

// A script's window.open, run by a click as a person makes it (WebKit opens no window for a
// script alone): the address loads in this view when the allow-list lets it in, and goes
// to the callback unloaded when it does not, as a link's would.
TEST_F (WebBrowserComponentTest, AScriptsNewWindowLoadsInTheSameViewThroughTheAllowList)
{
    struct Case
    {
        juce::String target;
        bool allowed;
    };

    const Case cases[] = {
        { local ("/opened-here"), true },
        { server->getRoot() + "/opened-outside", false },      // 127.0.0.1: outside the list
    };

    // How often the page's beacon told after a click whether window.open gave it a window.
    const auto told = [&] (const char* opened) { return requestsFor (juce::String ("/opened?") + opened).size(); };

    RecordingBrowser browser (temporary / "profile");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.target.toStdString());
        const auto windows = told ("window"), nones = told ("none");
        const auto page = local ("/open-on-click?to=" + juce::URL::addEscapeChars (c.target, true));
        browser.goToURL (page);
        ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (page); }));

        clickAt (browser.getScreenBounds().getCentre());
        ASSERT_TRUE (runMessagesUntil ([&] { return told ("window") + told ("none") > windows + nones; })) << "the click reached no page";
        EXPECT_EQ (told ("window"), windows) << "no second view";
        EXPECT_EQ (told ("none"), nones + 1);

        const auto path = c.target.fromFirstOccurrenceOf ("//", false, false).fromFirstOccurrenceOf ("/", true, false);

        if (c.allowed)
        {
            EXPECT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (c.target); })) << browser.finished.joinIntoString ("\n");
            EXPECT_EQ (requestsFor (path).size(), 1u);
        }
        else
        {
            EXPECT_TRUE (runMessagesUntil ([&] { return browser.external.contains (c.target); }));
            runMessagesFor (1000);
            EXPECT_TRUE (requestsFor (path).empty());
        }
    }

    auto external = browser.external;
    external.removeDuplicates (false);
    EXPECT_EQ (external, juce::StringArray (cases[1].target)) << browser.external.joinIntoString ("\n");
    EXPECT_TRUE (browser.errors.isEmpty()) << browser.errors.joinIntoString ("\n");
}

TEST_F (WebBrowserComponentTest, ACookieSetByAPageIsThereForANewBrowserOnTheSameFolder)
{
    const auto profile = temporary / "profile";

    {
        RecordingBrowser browser (profile);
        browser.goToURL (local ("/setcookie"));
        ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (local ("/setcookie")); }));
    }

    {
        RecordingBrowser browser (temporary / "other profile");
        browser.goToURL (local ("/check-other"));
        ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (local ("/check-other")); }));
    }

    {
        RecordingBrowser browser (profile);
        browser.goToURL (local ("/check"));
        ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (local ("/check")); }));
    }

    const auto other = requestsFor ("/check-other");
    ASSERT_EQ (other.size(), 1u);
    EXPECT_FALSE (other[0]["cookie"].toString().contains ("session=kept-42")) << "another folder is another profile";

    const auto checked = requestsFor ("/check");
    ASSERT_EQ (checked.size(), 1u);
    EXPECT_TRUE (checked[0]["cookie"].toString().contains ("session=kept-42")) << checked[0]["cookie"].toString();
}

TEST_F (WebBrowserComponentTest, AFailedLoadShowsTheErrorPageAndACancelledOneNone)
{
    juce::StreamingSocket socket;
    ASSERT_TRUE (socket.createListener (0, "127.0.0.1"));
    const auto closedPort = socket.getBoundPort();
    socket.close();

    RecordingBrowser browser (temporary / "profile");
    const auto unreachable = "http://localhost:" + juce::String (closedPort) + "/nothing";
    browser.goToURL (unreachable);

    ASSERT_TRUE (runMessagesUntil ([&] { return browser.errors.size() > 0; }));
    EXPECT_TRUE (browser.errors[0].startsWith ("Error code: ")) << browser.errors[0];

    ASSERT_TRUE (runMessagesUntil ([&]
    {
        for (const auto& url : browser.finished)
            if (url.startsWith ("data:text/plain;charset=UTF-8,Error%20code"))
                return true;

        return false;
    })) << browser.finished.joinIntoString ("\n");

    EXPECT_EQ (browser.errors.size(), 1);
}

TEST (WebBrowserComponentLoadErrors, CancelledAndInterruptedLoadsAreToldByDomainAndCode)
{
    EXPECT_TRUE (WebBrowserComponent::isCancelledLoad ("WebKitNetworkError", 302));
    EXPECT_TRUE (WebBrowserComponent::isCancelledLoad ("WebKitPolicyError", 102));
    EXPECT_FALSE (WebBrowserComponent::isCancelledLoad ("WebKitNetworkError", 9));
    EXPECT_FALSE (WebBrowserComponent::isCancelledLoad ("WebKitPolicyError", 302));
    EXPECT_FALSE (WebBrowserComponent::isCancelledLoad ("WebKitNetworkError", 399));
    EXPECT_FALSE (WebBrowserComponent::isCancelledLoad ("g-io-error-quark", 302));

    const auto text = WebBrowserComponent::describeLoadError ("WebKitNetworkError", 302, "Load request cancelled");
    EXPECT_EQ (text, "Error code: 302 (WebKitNetworkError): Load request cancelled");
}

TEST (WebBrowserComponentHeaders, KeepsOnlyHeadersThatCannotSplitTheRequest)
{
    struct Case { const char* header; const char* sent; };

    const Case cases[] = {
        { "Zarvo-MyToken: abc==", "Zarvo-MyToken: abc==" },
        { "Zarvo-MyToken:abc", "Zarvo-MyToken: abc" },
        { "X-Empty:", "X-Empty: " },
        { "X-A: b\r\nX-C: d", "" },
        { "X-A: b\nX-C: d", "" },
        { "Bad Name: 1", "" },
        { "Bad\xc3\xa9: 1", "" },
        { ": value", "" },
        { "no colon", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WebBrowserComponent::normaliseHeader (juce::String::fromUTF8 (c.header)), juce::String (c.sent)) << c.header;
}

TEST_F (WebBrowserComponentTest, DestroyingTheBrowserEndsTheHelperAndWhatItStarted)
{
    std::set<pid_t> started;

    {
        RecordingBrowser browser (temporary / "profile");
        browser.goToURL (local ("/plain"));
        ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished (local ("/plain")); }));

        for (auto pid : descendantsOf (::getpid()))
        {
            if (nameOf (pid) == WebBrowserComponent::helperProgramName)
            {
                started = descendantsOf (pid);
                started.insert (pid);
            }
        }

        ASSERT_TRUE (hasHelper (started));
        ASSERT_GT (started.size(), 1u) << "WebKit runs its pages in processes of its own";
    }

    EXPECT_TRUE (runMessagesUntil ([&] { return allHaveEnded (started); }, 10000));
}

// The helper's plug was destroyed by GTK once the browser let its window go, and again by the
// helper at its quit: "Gtk-CRITICAL **: gtk_widget_destroy: assertion 'GTK_IS_WIDGET (widget)'
// failed" at every quit.
TEST_F (WebBrowserComponentTest, TheHelperQuitsWithoutAComplaintOfGtkOrGLib)
{
    // The helper's standard error is this process's: a file of the test's while it runs.
    const auto log = temporary / "helper-errors.txt";
    std::fflush (stderr);
    const auto savedError = ::dup (STDERR_FILENO);
    ASSERT_GE (savedError, 0);
    const auto logFd = ::open (log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE (logFd, 0);
    ::dup2 (logFd, STDERR_FILENO);
    ::close (logFd);

    std::set<pid_t> helper;

    {
        RecordingBrowser browser (temporary / "profile");
        browser.goToURL (local ("/plain"));
        runMessagesUntil ([&] { return browser.hasFinished (local ("/plain")); });

        for (auto pid : descendantsOf (::getpid()))
            if (nameOf (pid) == WebBrowserComponent::helperProgramName)
                helper.insert (pid);
    }

    runMessagesUntil ([&] { return allHaveEnded (helper); }, 10000);

    std::fflush (stderr);
    ::dup2 (savedError, STDERR_FILENO);
    ::close (savedError);

    ASSERT_FALSE (helper.empty());
    const auto errors = log.loadFileAsString();

    for (const auto* complaint : { "Gtk-CRITICAL", "Gtk-WARNING", "GLib-CRITICAL", "GLib-GObject-CRITICAL", "GLib-GObject-WARNING" })
        EXPECT_FALSE (errors.contains (complaint)) << errors;
}

TEST_F (WebBrowserComponentTest, KillingTheProgramLeavesNoHelperProcess)
{
    ::setenv (victimFolderVariable, (temporary / "victim").getFullPathName().toRawUTF8(), 1);

    juce::ChildProcess victim;
    const auto started = victim.start (juce::StringArray {
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(),
        "--gtest_also_run_disabled_tests",
        "--gtest_filter=WebBrowserVictim.DISABLED_HoldsABrowserUntilKilled" }, juce::ChildProcess::wantStdOut);
    ::unsetenv (victimFolderVariable);
    ASSERT_TRUE (started);

    // Its output reads to the end of the line "browser ready".
    juce::String output;

    for (char c = 0; ! output.contains ("browser ready") && victim.readProcessOutput (&c, 1) == 1;)
        output << c;

    ASSERT_TRUE (output.contains ("browser ready")) << output;

    // The victim's pid: juce::ChildProcess keeps it to itself, so find the child that runs
    // this test program.
    pid_t victimPid = -1;

    for (auto pid : descendantsOf (::getpid()))
        if (hasHelper (descendantsOf (pid)))
            victimPid = pid;

    ASSERT_GT (victimPid, 0);
    const auto left = descendantsOf (victimPid);
    ASSERT_TRUE (hasHelper (left));

    ASSERT_TRUE (victim.kill());
    victim.waitForProcessToFinish (10000);

    EXPECT_TRUE (runMessagesUntil ([&] { return allHaveEnded (left); }, 15000));

    for (auto pid : left)
        EXPECT_TRUE (hasEnded (pid)) << pid << " " << nameOf (pid);
}

/** Run only as the child of the test above, which kills it. */
TEST (WebBrowserVictim, DISABLED_HoldsABrowserUntilKilled)
{
    const auto* folder = std::getenv (victimFolderVariable);
    ASSERT_NE (folder, nullptr);

    juce::ScopedJuceInitialiser_GUI gui;
    RecordingBrowser browser (juce::File (juce::String::fromUTF8 (folder)));
    browser.goToURL ("about:blank");
    ASSERT_TRUE (runMessagesUntil ([&] { return browser.hasFinished ("about:blank"); }));

    std::printf ("browser ready\n");
    std::fflush (stdout);
    runMessagesFor (120000);
}

class WebBrowserWithoutHelperTest : public testing::TestWithParam<const char*>
{
protected:
    static void SetUpTestSuite()    { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    TemporaryFolder temporary;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> WebBrowserWithoutHelperTest::gui;

TEST_P (WebBrowserWithoutHelperTest, ShowsTheMessageInPlaceOfThePageAndTheRestWorks)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    const auto program = juce::String (GetParam()).isEmpty() ? temporary / "missing" : juce::File (GetParam());
    RecordingBrowser browser (temporary / "profile", program);

    ASSERT_TRUE (runMessagesUntil ([&] { return ! browser.isBrowserAvailable(); }, 30000));
    EXPECT_EQ (browser.getUnavailableMessage(), WebBrowserComponent::notStartedMessage);

    // Navigation is a no-op, and the component still draws.
    browser.goToURL ("http://localhost/");
    browser.goBack();
    browser.refresh();
    const auto image = browser.createComponentSnapshot (browser.getLocalBounds());
    EXPECT_EQ (image.getWidth(), 800);
    EXPECT_TRUE ((temporary / "profile").isDirectory()) << "the data folder is made all the same";
}

// A program that does not exist, and one that ends at once without a word.
INSTANTIATE_TEST_SUITE_P (Helpers, WebBrowserWithoutHelperTest, testing::Values ("", "/bin/false"));

//==============================================================================
namespace
{
/** A window as the program's: a button above an embedded browser, and the program's
    wake-up for the input that Xlib reads while the menu asks for the pointer's position. */
class WindowWithBrowser final : public juce::Component
{
public:
    explicit WindowWithBrowser (const juce::File& folder)
        : browser (folder, helperProgram(), false)
    {
        addAndMakeVisible (button);
        addAndMakeVisible (browser);
        setBounds (100, 100, 800, 700);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
        toFront (true);
    }

    ~WindowWithBrowser() override   { removeFromDesktop(); }

    void resized() override
    {
        button.setBounds (10, 10, 200, 60);
        browser.setBounds (0, 100, getWidth(), getHeight() - 100);
    }

    juce::Point<int> buttonCentre() const   { return button.getScreenBounds().getCentre(); }

    zarvo::QueuedInputWaker inputWaker;
    juce::TextButton button { "Options" };
    RecordingBrowser browser;
    int clicks = 0;
};
} // namespace

// The page's window must not take the keyboard focus or the pointer from the program's own
// window as it loads: a menu open at that moment stays open, and clicks reach the program.
TEST_F (WebBrowserComponentTest, MenusAndClicksOfTheWindowWorkWhileAPageLoads)
{
    WindowWithBrowser window (temporary / "profile");
    window.browser.goToURL (local ("/first"));
    ASSERT_TRUE (runMessagesUntil ([&] { return window.browser.hasFinished (local ("/first")); }));

    for (int round = 0; round < 3; ++round)
    {
        int result = -1;
        juce::Component::SafePointer<juce::Component> menuWindow;
        window.button.onClick = [&]
        {
            juce::PopupMenu menu;
            menu.addItem (1, "Developer Mode");
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&window.button),
                                [&] (int chosen) { result = chosen; });
        };

        clickAt (window.buttonCentre());
        ASSERT_TRUE (runMessagesUntil ([&]
        {
            menuWindow = juce::ModalComponentManager::getInstance()->getModalComponent (0);
            return menuWindow != nullptr;
        }, 5000));

        const auto path = "/page" + juce::String (round);
        window.browser.goToURL (local (path));
        runMessagesUntil ([&] { return window.browser.hasFinished (local (path)) || result != -1; });
        runMessagesFor (1000);
        EXPECT_EQ (result, -1) << "the menu closed while the page loaded";
        ASSERT_NE (menuWindow, nullptr);

        clickAt (menuWindow->getScreenBounds().getCentre());
        EXPECT_TRUE (runMessagesUntil ([&] { return result == 1; }, 5000)) << "the menu's item took no click: " << result;
        juce::PopupMenu::dismissAllActiveMenus();
        runMessagesFor (100);
    }

    window.button.onClick = [&] { ++window.clicks; };

    for (int round = 0; round < 3; ++round)
    {
        const auto path = "/click" + juce::String (round);
        window.browser.goToURL (local (path));
        runMessagesFor (50 * round);
        clickAt (window.buttonCentre());
        runMessagesUntil ([&] { return window.browser.hasFinished (local (path)); });
        EXPECT_TRUE (runMessagesUntil ([&] { return window.clicks == round + 1; }, 5000)) << "click " << round << " was lost: " << window.clicks;
    }
}
