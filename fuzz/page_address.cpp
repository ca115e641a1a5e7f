// Addresses that pages and answers choose: a redirect's target, a page's navigation, a
// link to open outside, an update's download address.
#include "FuzzSupport.h"

#include "zarvo/ui/dialogs/FileDownloadTask.h"
#include "zarvo/ui/dialogs/Launcher.h"
#include "zarvo/ui/browser/NavigationAllowList.h"
#include "zarvo/web/RestRequest.h"
#include "zarvo/web/WebOrigin.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto bytes = std::string_view (zarvo::fuzz::text (data), size);
    const auto origin = zarvo::WebOrigin::parse (bytes);

    // What is written back reads the same, and never holds what a host cannot.
    if (origin.has_value())
    {
        const auto again = zarvo::WebOrigin::parse (origin->toString());

        if (! again.has_value() || ! (*again == *origin) || origin->host.find_first_of ("@\\/?# ") != std::string::npos)
            __builtin_trap();
    }

    const auto text = zarvo::OutsideText::fromUtf8Replacing (zarvo::fuzz::text (data), size);
    const juce::URL url (text);

    // A redirect with the credential goes to the server's own authority only.
    if (zarvo::RestRequest::mayFollowRedirect (juce::URL ("https://www.zarvo.example/a"), url))
    {
        const auto address = url.toString (false);
        const auto rest = address.fromFirstOccurrenceOf ("://", false, false);
        const auto end = rest.indexOfAnyOf ("/?#");
        const auto authority = (end < 0 ? rest : rest.substring (0, end)).toLowerCase();

        if (! address.startsWithIgnoreCase ("https://") || address.containsChar ('\\')
            || ! juce::StringArray { "www.zarvo.example", "www.zarvo.example.", "www.zarvo.example:443",
                                     "www.zarvo.example.:443", "www.zarvo.example:" }.contains (authority))
            __builtin_trap();
    }

    juce::ignoreUnused (zarvo::NavigationAllowList::isAllowed (text), zarvo::Launcher::canOpenLink (text));

    // A download's name is never empty, hidden, or made of characters that hide.
    const auto name = zarvo::FileDownloadTask::getFileNameFor (url);

    if (name.isEmpty() || name.startsWithChar ('.') || name.containsChar ('/') || name.containsChar (0x202e)
        || ! juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), std::numeric_limits<int>::max()))
        __builtin_trap();

    // Nor fillers that draw as nothing or as a space that is not one.
    for (const auto c : name)
        if (c == 0x34f || (c >= 0x600 && c <= 0x605) || c == 0x6dd || c == 0x115f || c == 0x2800
            || c == 0x3164 || c == 0xffa0)
            __builtin_trap();

    return 0;
}
