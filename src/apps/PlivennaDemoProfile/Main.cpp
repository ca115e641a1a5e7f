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
#include "zarvo/data/UserFileWriter.h"

#include <cstdio>

namespace
{
constexpr const char* availableKey = "localDevelopmentAvailable";

void say (const juce::String& text)
{
    std::fprintf (stderr, "PlivennaDemoProfile: %s\n", text.toRawUTF8());
}

/** Replaces the file by one with the values in the settings' layout, through the program's
    own writer: a failure keeps the previous file whole. */
juce::Result writeSettings (const juce::File& file, const juce::StringPairArray& values)
{
    zarvo::UserFileWriter out (file);

    if (const auto made = zarvo::SettingsSaver::writeXml (values, out); made.failed())
        return made;

    return out.commit();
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

    auto checked = zarvo::Settings::readCheckedFile (file);

    if (const auto error = checked.error; error.isNotEmpty())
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
        // The values as the window program holds them: read once, by its own check.
        values = std::move (checked.values);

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

    // The writer keeps a settings file that is a link a link.
    if (const auto written = writeSettings (file, values); written.failed())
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
