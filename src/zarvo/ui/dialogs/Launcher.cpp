/*
 * Checks each web address, mail link or file, then hands it to the current strategy as the opener
 * followed by one argument. `getStrategy` returns a replacement installed by `ScopedStrategy` when
 * there is one; otherwise it returns the `ProcessStrategy` held by a singleton that JUCE deletes
 * at shutdown. `ProcessStrategy` finds the program on PATH and spawns it with its standard streams
 * on /dev/null, higher descriptors closed and signals reset. It then polls on a timer, reaping
 * each child that has ended and showing an error box for a non-zero exit or a signal; the timer
 * stops once no child is left.
 */
#include "zarvo/ui/dialogs/Launcher.h"

#include "zarvo/ui/dialogs/Dialogs.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarvo
{

namespace
{
// Null unless a `ScopedStrategy` is alive; `exchange` swaps in the replacement and returns the
// previous one in a single step.
std::atomic<Launcher::Strategy*> currentStrategy { nullptr };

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

    const auto rest = address.substring (schemeEnd + 3);
    const auto authorityEnd = rest.indexOfAnyOf ("/?#");
    const auto authority = authorityEnd < 0 ? rest : rest.substring (0, authorityEnd);
    return authority.isNotEmpty();
}

/** "mailto:" with one or more addresses and at most the fields "subject", "body", "cc"
    and "bcc": nothing a mail program could take as an attachment or an option. */
bool isMailLink (const juce::String& address)
{
    static constexpr int maxLength = 4096;

    if (hasControlOrSpace (address) || address.length() > maxLength || ! address.startsWithIgnoreCase ("mailto:"))
        return false;

    // Seven is the length of "mailto:".
    const auto rest = address.substring (7);
    const auto recipients = rest.upToFirstOccurrenceOf ("?", false, false);

    // A leading "-" is refused so that the recipient list can never be read as an option.
    if (recipients.isEmpty() || recipients.startsWithChar ('-') || recipients.containsAnyOf ("#\\\"<>"))
        return false;

    // Each recipient needs at least one character before its first "@" and must not end in "@", so
    // "@b" and "a@" both fail.
    for (const auto& recipient : juce::StringArray::fromTokens (recipients, ",", {}))
        if (recipient.indexOfChar ('@') <= 0 || recipient.endsWithChar ('@'))
            return false;

    if (! rest.containsChar ('?'))
        return true;

    // Only field names are checked, case-insensitively; values pass as they are, and a field
    // without "=" is taken whole as its name.
    for (const auto& field : juce::StringArray::fromTokens (rest.fromFirstOccurrenceOf ("?", false, false), "&", {}))
    {
        const auto name = field.upToFirstOccurrenceOf ("=", false, false).toLowerCase();

        if (! juce::StringArray { "subject", "body", "cc", "bcc" }.contains (name))
            return false;
    }

    return true;
}

juce::File findOnPath (const juce::String& program)
{
    // When PATH is unset, a fixed list of system folders is searched instead.
    const char* variable = std::getenv ("PATH");
    const auto folders = juce::StringArray::fromTokens (variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin",
                                                        ":", {});

    for (const auto& folder : folders)
    {
        // Relative entries are skipped, so the current folder is never searched.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (program);

        // The candidate must be a regular file that this process may execute.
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
    // Restores the strategy that was in place before, so nested scopes unwind in reverse order.
    currentStrategy = previous;
}

//==============================================================================
Launcher::ProcessStrategy::ProcessStrategy() = default;

Launcher::ProcessStrategy::~ProcessStrategy()
{
    // An opener still running (the user's application on its way) is left to finish.
    stopTimer();
}

// Resolves the program, spawns it with the remaining arguments, records it, then keeps the reaping
// timer running.
juce::Result Launcher::ProcessStrategy::start (const juce::StringArray& commandLine)
{
    if (commandLine.isEmpty())
        return juce::Result::fail ("Nothing to start");

    // JUCE's child process reports a missing program only through an exit code, later.
    const auto program = findOnPath (commandLine[0]);

    // The last element is named as what was being opened, e.g. {"xdg-open", "/a/b"} gives "Cannot
    // open \"/a/b\"".
    if (program == juce::File())
        return juce::Result::fail ("Cannot open \"" + commandLine[commandLine.size() - 1] + "\": "
                                   + commandLine[0] + " is not installed");

    // argv[0] becomes the resolved full path, not the bare program name.
    std::vector<std::string> texts { program.getFullPathName().toStdString() };

    for (int i = 1; i < commandLine.size(); ++i)
        texts.push_back (commandLine[i].toStdString());

    // These pointers point into `texts`, which lives until the function returns, past the spawn.
    std::vector<char*> argv;

    for (auto& text : texts)
        argv.push_back (text.data());

    argv.push_back (nullptr);

    // Its output goes nowhere, and no descriptor of ours reaches it; signals are as a
    // freshly started program expects them.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Every descriptor from 3 upward is closed in the child.
    posix_spawn_file_actions_addclosefrom_np (&actions, STDERR_FILENO + 1);

    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t none, all;
    sigemptyset (&none);
    sigfillset (&all);
    // An empty mask plus default handling for every signal, so blocked or ignored signals are not
    // inherited.
    posix_spawnattr_setsigmask (&attributes, &none);
    posix_spawnattr_setsigdefault (&attributes, &all);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // The resolved path is given directly, so posix_spawn does no second PATH search.
    const auto error = ::posix_spawn (&pid, argv.front(), &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    // posix_spawn returns its error number instead of setting errno.
    if (error != 0)
        return juce::Result::fail ("Cannot start " + commandLine[0] + ": " + juce::String (std::strerror (error)));

    // The program and argument are kept for the error box shown if the child later fails.
    started.push_back ({ (int) pid, commandLine[0], commandLine[commandLine.size() - 1] });
    startTimer (watchIntervalMs);
    return juce::Result::ok();
}

void Launcher::ProcessStrategy::timerCallback()
{
    reapEnded();

    if (started.empty())
        stopTimer();
}

void Launcher::ProcessStrategy::reapEnded()
{
    for (auto it = started.begin(); it != started.end();)
    {
        int status = 0;
        // With WNOHANG the call returns 0 while the child is still running.
        const auto reaped = ::waitpid ((pid_t) it->pid, &status, WNOHANG);

        // A running child, or an interrupted wait, keeps its entry and is checked again on the
        // next tick.
        if (reaped == 0 || (reaped < 0 && errno == EINTR))
        {
            ++it;
            continue;
        }

        // The entry is copied before `erase` invalidates the iterator.
        const auto launched = *it;
        it = started.erase (it);

        // Any other wait error drops the entry silently, and exit code 0 counts as success;
        // neither case shows a box.
        if (reaped < 0 || (WIFEXITED (status) && WEXITSTATUS (status) == 0))
            continue;

        // E.g. an opener that exits with 3 produces "... xdg-open ended with exit code 3".
        const auto how = WIFEXITED (status) ? "ended with exit code " + juce::String (WEXITSTATUS (status))
                                            : "was ended by signal " + juce::String (WTERMSIG (status));
        Dialogs::showErrorMessage ("Cannot open \"" + launched.argument + "\": " + launched.program + " " + how);
    }
}

//==============================================================================
namespace
{
/** The program's own way of starting processes. It goes when JUCE shuts down: its timer
    watches the started processes on the message loop and must not outlive it (a timer
    still running then would never fire under the next one). */
class ProgramStrategy final : private juce::DeletedAtShutdown
{
public:
    ProgramStrategy() = default;
    // Clears the singleton pointer so that no later `getInstance` returns the deleted object.
    ~ProgramStrategy() override { clearSingletonInstance(); }

    Launcher::ProcessStrategy strategy;

    JUCE_DECLARE_SINGLETON (ProgramStrategy, false)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramStrategy)
};

JUCE_IMPLEMENT_SINGLETON (ProgramStrategy)
} // namespace

Launcher::Strategy& Launcher::getStrategy()
{
    // A strategy installed by a `ScopedStrategy` takes precedence over the program's own.
    if (auto* replacement = currentStrategy.load())
        return *replacement;

    // The singleton, and with it the process strategy, is created on the first launch.
    return ProgramStrategy::getInstance()->strategy;
}

juce::Result Launcher::launch (const juce::String& argument)
{
    // A file's full path starts with "/" and an address with its scheme, so the argument
    // can never be taken for an option.
    jassert (argument.startsWithChar ('/') || argument.startsWithIgnoreCase ("http") || argument.startsWithIgnoreCase ("mailto:"));
    // Every command line has exactly two elements: the opener, then the argument.
    return getStrategy().start ({ opener, argument });
}

juce::Result Launcher::openWebPage (const juce::String& address)
{
    if (! isWebAddress (address))
        return juce::Result::fail ("Not a web address: " + address.substring (0, 200));

    return launch (address);
}

bool Launcher::canOpenLink (const juce::String& address)
{
    return isWebAddress (address) || isMailLink (address);
}

juce::Result Launcher::openLink (const juce::String& address)
{
    if (! canOpenLink (address))
        return juce::Result::fail ("This link cannot be opened: " + address.substring (0, 200));

    return launch (address);
}

juce::Result Launcher::openFile (const juce::File& file)
{
    // A default-constructed File has an empty path and is refused along with missing files.
    if (file == juce::File() || ! file.exists())
        return juce::Result::fail ("The file does not exist: " + file.getFullPathName());

    return launch (file.getFullPathName());
}

juce::Result Launcher::showInFileManager (const juce::File& fileOrFolder)
{
    if (fileOrFolder == juce::File() || ! fileOrFolder.exists())
        return juce::Result::fail ("The file does not exist: " + fileOrFolder.getFullPathName());

    // A root folder has no parent and is opened itself; anything else opens the folder that holds
    // it.
    const auto folder = fileOrFolder.isRoot() ? fileOrFolder : fileOrFolder.getParentDirectory();
    return launch (folder.getFullPathName());
}

} // namespace zarvo
