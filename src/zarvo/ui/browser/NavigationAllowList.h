#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** The addresses that the embedded browser may load itself; every other one goes to the
    program's external-URL callback.

    An address passes when it begins with "about:" or "data:", or when it is an http or
    https address (also behind "blob:") whose host matches an entry. An entry with a
    leading dot matches sub-domains only ("www.zarvo.example" for ".zarvo.example", never
    "zarvo.example" itself); the loopback entry matches "localhost" and nothing else.

    The address is parsed strictly, since a page chooses it: an address with user
    information ("user@host") or a backslash anywhere is refused, as browsers and URL
    parsers disagree on where the host of such an address ends; the host is compared in
    lower case without a trailing dot.
*/
class NavigationAllowList final
{
public:
    NavigationAllowList() = delete;

    /** The entries in their fixed order: loopback, analytics, search provider, its
        advertising syndication, its tag manager, the maker, audio streaming, video embeds. */
    static const juce::StringArray& getEntries();

    static bool isAllowed (const juce::String& url);

    /** The host that the test compares, or an empty text when the address has none that
        may be compared (not http or https, user information, bad characters...). */
    static juce::String getComparableHost (const juce::String& url);

    static bool hostMatchesEntry (const juce::String& host, const juce::String& entry);
};

} // namespace zarvo
