/*
 * Builds, in the starter, everything a starting child needs before it may only make system calls,
 * and carries the child's start back to the starter. Vectors copies the program, arguments and
 * environment into owned strings and points argv and envp into them. A Report pipe is opened
 * before the child exists. The child then either writes a Failure through it or lets exec close
 * it, and waitForStart reads the outcome once the child exists. lookWithoutReaping reads an ended
 * child's status while leaving it waitable.
 */
#include "zarvo/system/ChildStart.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarvo
{

ChildStart::Vectors::Vectors (const juce::String& program, std::span<const juce::String> arguments,
                              const juce::StringPairArray& environmentOverrides)
{
    argumentTexts.push_back (program.toStdString());

    for (const auto& argument : arguments)
        argumentTexts.push_back (argument.toStdString());

    // The pointers are taken only once every string has been pushed, because growing argumentTexts
    // may move the strings' characters; the vectors must not change afterwards.
    for (auto& text : argumentTexts)
        argv.push_back (text.data());

    argv.push_back (nullptr);

    const auto& keys = environmentOverrides.getAllKeys();

    // A variable is kept unless its name, the text before the first '=', is an override key. For
    // example, "PATH=/bin" is dropped when the overrides hold PATH, whose new entry is appended
    // below.
    for (auto** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    {
        const std::string text (*entry);

        if (! keys.contains (juce::String (text.substr (0, text.find ('=')))))
            environmentTexts.push_back (text);
    }

    for (const auto& key : keys)
        environmentTexts.push_back ((key + "=" + environmentOverrides[key]).toStdString());

    for (auto& text : environmentTexts)
        envp.push_back (text.data());

    envp.push_back (nullptr);
}

bool ChildStart::liftAbove (int& fd, int lowest) noexcept
{
    if (fd >= lowest)
        return true;

    // This gives the lowest free number at or above lowest. The original is closed even when the
    // dup fails, leaving fd at -1.
    const auto moved = ::fcntl (fd, F_DUPFD_CLOEXEC, lowest);
    ::close (fd);
    fd = moved;
    return fd >= 0;
}

int ChildStart::getDescriptorLimit() noexcept
{
    rlimit limit {};
    // An unlimited or unreadable limit gives 65536; otherwise the soft limit is capped at 1 << 20
    // (1048576), which bounds the one-by-one close loop.
    return ::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
               ? (int) juce::jmin<rlim_t> (limit.rlim_cur, 1 << 20)
               : 65536;
}

//==============================================================================
ChildStart::Report::~Report()
{
    for (auto* fd : { &readEnd, &writeEnd })
        if (*fd >= 0)
            ::close (std::exchange (*fd, -1));
}

bool ChildStart::Report::open (int lowest)
{
    int ends[2] = { -1, -1 };

    // Close-on-exec makes a successful exec close the child's copy of the write end, so the
    // starter reads end of file.
    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return false;

    readEnd = ends[0];
    writeEnd = ends[1];
    return liftAbove (readEnd, lowest) && liftAbove (writeEnd, lowest);
}

ZARVO_CHILD_CODE void ChildStart::Report::failInChild (int writeEndInChild, int32_t stage) noexcept
{
    // errno is read before write, which could change it.
    const Failure failure { stage, errno };
    [[maybe_unused]] const auto written = ::write (writeEndInChild, &failure, sizeof (failure));
    ::_exit (127);
}

std::optional<ChildStart::Failure> ChildStart::Report::waitForStart()
{
    // The starter's own write end must be closed first. Otherwise read never sees end of file
    // after a successful exec and blocks forever.
    if (writeEnd >= 0)
        ::close (std::exchange (writeEnd, -1));

    Failure failure;
    ssize_t received = 0;

    do
        received = ::read (readEnd, &failure, sizeof (failure));
    while (received < 0 && errno == EINTR);

    ::close (std::exchange (readEnd, -1));

    // Only a full Failure counts as the child giving up. End of file or a short read gives
    // nothing.
    if (received == (ssize_t) sizeof (failure))
        return failure;

    return std::nullopt;
}

//==============================================================================
std::optional<int> ChildStart::lookWithoutReaping (pid_t pid) noexcept
{
    siginfo_t info {};

    // WNOWAIT leaves the child a zombie so that its pid stays taken, WNOHANG returns at once with
    // si_pid 0 while it runs, and __WALL also covers children that send no SIGCHLD.
    if (::waitid (P_PID, (id_t) pid, &info, WEXITED | WNOHANG | WNOWAIT | __WALL) != 0 || info.si_pid == 0)
        return std::nullopt;

    // A child killed by signal 9 gives 128 + 9 = 137.
    return info.si_code == CLD_EXITED ? info.si_status : signalExitCodeBase + info.si_status;
}

} // namespace zarvo
