#pragma once

#include "support/TemporaryFolder.h"
#include "support/Waiting.h"

#include <juce_data_structures/juce_data_structures.h>

#include <optional>
#include <sys/types.h>

namespace zarvo::test
{

/** A home of its own for the program under test: its settings folder, pre-written settings,
    the log, and every run's files. Nothing outside it is touched. */
class PlivennaHome final
{
public:
    PlivennaHome();

    const juce::File& getHome() const noexcept      { return folder.getFolder(); }

    /** ~/.config/Plivenna of this home. */
    juce::File getDataFolder() const;

    /** Writes values into the settings file before the program starts. */
    void writeSettings (const juce::StringPairArray& values) const;

    /** The settings file as the program left it. */
    std::unique_ptr<juce::PropertiesFile> readSettings() const;

    /** The folder that the program sees as the system's shared documents folder (/opt, where
        installed Kontakt libraries are recorded under "Native Instruments"): a folder of this
        home, put there in the program's own mount namespace. Only when it exists. */
    juce::File getSharedDocumentsFolder() const;

    /** The program's settings folder becomes a disk of this many bytes of its own (a tmpfs in
        the program's mount namespace), which starts with what the folder holds; once the
        program has ended the folder holds what the disk held. 0: the folder as it is. */
    void setDiskSize (size_t bytes)                  { diskSize = bytes; }
    size_t getDiskSize() const noexcept              { return diskSize; }

    /** The text of the newest log file, empty when there is none. */
    juce::String getLogText() const;

    /** The processes that still run with this home in their environment or on their command
        line (pid and program file name). */
    juce::StringArray findProcessesOfThisHome() const;

    /** The pid of the process of this home that runs the program file `programFileName` (such
        as "Plivenna") and whose parent does not: the program itself, not the script that runs
        it in its private network nor a child that it forked. Empty when it does not run. */
    juce::String findProgramPid (const juce::String& programFileName) const;

    /** The arguments of a running process (its program first); empty once it has ended. */
    static juce::StringArray getCommandLine (const juce::String& pid);

    /** Settings for local development against the stand-in on the local root. */
    static juce::StringPairArray localDevelopmentSettings();

private:
    TemporaryFolder folder;
    size_t diskSize = 0;

    JUCE_DECLARE_NON_COPYABLE (PlivennaHome)
};

/** `build/bin/Plivenna` started in a private network namespace with the home above, and, when
    asked, the web service stand-in on port 80 beside it (the program's local development
    root), so that no port of this machine is needed. */
class PlivennaProcess final
{
public:
    /** On port 80: the stand-in, the fault server of the web tests (scripted with
        "--script FILE" among `standInArguments`), or nothing. */
    enum class WebService { standIn, faultServer, none };

    /** The program itself, or its test build with the read-only remote (see PlivennaDriver). */
    enum class Program { plivenna, underTest };

    /** `standInArguments`: options for the stand-in (see its README), such as "--delay".
        `websiteFolder`: the files that stand in for the maker's web site (see
        `WebsiteStandIn`); none by default. */
    PlivennaProcess (const PlivennaHome& home, WebService service, Program program = Program::plivenna,
                     const juce::StringArray& standInArguments = {}, const juce::File& websiteFolder = {});

    /** Kills what is left of the run (the program, the stand-in) when the test failed. */
    ~PlivennaProcess();

    /** The exit code once the program has ended, within `timeoutMs`. */
    std::optional<int> waitForExit (int timeoutMs);

    bool hasStarted() const noexcept                { return pid > 0; }

    juce::String getStandardError() const;

    /** The stand-in's request log so far: one line per request. */
    juce::String getStandInLog() const;

    /** What the stand-in received, available after the program's end. */
    juce::var getStandInRequests() const;

    /** What the stand-in of the maker's web site received, likewise. */
    juce::var getWebsiteRequests() const;

    /** Folder of this run's files. */
    const juce::File& getRunFolder() const noexcept { return runFolder; }

    /** The folder of the test build's remote. */
    juce::File getRemoteFolder() const              { return runFolder.getChildFile ("remote"); }

    static juce::File getProgram (Program program = Program::plivenna);

private:
    juce::File runFolder;
    pid_t pid = -1;
    std::optional<int> exitCode;

    JUCE_DECLARE_NON_COPYABLE (PlivennaProcess)
};

} // namespace zarvo::test
