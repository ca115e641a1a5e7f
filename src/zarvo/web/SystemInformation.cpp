#include "zarvo/web/SystemInformation.h"

#include "zarvo/data/BoundedStreamReader.h"
#include "zarvo/system/ChildProcessRunner.h"

#include <sys/utsname.h>
#include <unistd.h>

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

namespace
{
/** What "cat" printed for one of the firmware's files: its bytes, nothing when it cannot be
    read. These files hold a line each. */
juce::String readFirmwareFile (const char* path)
{
    juce::FileInputStream stream { juce::File (path) };

    if (! stream.openedOk())
        return {};

    const auto read = BoundedStreamReader::read (stream, 64 * 1024);
    return juce::String::createStringFromData (read.bytes.data(), static_cast<int> (read.bytes.size()));
}

/** The standard output of lscpu, found on the search path as a shell would find it; nothing
    when it is not there or does not end within the time-out. */
juce::String readProcessorDescription()
{
    constexpr juce::uint32 timeoutMs = 10000;
    juce::String program;

    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", "/bin:/usr/bin"), ":", {}))
    {
        const auto candidate = juce::File::getCurrentWorkingDirectory().getChildFile (folder.isEmpty() ? "." : folder)
                                   .getChildFile ("lscpu");

        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
        {
            program = candidate.getFullPathName();
            break;
        }
    }

    if (program.isEmpty())
        return {};

    const auto deadline = juce::Time::getMillisecondCounter() + timeoutMs;
    const auto result = ChildProcessRunner::run (program, {}, [deadline] { return juce::Time::getMillisecondCounter() >= deadline; },
                                                 ChildProcessRunner::discardStandardError);

    if (result.status != ChildProcessRunner::Result::ran || result.exitCode == ChildProcessRunner::stillRunningExitCode)
        return {};

    return result.output;
}

juce::String makeDeviceId()
{
    // JUCE's steps and sources, so that the machine keeps the id it has always had.
    auto data = readFirmwareFile ("/sys/class/dmi/id/board_serial");

    if (data.isEmpty())
    {
        data = readFirmwareFile ("/sys/class/dmi/id/bios_date")
             + readFirmwareFile ("/sys/class/dmi/id/bios_release")
             + readFirmwareFile ("/sys/class/dmi/id/bios_vendor")
             + readFirmwareFile ("/sys/class/dmi/id/bios_version");
    }

    const auto cpuData = readProcessorDescription();

    if (cpuData.isNotEmpty())
    {
        const auto valueOf = [&cpuData] (const char* key) -> juce::String
        {
            const auto index = cpuData.indexOf (key);

            if (index < 0)
                return {};

            const auto start = cpuData.indexOf (index, ":");
            const auto end = cpuData.indexOf (start, "\n");
            return cpuData.substring (start + 1, end).trim();
        };

        data += valueOf ("CPU family:");
        data += valueOf ("Model:");
        data += valueOf ("Model name:");
        data += valueOf ("Vendor ID:");
    }

    return juce::String ((uint64_t) data.hashCode64());
}
} // namespace

juce::String getUniqueDeviceId()
{
    static const auto deviceId = makeDeviceId();
    return deviceId;
}

juce::String getLegacyDeviceId()
{
    return getUniqueDeviceId();
}

} // namespace zarvo
