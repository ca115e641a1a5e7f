/*
 * Drives the logged-in view's real web view against the local page server, which records every
 * request it gets. For each way the program opens a page, the tests check that the GET for that
 * page carried the Zarvo-MyToken header with the API client's basic-auth credential. Each check
 * first waits with runMessagesUntil for the request to appear, then reads its header. A page on a
 * second server process gets no credential, and the home button takes the browser back to the
 * portal home with exactly one new load.
 */
#include "ViewFixture.h"

#include "zarvo/data/Config.h"
#include "zarvo/ui/browser/WebBrowserComponent.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
/** The view with its real web view beside the test program: what the pages' server saw. */
class BrowserTokenTest : public ViewTest {};
} // namespace

TEST_F (BrowserTokenTest, TheBrowserSendsTheCredentialToTheLoginsServerOnly)
{
    ASSERT_TRUE (open ("demo", "demo-password"));

    // Skips rather than fails, because without the helper no page request would ever reach the
    // server.
    if (! find<WebBrowserComponent> (*view)->isBrowserAvailable())
        GTEST_SKIP() << "the web view helper could not start here";

    const auto credential = api->getBasicAuth();
    // Returns the last GET recorded for the path, or a void var when there is none yet, so
    // isObject() works as the "page was loaded" test; other methods to the same path are ignored.
    const auto pageRequest = [] (const ServerProcess& process, const juce::String& path)
    {
        juce::var found;

        for (const auto& request : requestsTo (process, path))
            if (request["method"].toString() == "GET")
                found = request;

        return found;
    };

    // The first page: the demo account's home page of its device group.
    ASSERT_TRUE (runMessagesUntil ([&] { return pageRequest (*server, "/myzarvo/?a=1&s=news&g=1001").isObject(); }));
    // Compared with getBasicAuth() of the same client that logged in, so any credential other than
    // the current one fails.
    EXPECT_EQ (headerOf (pageRequest (*server, "/myzarvo/?a=1&s=news&g=1001"), "Zarvo-MyToken"), credential);

    // The help page of the stored configuration.
    Config config;
    // A relative help address; the request is looked for on *server, so it must resolve against
    // the same site as the home page.
    config.helpUrl = "/help/plivenna/";
    stored->getSettings().setConfigXml (*config.toXml());
    ASSERT_TRUE (clickButton (*view, "Help"));
    ASSERT_TRUE (runMessagesUntil ([&] { return pageRequest (*server, "/help/plivenna/").isObject(); }));
    EXPECT_EQ (headerOf (pageRequest (*server, "/help/plivenna/"), "Zarvo-MyToken"), credential);

    // Waits until the toolbar has the dashboard button before opening the dashboard.
    ASSERT_TRUE (runMessagesUntil ([&] { return find<juce::TextButton> (*view, "Developer Dashboard") != nullptr; }));
    view->showDeveloperDashboard();
    ASSERT_TRUE (runMessagesUntil ([&] { return pageRequest (*server, "/z/").isObject(); }));
    EXPECT_EQ (headerOf (pageRequest (*server, "/z/"), "Zarvo-MyToken"), credential);

    // A sync opens the page its answer names; a synced plug-in's double-click its product page.
    addPlugins ({ makePlugin (0x41635631, "Space Verb", "Acme Audio", "1.2.0") });
    // The sync answer names the page to open; it is expected on the same device group, 1001, as
    // the home page, but with s=sync.
    view->syncAll();
    ASSERT_TRUE (runMessagesUntil ([&] { return pageRequest (*server, "/myzarvo/?a=1&s=sync&g=1001").isObject(); }));
    EXPECT_EQ (headerOf (pageRequest (*server, "/myzarvo/?a=1&s=sync&g=1001"), "Zarvo-MyToken"), credential);

    // The product path is built from maker and name; for example "Acme Audio" and "Space Verb"
    // give /product/acme-audio/space-verb.
    view->onPluginActivated (*stored->getPluginList().find (0x41635631));
    ASSERT_TRUE (runMessagesUntil ([&] { return pageRequest (*server, "/product/acme-audio/space-verb").isObject(); }));
    EXPECT_EQ (headerOf (pageRequest (*server, "/product/acme-audio/space-verb"), "Zarvo-MyToken"), credential);

    // A create answer opens the page it names.
    CreateProductResponse created;
    created.goToUrl = "/z/?created=2";
    // goToUrl is relative as well, so the page loads from *server.
    view->onProductEntryCreated (created);
    ASSERT_TRUE (runMessagesUntil ([&] { return pageRequest (*server, "/z/?created=2").isObject(); }));
    EXPECT_EQ (headerOf (pageRequest (*server, "/z/?created=2"), "Zarvo-MyToken"), credential);

    // Another server on the same machine is another site: no credential.
    ServerProcess other (ZARVO_WEB_STANDIN, juce::StringArray { "--data", ZARVO_UIVIEW_STANDIN_DATA });
    ASSERT_TRUE (other.isRunning());
    view->navigateWithToken (juce::URL (getServerRoot (other) + "/z/"));
    ASSERT_TRUE (runMessagesUntil ([&] { return pageRequest (other, "/z/").isObject(); }));
    EXPECT_EQ (headerOf (pageRequest (other, "/z/"), "Zarvo-MyToken"), "");
    // settle gives any pending dialog time to appear before the check that none is open.
    settle();
    EXPECT_EQ (getTopModal(), nullptr) << "a page of the allow-list asks nothing";
}

TEST_F (BrowserTokenTest, MyZarvoHomeTakesTheBrowserBackToThePortalsHome)
{
    ASSERT_TRUE (open ("demo", "demo-password"));

    if (! find<WebBrowserComponent> (*view)->isBrowserAvailable())
        GTEST_SKIP() << "the web view helper could not start here";

    const juce::String home { "/myzarvo/?a=1&s=news&g=1001" };
    // Counts GET requests for the path, so the home button must add exactly one load to the start
    // page's one.
    const auto pageLoads = [] (const ServerProcess& process, const juce::String& path)
    {
        int count = 0;

        for (const auto& request : requestsTo (process, path))
            count += request["method"].toString() == "GET" ? 1 : 0;

        return count;
    };

    // The first page is the home page; then the browser goes elsewhere.
    ASSERT_TRUE (runMessagesUntil ([&] { return pageLoads (*server, home) == 1; }));
    Config config;
    config.helpUrl = "/help/plivenna/";
    stored->getSettings().setConfigXml (*config.toXml());
    ASSERT_TRUE (clickButton (*view, "Help"));
    ASSERT_TRUE (runMessagesUntil ([&] { return pageLoads (*server, "/help/plivenna/") == 1; }));

    ASSERT_TRUE (clickButton (*view, "MyZarvo Home"));
    ASSERT_TRUE (runMessagesUntil ([&] { return pageLoads (*server, home) == 2; }));

    const auto requests = requestsTo (*server, home);
    // The last request to the home path is the one the button caused, and it must carry the
    // credential too.
    EXPECT_EQ (headerOf (requests.getLast(), "Zarvo-MyToken"), api->getBasicAuth());
    // The count is taken again after settling, so a second load caused later by the same click
    // would fail.
    settle();
    EXPECT_EQ (pageLoads (*server, home), 2) << "one click, one page";
}
