/*
 * Starts the program under test in a home of its own and watches it from outside. PlivennaHome
 * owns a temporary home whose .config/Plivenna folder holds the settings and logs, written and
 * read through the same PropertiesFile options that StoredInformation gives the program, and finds
 * what still runs there by scanning /proc for the home in each process's environment or command
 * line. PlivennaProcess copies this process's environment, with HOME, the XDG folders and the test
 * variables pointed into that home, and spawns the private-network script in a process group of
 * its own. waitForExit polls for the exit code, the destructor kills the group when none was
 * collected, and the run's files are read back from its own run folder.
 */
#include "PlivennaProcess.h"

#include "zarvo/data/StoredInformation.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// The process's own environment, which the constructor copies entry by entry into the program's.
extern char** environ;

// The benchmarks start the program itself only.
#ifndef ZARVO_APP_PROGRAM_UNDER_TEST
 #define ZARVO_APP_PROGRAM_UNDER_TEST ""
#endif

namespace zarvo::test
{

PlivennaHome::PlivennaHome()
{
    // Made at once, so that settings can be written before any start.
    getDataFolder().createDirectory();
}

juce::File PlivennaHome::getDataFolder() const
{
    return getHome().getChildFile (".config/Plivenna");
}

void PlivennaHome::writeSettings (const juce::StringPairArray& values) const
{
    juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (getDataFolder()));

    for (auto& key : values.getAllKeys())
        file.setValue (key, values[key]);

    // Writes the file only when a value was changed.
    file.saveIfNeeded();
}

std::unique_ptr<juce::PropertiesFile> PlivennaHome::readSettings() const
{
    return std::make_unique<juce::PropertiesFile> (StoredInformation::getPropertiesFileOptions (getDataFolder()));
}

juce::File PlivennaHome::getSharedDocumentsFolder() const
{
    return getHome().getChildFile ("opt");
}

juce::String PlivennaHome::getLogText() const
{
    auto logs = getDataFolder().findChildFiles (juce::File::findFiles, false, "Plivenna_*.log");

    if (logs.isEmpty())
        return {};

    // The last by file name is taken; with no log the text is empty.
    std::sort (logs.begin(), logs.end(), [] (auto& a, auto& b) { return a.getFileName() < b.getFileName(); });
    return logs.getLast().loadFileAsString();
}

namespace
{
/** The NUL-separated entries of a file of /proc. Those files tell no size, so they are read to
    their end; a process may end while it is read, and its files then fail to read (C++ streams
    would throw), which reads as whatever came before. */
juce::StringArray readProcessEntries (const std::string& path)
{
    std::string data;

    // O_CLOEXEC keeps this descriptor out of any program spawned meanwhile. The loop stops at the
    // end (0) or on a failed read (-1), keeping what came before.
    if (const auto descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC); descriptor >= 0)
    {
        char buffer[4096];

        for (ssize_t numRead; (numRead = ::read (descriptor, buffer, sizeof (buffer))) > 0;)
            data.append (buffer, (size_t) numRead);

        ::close (descriptor);
    }

    // Entries end in NUL, so "a\0b\0" becomes "a\nb\n", and after the empty last token is dropped,
    // ["a", "b"].
    std::replace (data.begin(), data.end(), '\0', '\n');

    juce::StringArray entries;
    entries.addTokens (juce::String::fromUTF8 (data.data(), (int) data.size()), "\n", {});
    entries.removeEmptyStrings();
    return entries;
}
} // namespace

juce::StringArray PlivennaHome::getCommandLine (const juce::String& pid)
{
    return readProcessEntries ("/proc/" + pid.toStdString() + "/cmdline");
}

