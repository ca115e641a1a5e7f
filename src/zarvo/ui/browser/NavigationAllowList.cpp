#include "zarvo/ui/browser/NavigationAllowList.h"

namespace zarvo
{

namespace
{
bool isHostCharacter (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}
} // namespace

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

    if (address.containsChar ('\\'))
        return {};

    const auto colon = address.indexOfChar (':');

    if (colon <= 0)
        return {};

    const auto scheme = address.substring (0, colon).toLowerCase();

    if (scheme != "http" && scheme != "https")
        return {};

    auto rest = address.substring (colon + 1);

    if (! rest.startsWith ("//"))
        return {};

    rest = rest.substring (2);

    auto authorityEnd = rest.length();

    for (auto terminator : { '/', '?', '#' })
    {
        const auto index = rest.indexOfChar (terminator);

        if (index >= 0)
            authorityEnd = juce::jmin (authorityEnd, index);
    }

    const auto authority = rest.substring (0, authorityEnd);

    if (authority.containsChar ('@'))
        return {};

    auto host = authority;
    const auto portStart = authority.indexOfChar (':');

    if (portStart >= 0)
    {
        const auto port = authority.substring (portStart + 1);

        if (port.length() > 5 || ! port.containsOnly ("0123456789"))
            return {};

        host = authority.substring (0, portStart);
    }

    host = host.toLowerCase();

    if (host.endsWithChar ('.'))
        host = host.dropLastCharacters (1);

    if (host.isEmpty() || host.startsWithChar ('.') || host.contains (".."))
        return {};

    for (auto c : host)
        if (! isHostCharacter (c))
            return {};

    return host;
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
