#include "zarvo/web/SystemInformation.h"

#include <sys/utsname.h>

namespace zarvo
{

juce::String getRunningSystemName()
{
    const auto type = juce::SystemStats::getOperatingSystemType();

    if ((type & juce::SystemStats::Windows) != 0)
        return "Windows";

    if ((type & juce::SystemStats::MacOSX) != 0)
        return "macOS";

    // The only other desktop system this program is built for.
    return "Linux";
}

juce::String getWindowsVersion()
{
    struct utsname names {};

    if (uname (&names) != 0)
        return {};

    return juce::String::fromUTF8 (names.release).trim();
}

juce::String getLegacyDeviceId()
{
    return juce::SystemStats::getUniqueDeviceID();
}

} // namespace zarvo
