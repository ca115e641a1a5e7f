#include "zarvo/ui/browser/NavigationAllowList.h"
#include "zarvo/web/MyZarvoApi.h"

#include <gtest/gtest.h>

using zarvo::NavigationAllowList;

namespace
{
struct Case
{
    const char* url;
    bool allowed;
    const char* why;
};

const Case cases[] = {
    // Always loaded, without a host test.
    { "about:blank", true, "about: prefix" },
    { "data:text/html,<p>hi</p>", true, "data: prefix" },
    { "data:text/plain;charset=UTF-8,Error%20code", true, "the error page" },
    { "ABOUT:blank", false, "the prefixes are exact" },

    // The maker's site: sub-domains only.
    { "https://www.zarvo.example/myzarvo/", true, "a sub-domain of the maker" },
    { "https://shop.eu.zarvo.example/", true, "a deeper sub-domain" },
    { "https://zarvo.example/", false, "the bare domain of a leading-dot entry" },
    { "https://WWW.Zarvo.Example/x", true, "hosts compare in lower case" },
    { "https://www.zarvo.example./x", true, "a trailing dot is dropped" },
    { "https://www.zarvo.example:8443/x", true, "a port is not part of the host" },
    { "https://www.zarvo.example?q=1", true, "a query ends the host" },
    { "https://www.zarvo.example#top", true, "a fragment ends the host" },
    { "http://www.zarvo.example", true, "plain http, no path" },
    { "https://evilzarvo.example/", false, "a name that merely ends like the domain" },
    { "https://zarvo.example.evil.example/", false, "the domain as a sub-domain of another" },
    { "https://www.zarvo.example.evil.example/", false, "the host as a sub-domain of another" },

    // The other entries.
    { "https://www.google.com/recaptcha/", true, "the search provider" },
    { "https://pagead2.googlesyndication.com/", true, "advertising syndication" },
    { "https://www.googletagmanager.com/gtm.js", true, "tag manager" },
    { "https://ssl.google-analytics.com/", true, "analytics" },
    { "https://open.spotify.com/embed/track/1", true, "audio streaming" },
    { "https://www.youtube-nocookie.com/embed/x", true, "video embeds" },
    { "https://google.com/", false, "bare search domain" },

    // Loopback: "localhost" exactly, any port.
    { "http://localhost/myzarvo/", true, "loopback" },
    { "http://localhost:8000/myzarvo/", true, "loopback with a port" },
    { "http://LOCALHOST:8000/", true, "loopback in capitals" },
    { "http://localhost./", true, "loopback with a trailing dot" },
    { "http://evillocalhost/", false, "a prefix before the loopback name" },
    { "http://localhost.evil.example/", false, "loopback as a sub-domain of another" },
    { "http://sub.localhost/", false, "a sub-domain of the loopback name" },
    { "http://127.0.0.1/", false, "the loopback address is not the name" },

    // blob: of http and https only.
    { "blob:https://www.zarvo.example/1b2c-3d", true, "blob of an allowed page" },
    { "blob:https://evil.example/1b2c", false, "blob of another page" },
    { "blob:blob:https://www.zarvo.example/1", false, "blob is stripped once" },
    { "blob:about:blank", false, "blob of a non-http address" },

    // Other schemes never pass the host test.
    { "ftp://www.zarvo.example/", false, "ftp" },
    { "file:///etc/passwd", false, "file" },
    { "javascript:alert(1)", false, "javascript" },
    { "mailto:someone@zarvo.example", false, "mailto" },
    { "wss://www.zarvo.example/", false, "web sockets are no page" },
    { "www.zarvo.example/page", false, "no scheme" },
    { "https:www.zarvo.example/", false, "no slashes after the scheme" },
    { "", false, "empty" },

    // Attacks on the parse.
    { "https://www.zarvo.example:x@evil.example/", false, "user info that looks like a port" },
    { "https://www.zarvo.example@evil.example/", false, "user info that looks like the host" },
    { "https://user:pass@www.zarvo.example/", false, "any user info" },
    { "https://evil.example\\.zarvo.example/", false, "a backslash in the host" },
    { "https://www.zarvo.example\\@evil.example/", false, "a backslash before user info" },
    { "https://www.zarvo.example/\\evil", false, "a backslash anywhere" },
    { "https://evil.example%2f.zarvo.example/", false, "an escape in the host" },
    { "https://evil.example%2ewww.zarvo.example/", false, "an escaped dot in the host" },
    { "https://evil.example/.zarvo.example", false, "the domain in the path" },
    { "https://evil.example?.zarvo.example", false, "the domain in the query" },
    { "https://evil.example#.zarvo.example", false, "the domain in the fragment" },
    { "https://evil.example:443.zarvo.example/", false, "a port that is no number" },
    { "https://www.zarvo.example:123456/", false, "a port that is too long" },
    { "https://.zarvo.example/", false, "an empty sub-domain label" },
    { "https://a..zarvo.example/", false, "an empty label inside" },
    { "https://[::1]/", false, "an address literal" },
    { "https://www.zarvo.example\t.evil.example/", false, "a control character in the host" },
    { "https://www.zarvo.example .evil.example/", false, "a space in the host" },
    { "https://xn--zarvo-4ya.zarvo.example/", true, "an international name in its ASCII form" },
    { "https://www.zarv\xc3\xb3.example/", false, "a host that is not ASCII" },
};

class NavigationAllowListTable : public testing::TestWithParam<Case> {};
} // namespace

TEST_P (NavigationAllowListTable, DecidesTheAddress)
{
    const auto& c = GetParam();
    EXPECT_EQ (NavigationAllowList::isAllowed (juce::String::fromUTF8 (c.url)), c.allowed) << c.url << " (" << c.why << ")";
}

INSTANTIATE_TEST_SUITE_P (Cases, NavigationAllowListTable, testing::ValuesIn (cases));

TEST (NavigationAllowList, HasTheEightEntriesInOrderWithOnlyLoopbackWithoutLeadingDot)
{
    const auto& entries = NavigationAllowList::getEntries();
    ASSERT_EQ (entries.size(), 8);
    EXPECT_EQ (entries[0], "localhost");
    EXPECT_EQ (entries[5], ".zarvo.example");

    for (int i = 1; i < entries.size(); ++i)
        EXPECT_TRUE (entries[i].startsWithChar ('.')) << entries[i];
}

TEST (NavigationAllowList, AllowsThePagesOfTheWebClient)
{
    EXPECT_TRUE (NavigationAllowList::isAllowed (zarvo::MyZarvoApi::getWebsiteRoot() + "/myzarvo/?a=1&s=news&g=42"));
    EXPECT_TRUE (NavigationAllowList::isAllowed ("http://localhost/myzarvo/plv-developer-mode.php"));
}
