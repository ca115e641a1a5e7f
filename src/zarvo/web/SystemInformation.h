#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** The name of the system this program runs on, the one every request gives it: the "os"
    of the login, report, update and create bodies, the User-Agent, the operating system
    that an update and a new entry name by default. "Windows", "macOS" or "Linux".
*/
juce::String getRunningSystemName();

/** The operating-system version number that a sync reports as its "osVersion".

    It is read straight from the running system (the kernel release here), never
    through a shell; empty when the system does not say.
*/
juce::String getWindowsVersion();

/** The machine identifier that the login sends as "deviceId": the unique device id of
    the JUCE version we build on (juce::SystemStats::getUniqueDeviceID), the same text from
    the same sources. JUCE gets them from child processes that it never reaps, which then
    stay defunct until the program ends; here the firmware's files are read directly and
    the one program it asks (lscpu) is waited for. Computed once per process.
*/
juce::String getUniqueDeviceId();

/** The machine identifier that the login sends as "legacyDeviceId": the unique
    device id of the JUCE version we build on, whose algorithm is the one later
    JUCE versions keep as their legacy unique id (getUniqueDeviceId).
*/
juce::String getLegacyDeviceId();

} // namespace zarvo
