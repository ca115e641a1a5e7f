// PlivennaDemoProfile: the demo's profile step. Makes the settings in a settings folder offer
// local development, whatever the file is:
//
//     PlivennaDemoProfile SETTINGS-FOLDER VST3-SEARCH-PATH CLAP-SEARCH-PATH
//
// - missing: new settings with local development available and chosen, and the search paths;
// - one the window program cannot read: kept aside as the program keeps it, then new settings;
// - readable: local development made available (the value "1"), every other value kept.
//
// The file is read as the window program reads it: its own check first, so that JUCE's
// reader only ever sees what the settings' writer wrote. It holds the folder's lock while it
// works, so it never writes under a running program.
#include "InstanceLock.h"

#include "zarvo/data/Settings.h"
#include "zarvo/data/SettingsSaver.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/data/UnreadableFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace
{
constexpr const char* availableKey = "localDevelopmentAvailable";

void say (const juce::String& text)
{
    std::fprintf (stderr, "PlivennaDemoProfile: %s\n", text.toRawUTF8());
}

juce::String systemReason()
{
    return std::strerror (errno);
}

/** Writes the bytes to fd whole; the system's reason when it could not. */
juce::String writeAll (int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (fd, data, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
            return written < 0 ? systemReason() : juce::String ("nothing was written");

        data += written;
        size -= (size_t) written;
    }

    return {};
}

/** Replaces the file by one with the values in the settings' layout: a temporary file in
    the same folder, written, flushed to the disk and only then renamed over it, so that a
    failure keeps the previous file whole. */
juce::Result writeSettings (const juce::File& file, const juce::StringPairArray& values)
{
    juce::MemoryOutputStream text;

    if (const auto made = zarvo::SettingsSaver::writeXml (values, text); made.failed())
        return made;

    const auto folder = file.getParentDirectory();
    auto pattern = folder.getChildFile (file.getFileName() + ".demo-XXXXXX").getFullPathName().toStdString();
    const auto fd = ::mkostemp (pattern.data(), O_CLOEXEC);

    if (fd < 0)
        return juce::Result::fail ("cannot make a file in " + folder.getFullPathName() + ": " + systemReason());

    auto error = writeAll (fd, static_cast<const char*> (text.getData()), text.getDataSize());

    if (error.isEmpty() && ::fsync (fd) != 0)
        error = systemReason();

    if (::close (fd) != 0 && error.isEmpty())
        error = systemReason();

    if (error.isEmpty() && ::rename (pattern.c_str(), file.getFullPathName().toRawUTF8()) != 0)
        error = systemReason();

    if (error.isNotEmpty())
    {
        ::unlink (pattern.c_str());
        return juce::Result::fail ("cannot write " + file.getFullPathName() + ": " + error);
    }

    if (const auto folderFd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); folderFd >= 0)
    {
        const auto synced = ::fsync (folderFd) == 0;
        ::close (folderFd);

        if (! synced)
            return juce::Result::fail ("cannot write " + file.getFullPathName() + ": " + systemReason());
    }

    return juce::Result::ok();
}

/** The library's log lines are for the window program's log; this step says what matters. */
class QuietLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

int run (const juce::File& folder, const juce::String& vst3Path, const juce::String& clapPath)
{
    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    const juce::ScopeGuard restore { [] { juce::Logger::setCurrentLogger (nullptr); } };

    const InstanceLock lock (folder);

    if (! lock.isHeld())
    {
        say (lock.getFailure());
        return 1;
    }

    const auto options = zarvo::StoredInformation::getPropertiesFileOptions (folder);
    const auto file = options.getDefaultFile();

    if (file.exists() && ! file.existsAsFile())
    {
        say (file.getFullPathName() + " is not a file: the demo cannot use this profile.");
        return 1;
    }

    if (const auto error = zarvo::Settings::checkFile (file); error.isNotEmpty())
    {
        // What the window program would do at its start, which would then start without
        // local development.
        juce::String moveError;
        const auto aside = zarvo::UnreadableFiles::moveAside (file, moveError);

        if (aside == juce::File())
        {
            say ("the demo profile's settings could not be read (" + error + ") nor kept aside: " + moveError);
            return 1;
        }

        say ("the demo profile's settings could not be read (" + error + "): they are kept unchanged as "
             + aside.getFullPathName() + ", and the demo starts with new settings.");
    }

    juce::StringPairArray values (false);

    if (file.existsAsFile())
    {
        // Read only after the check, which leaves JUCE's reader text that JUCE's writer wrote.
        juce::PropertiesFile properties (file, options);
        values = properties.getAllProperties();

        if (values.getValue (availableKey, {}) == "1")
            return 0;

        values.set (availableKey, "1");
    }
    else
    {
        values.set (availableKey, "1");
        values.set ("localDevelopment", "1");
        values.set ("lastPluginScanPath_VST3", vst3Path);
        values.set ("lastPluginScanPath_CLAP", clapPath);
    }

    // A settings file kept elsewhere through a link stays a link.
    const auto target = file.isSymbolicLink() ? file.getLinkedTarget() : file;

    if (const auto written = writeSettings (target, values); written.failed())
    {
        say (written.getErrorMessage());
        return 1;
    }

    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 4 || argv[1][0] != '/')
    {
        std::fprintf (stderr, "usage: PlivennaDemoProfile SETTINGS-FOLDER VST3-SEARCH-PATH CLAP-SEARCH-PATH\n"
                              "(the folder as an absolute path)\n");
        return 2;
    }

    return run (juce::File (juce::String::fromUTF8 (argv[1])), juce::String::fromUTF8 (argv[2]),
                juce::String::fromUTF8 (argv[3]));
}
