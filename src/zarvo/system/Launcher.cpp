/*
 * Hands a web address, file or folder to the opener program as a single argument, through a
 * strategy that tests can swap. The public calls check their input first. launch then builds the
 * two-word command line {opener, argument} and gives it to the current strategy. That is the one a
 * live ScopedStrategy installed, or else a static ProcessStrategy. ProcessStrategy finds the
 * opener on PATH itself, starts it as a JUCE child process, and keeps each one only until a later
 * start sees it ended.
 */
#include "zarvo/system/Launcher.h"

#include <atomic>
#include <cstdlib>

#include <unistd.h>

namespace zarvo
{

namespace
{
// Null means no replacement is in place. ScopedStrategy swaps it in and restores the previous
// value, so nested scopes must end in reverse order.
std::atomic<Launcher::Strategy*> currentStrategy { nullptr };

// Any character at or below space (0x20), or DEL, counts. So "a b" is refused rather than risking
// being split into two words.
bool hasControlOrSpace (const juce::String& text)
{
    for (auto c : text)
        if (c <= 0x20 || c == 0x7f)
            return true;

    return false;
}

/** "http://host..." or "https://host..." with a host, and nothing a desktop helper could
    take for a second word. */
bool isWebAddress (const juce::String& address)
{
    if (hasControlOrSpace (address))
        return false;

    const auto schemeEnd = address.indexOf ("://");

    if (schemeEnd < 0)
        return false;

    const auto scheme = address.substring (0, schemeEnd);

    if (! (scheme.equalsIgnoreCase ("http") || scheme.equalsIgnoreCase ("https")))
        return false;

    // An address whose scheme is followed directly by '/', '?' or '#' has an empty authority and
    // is refused.
    const auto rest = address.substring (schemeEnd + 3);
    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    return authority.isNotEmpty();
}

juce::File findOnPath (const juce::String& program)
{
    // An unset PATH falls back to a fixed list.
    const char* variable = std::getenv ("PATH");
    const auto folders = juce::StringArray::fromTokens (variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin",
                                                        ":", {});

    for (const auto& folder : folders)
    {
        // Relative and empty entries are skipped, so the working folder can never supply the
        // program.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (program);

        // The candidate must be an existing file that this process may execute.
        if (candidate.existsAsFile() && ::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
            return candidate;
    }

    return {};
}
} // namespace

//==============================================================================
Launcher::ScopedStrategy::ScopedStrategy (Strategy& replacement)
    : previous (currentStrategy.exchange (&replacement))
{
}

Launcher::ScopedStrategy::~ScopedStrategy()
{
    currentStrategy = previous;
}

//==============================================================================
Launcher::ProcessStrategy::ProcessStrategy() = default;
Launcher::ProcessStrategy::~ProcessStrategy() = default;

juce::Result Launcher::ProcessStrategy::start (const juce::StringArray& commandLine)
{
    // The opener forks the real application and ends; ended ones are reaped here so
    // that they do not stay behind as zombies.
    for (int i = started.size(); --i >= 0;)
        if (! started.getUnchecked (i)->isRunning())
            started.remove (i);

    if (commandLine.isEmpty())
        return juce::Result::fail ("Nothing to start");

    // JUCE's child process reports a missing program only through an exit code, later.
    const auto program = findOnPath (commandLine[0]);

    // The message names the last element, which is the file or address being opened.
    if (program == juce::File())
        return juce::Result::fail ("Cannot open \"" + commandLine[commandLine.size() - 1] + "\": "
                                   + commandLine[0] + " is not installed");

    auto arguments = commandLine;
    // The resolved absolute path replaces the bare name, so the program started is exactly the
    // file checked above.
    arguments.set (0, program.getFullPathName());

    auto process = std::make_unique<juce::ChildProcess>();

    if (! process->start (arguments, 0))
        return juce::Result::fail ("Cannot start " + commandLine[0]);

    // The array takes ownership, so the process object lives until a later start finds it ended
    // and removes it.
    started.add (process.release());
    return juce::Result::ok();
}

//==============================================================================
Launcher::Strategy& Launcher::getStrategy()
{
    if (auto* replacement = currentStrategy.load())
        return *replacement;

    // The static is created on first use, only when no replacement is installed.
    static ProcessStrategy processStrategy;
    return processStrategy;
}

juce::Result Launcher::launch (const juce::String& argument)
{
    // A file's full path starts with "/" and an address with its scheme, so the argument
    // can never be taken for an option.
    jassert (argument.startsWithChar ('/') || argument.startsWithIgnoreCase ("http"));
    return getStrategy().start ({ opener, argument });
}

juce::Result Launcher::openWebPage (const juce::String& address)
{
    if (! isWebAddress (address))
        return juce::Result::fail ("Not a web address: " + address.substring (0, 200));

    return launch (address);
}

juce::Result Launcher::openFile (const juce::File& file)
{
    if (file == juce::File() || ! file.exists())
        return juce::Result::fail ("The file does not exist: " + file.getFullPathName());

    return launch (file.getFullPathName());
}

juce::Result Launcher::showInFileManager (const juce::File& fileOrFolder)
{
    if (fileOrFolder == juce::File() || ! fileOrFolder.exists())
        return juce::Result::fail ("The file does not exist: " + fileOrFolder.getFullPathName());

    // A file or folder opens the folder holding it. The root has no parent, so it is opened
    // itself.
    const auto folder = fileOrFolder.isRoot() ? fileOrFolder : fileOrFolder.getParentDirectory();
    return launch (folder.getFullPathName());
}

} // namespace zarvo
