/*
 * Decides whether the embedded browser may load an address itself. isAllowed lets about: and data:
 * through at once. Otherwise getComparableHost reduces the address to the host that WebOrigin
 * parses, and that host is compared with each fixed entry through hostMatchesEntry.
 */
#include "zarvo/ui/browser/NavigationAllowList.h"

#include "zarvo/web/WebOrigin.h"

namespace zarvo
{

const juce::StringArray& NavigationAllowList::getEntries()
{
    // A function-local static: C++ guarantees that one thread builds it.
    static const juce::StringArray entries {
        "localhost",
        ".google-analytics.com",
        ".google.com",
        ".googlesyndication.com",
        ".googletagmanager.com",
        ".zarvo.example",
        ".spotify.com",
        ".youtube-nocookie.com"
    };

    return entries;
}

juce::String NavigationAllowList::getComparableHost (const juce::String& url)
{
    auto address = url;

    if (address.startsWith ("blob:"))
        address = address.substring (5);

    const auto origin = WebOrigin::parse (address.toStdString());

    // An address literal never matches a host name entry.
    if (! origin.has_value() || origin->host.front() == '[')
        return {};

    return juce::String (origin->host);
}

bool NavigationAllowList::hostMatchesEntry (const juce::String& host, const juce::String& entry)
{
    if (host.isEmpty() || entry.isEmpty())
        return false;

    if (! entry.startsWithChar ('.'))
        return host == entry;

    return host.length() > entry.length() && host.endsWith (entry);
}

bool NavigationAllowList::isAllowed (const juce::String& url)
{
    // These schemes have no host to compare, so they are allowed before any parsing.
    if (url.startsWith ("about:") || url.startsWith ("data:"))
        return true;

    const auto host = getComparableHost (url);

    if (host.isEmpty())
        return false;

    for (const auto& entry : getEntries())
        if (hostMatchesEntry (host, entry))
            return true;

    return false;
}

} // namespace zarvo