juce::StringArray PlivennaHome::findProcessesOfThisHome() const
{
    namespace fs = std::filesystem;

    juce::StringArray found;
    // Compared as a whole entry, so a home whose path only begins another's is not matched; the
    // command line is matched with a trailing slash for the same reason.
    const auto homeEntry = "HOME=" + getHome().getFullPathName();
    const auto homeFolder = getHome().getFullPathName() + "/";
    const auto readEntries = [] (const fs::path& file) { return readProcessEntries (file.string()); };

    std::error_code error;

    for (const auto& entry : fs::directory_iterator ("/proc", error))
    {
        const auto pidText = juce::String (entry.path().filename().string());

        // Skips entries that are not pids (such as "self") and this test process itself.
        if (! pidText.containsOnly ("0123456789") || pidText.getIntValue() == (int) ::getpid())
            continue;

        // The browser's helper starts with an environment of its own, but names its folder.
        if (readEntries (entry.path() / "environ").contains (homeEntry)
            || readEntries (entry.path() / "cmdline").joinIntoString (" ").contains (homeFolder))
        {
            std::error_code linkError;
            // A link that cannot be read leaves the name empty, and the entry is then the pid and
            // a space.
            const auto exe = fs::read_symlink (entry.path() / "exe", linkError);
            found.add (pidText + " " + juce::String (exe.filename().string()));
        }
    }

    return found;
}

juce::String PlivennaHome::findProgramPid (const juce::String& programFileName) const
{
    juce::StringArray pids;

    // Only an exact file name after the pid matches.
    for (const auto& process : findProcessesOfThisHome())
        if (process.fromFirstOccurrenceOf (" ", false, false) == programFileName)
            pids.add (process.upToFirstOccurrenceOf (" ", false, false));

    // A child that the program forks (a scan's) runs the program's file until it starts its own,
    // and on a busy machine the pids wrap round, so a child may come first: the program is the
    // one whose parent is not the program.
    for (const auto& pid : pids)
    {
        // "pid (name) state ppid ...": the name may hold spaces and brackets.
        const auto stat = readProcessEntries ("/proc/" + pid.toStdString() + "/stat").joinIntoString ("\n");
        // Cut after the last ")", so that the name may hold brackets: "42 (a b) c) S 17 …" gives
        // "S 17 …" and then the parent "17".
        const auto parent = stat.fromLastOccurrenceOf (")", false, false).trim()
                                .fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

        // An empty stat is a process that has ended meanwhile; if every candidate's parent is a
        // candidate too, nothing is returned.
        if (stat.isNotEmpty() && ! pids.contains (parent))
            return pid;
    }

    return {};
}

juce::StringPairArray PlivennaHome::localDevelopmentSettings()
{
    juce::StringPairArray values;
    values.set ("localDevelopmentAvailable", "1");
    values.set ("localDevelopment", "1");
    return values;
}

//==============================================================================
juce::File PlivennaProcess::getProgram (Program program)
{
    return juce::File (program == Program::underTest ? ZARVO_APP_PROGRAM_UNDER_TEST : ZARVO_APP_PROGRAM);
}

