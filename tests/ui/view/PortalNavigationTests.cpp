#include "zarvo/ui/browser/PortalNavigation.h"
#include "zarvo/web/MyZarvoApi.h"

#include <gtest/gtest.h>

using zarvo::PortalNavigation;

TEST (PortalNavigation, TheCredentialGoesOnlyToTheLoginsOwnSchemeHostAndPort)
{
    // Tests for the portal navigation helpers: which page addresses count as the same origin as a
    // server root and so may get the login credential, how the credential header is built, and
    // where the developer-mode page lives. The origin test is one table of page, server and
    // expected answer, checked in a single loop, so a new case needs only a new row.
    const struct { const char* page; const char* server; bool gets; } cases[] = {
        { "http://localhost:8080/myzarvo/?a=1&s=news&g=5", "http://localhost:8080", true },
        { "http://LOCALHOST:8080/z/", "http://localhost:8080", true },
        { "http://localhost./z/", "http://localhost", true },
        { "http://localhost:80/z/", "http://localhost", true },             // the scheme's default port
        { "https://www.zarvo.example/product/a/b", "https://www.zarvo.example", true },
        { "https://www.zarvo.example:443/", "https://www.zarvo.example", true },
        { "http://localhost:8081/z/", "http://localhost:8080", false },     // another port
        { "http://127.0.0.1:8080/z/", "http://localhost:8080", false },     // another host name
        { "https://localhost:8080/z/", "http://localhost:8080", false },    // another scheme
        { "https://www.zarvo.example/myzarvo/plv-developer-mode.php", "http://localhost", false },
        { "https://zarvo.example/", "https://www.zarvo.example", false },
        { "https://www.zarvo.example.evil.example/", "https://www.zarvo.example", false },
        { "https://www.zarvo.example@evil.example/", "https://www.zarvo.example", false },
        { "https://evil.example\\@www.zarvo.example/", "https://www.zarvo.example", false },
        { "https://www.zarvo.example:99999/", "https://www.zarvo.example", false },
        { "https://www.zarvo.example:44x3/", "https://www.zarvo.example", false },
        { "ftp://www.zarvo.example/", "https://www.zarvo.example", false },
        { "javascript:alert(1)", "https://www.zarvo.example", false },
        { "", "https://www.zarvo.example", false },
        { "http://[::1]:8080/z/", "http://[::1]:8080", true },
        { "http://[::1]:8081/z/", "http://[::1]:8080", false },
    };

    // Each failing row prints its page and server, so the message names the case that went wrong.
    for (const auto& c : cases)
        EXPECT_EQ (PortalNavigation::isSameOrigin (c.page, c.server), c.gets) << c.page << " on " << c.server;
}

TEST (PortalNavigation, TheCredentialHeaderCarriesTheCredentialAndWithoutOneThereIsNone)
{
    // The header is its name, a colon and a space, then the credential as given; an empty
    // credential gives an empty string, not a header with no value.
    EXPECT_EQ (PortalNavigation::getCredentialHeader ("ZGR6vMAqSvIep2Xr"), "Zarvo-MyToken: ZGR6vMAqSvIep2Xr");
    EXPECT_TRUE (PortalNavigation::getCredentialHeader ({}).isEmpty());
}

TEST (PortalNavigation, TheDeveloperModePageIsOnThePublicHostAlsoInLocalDevelopment)
{
    // toString (true) keeps any parameters, so the whole address must match exactly.
    EXPECT_EQ (PortalNavigation::getDeveloperModeUrl().toString (true),
               "https://www.zarvo.example/myzarvo/plv-developer-mode.php");

    // On the public server the page is the login's own; during local development it is not.
    const auto page = PortalNavigation::getDeveloperModeUrl().toString (true);
    EXPECT_TRUE (PortalNavigation::isSameOrigin (page, zarvo::MyZarvoApi::getServerRoot (false)));
    EXPECT_FALSE (PortalNavigation::isSameOrigin (page, zarvo::MyZarvoApi::getServerRoot (true)));
}