PlivennaProcess::PlivennaProcess (const PlivennaHome& home, WebService service, Program program,
                                  const juce::StringArray& standInArguments, const juce::File& websiteFolder)
{
    // A fresh folder per process, so several runs on one home never share their files.
    runFolder = home.getHome().getChildFile ("runs").getNonexistentChildFile ("run", {}, false);
    runFolder.createDirectory();

    if (! standInArguments.isEmpty())
        runFolder.getChildFile ("standin-arguments").replaceWithText (standInArguments.joinIntoString ("\n") + "\n", false, false, "\n");

    if (websiteFolder.isDirectory())
        websiteFolder.createSymbolicLink (runFolder.getChildFile ("website"), false);

    const auto homePath = home.getHome().getFullPathName();

    std::vector<std::string> variables;

    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string text (*variable);
        const auto name = text.substr (0, text.find ('='));

        // Every inherited variable that names a home, a session bus or a test setting is dropped,
        // and the ones needed are added below; a ZARVO_APP_DISK_SIZE of the caller's never reaches
        // the program unless this home asks for a disk.
        if (name != "HOME" && name.rfind ("XDG_", 0) != 0 && name != "DBUS_SESSION_BUS_ADDRESS"
            && name != "PLIVENNA_TEST_REMOTE" && name != "ZARVO_APP_SHARED_DOCUMENTS"
            && name.rfind ("ZARVO_APP_DISK_", 0) != 0)
            variables.push_back (text);
    }

    variables.push_back ("HOME=" + homePath.toStdString());
    variables.push_back ("XDG_CONFIG_HOME=" + homePath.toStdString() + "/.config");
    variables.push_back ("XDG_DATA_HOME=" + homePath.toStdString() + "/.local/share");
    variables.push_back ("XDG_CACHE_HOME=" + homePath.toStdString() + "/.cache");
    // No session bus: nothing is remembered, and nothing of the user's keyring is read.
    variables.push_back ("DBUS_SESSION_BUS_ADDRESS=unix:path=" + homePath.toStdString() + "/no-session-bus");

    // Only the test build is given the remote folder.
    if (program == Program::underTest)
        variables.push_back ("PLIVENNA_TEST_REMOTE=" + getRemoteFolder().getFullPathName().toStdString());

    if (home.getSharedDocumentsFolder().isDirectory())
        variables.push_back ("ZARVO_APP_SHARED_DOCUMENTS=" + home.getSharedDocumentsFolder().getFullPathName().toStdString());

    // With a size of 0 neither variable is set, and the folder is used as it is.
    if (home.getDiskSize() > 0)
    {
        variables.push_back ("ZARVO_APP_DISK_SIZE=" + std::to_string (home.getDiskSize()));
        variables.push_back ("ZARVO_APP_DISK_FOLDER=" + home.getDataFolder().getFullPathName().toStdString());
    }

    // The script is both the program spawned and argv[0]; it gets the run folder, the server to
    // put on port 80 (or "none") and the program's path.
    const std::vector<std::string> arguments {
        ZARVO_APP_RUN_IN_PRIVATE_NETWORK,
        runFolder.getFullPathName().toStdString(),
        service == WebService::standIn       ? std::string (ZARVO_APP_STANDIN)
      : service == WebService::faultServer ? std::string (ZARVO_APP_FAULT_SERVER)
                                           : std::string ("none"),
        getProgram (program).getFullPathName().toStdString()
    };

    std::vector<char*> argv, envp;

    // The strings outlive the spawn, as both vectors stay in scope until after posix_spawn.
    for (auto& a : arguments)  argv.push_back (const_cast<char*> (a.c_str()));
    for (auto& v : variables)  envp.push_back (const_cast<char*> (v.c_str()));

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    // A group of its own, so that a failed test can end everything it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    // A process group of 0 makes the child's pid its group id, which is what kill (-pid) in the
    // destructor relies on.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup (&attributes, 0);

    // On failure pid stays -1: hasStarted is false, waitForExit returns none, and the destructor
    // does nothing.
    if (posix_spawn (&pid, argv[0], nullptr, &attributes, argv.data(), envp.data()) != 0)
        pid = -1;

    posix_spawnattr_destroy (&attributes);
}

PlivennaProcess::~PlivennaProcess()
{
    // The whole group is killed and the program reaped, so that nothing of an unfinished run
    // outlives the test.
    if (pid > 0 && ! exitCode.has_value())
    {
        ::kill (-pid, SIGKILL);
        int status = 0;
        ::waitpid (pid, &status, 0);
    }
}

std::optional<int> PlivennaProcess::waitForExit (int timeoutMs)
{
    if (pid <= 0)
        return std::nullopt;

    waitUntil ([this]
    {
        int status = 0;

        // Not blocking, so that waitUntil can give up. A signal gives 128 plus its number: SIGKILL
        // (9) reads as 137.
        if (::waitpid (pid, &status, WNOHANG) == pid)
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);

        return exitCode.has_value();
    }, timeoutMs);

    // Still none when the program did not end within timeoutMs.
    return exitCode;
}

juce::String PlivennaProcess::getStandardError() const
{
    return runFolder.getChildFile ("stderr.txt").loadFileAsString();
}

juce::String PlivennaProcess::getStandInLog() const
{
    return runFolder.getChildFile ("standin.log").loadFileAsString();
}

juce::var PlivennaProcess::getStandInRequests() const
{
    // A missing file reads as empty text, and that parses to a void var.
    return juce::JSON::parse (runFolder.getChildFile ("requests.json").loadFileAsString());
}

juce::var PlivennaProcess::getWebsiteRequests() const
{
    return juce::JSON::parse (runFolder.getChildFile ("website-requests.json").loadFileAsString());
}

} // namespace zarvo::test
