#include "zarvo/ui/browser/WebViewProcess.h"

#include "zarvo/system/FileDescriptors.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zarvo
{

namespace
{
// The helper's ends of the pipes, fixed so that it needs no arguments to find them.
constexpr int helperCommandFd = 3;
constexpr int helperEventFd = 4;
constexpr int firstFreeFd = 5;

/** Moves a descriptor out of the range the child's dup2 calls write to. */
bool moveAboveHelperDescriptors (int& fd)
{
    if (fd >= firstFreeFd)
        return true;

    const auto moved = ::fcntl (fd, F_DUPFD_CLOEXEC, firstFreeFd);
    ::close (fd);
    fd = moved;
    return fd >= 0;
}

bool makePipe (int& readEnd, int& writeEnd)
{
    int ends[2] = { -1, -1 };

    if (::pipe2 (ends, O_CLOEXEC) != 0)
        return false;

    readEnd = ends[0];
    writeEnd = ends[1];
    return moveAboveHelperDescriptors (readEnd) && moveAboveHelperDescriptors (writeEnd);
}

/** The command channel is a socket, so that writing to a helper that has gone fails with
    EPIPE (MSG_NOSIGNAL) instead of raising SIGPIPE in this whole program. */
bool makeCommandSocket (int& helperEnd, int& ourEnd)
{
    int ends[2] = { -1, -1 };

    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;

    helperEnd = ends[0];
    ourEnd = ends[1];
    return moveAboveHelperDescriptors (helperEnd) && moveAboveHelperDescriptors (ourEnd);
}

bool setNonBlocking (int fd)
{
    const auto flags = ::fcntl (fd, F_GETFL);
    return flags >= 0 && ::fcntl (fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

[[noreturn]] void failInChild (int reportFd)
{
    const int errorNumber = errno;
    [[maybe_unused]] const auto written = ::write (reportFd, &errorNumber, sizeof (errorNumber));
    ::_exit (127);
}

/** Closes every descriptor of a failed start on the way out. */
struct StartDescriptors
{
    int commandRead = -1, commandWrite = -1, eventRead = -1, eventWrite = -1;
    int reportRead = -1, reportWrite = -1, nullDevice = -1;

    ~StartDescriptors()
    {
        for (auto* fd : { &commandRead, &commandWrite, &eventRead, &eventWrite, &reportRead, &reportWrite, &nullDevice })
            FileDescriptors::close (*fd);
    }
};
} // namespace

//==============================================================================
WebViewProcess::WebViewProcess() : self (std::make_shared<WebViewProcess*> (this)) {}

WebViewProcess::~WebViewProcess()
{
    stop();
}

juce::Result WebViewProcess::start (const juce::File& program, const juce::StringArray& arguments)
{
    jassert (childPid < 0);

    if (! program.existsAsFile())
        return juce::Result::fail ("The program " + program.getFullPathName() + " does not exist");

    StartDescriptors fds;

    if (! makeCommandSocket (fds.commandRead, fds.commandWrite)
        || ! makePipe (fds.eventRead, fds.eventWrite)
        || ! makePipe (fds.reportRead, fds.reportWrite))
        return juce::Result::fail ("Could not create the pipes: " + juce::String (std::strerror (errno)));

    fds.nullDevice = ::open ("/dev/null", O_RDWR | O_CLOEXEC);

    if (fds.nullDevice < 0 || ! moveAboveHelperDescriptors (fds.nullDevice))
        return juce::Result::fail ("Could not open /dev/null: " + juce::String (std::strerror (errno)));

    // Between fork and exec the child may only make system calls: another thread may
    // hold a lock it would inherit. Everything it needs is prepared here.
    std::vector<std::string> argumentTexts;
    argumentTexts.push_back (program.getFullPathName().toStdString());

    for (const auto& argument : arguments)
        argumentTexts.push_back (argument.toStdString());

    std::vector<char*> argv;

    for (auto& text : argumentTexts)
        argv.push_back (text.data());

    argv.push_back (nullptr);

    rlimit limit {};
    const int descriptorLimit = ::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                    ? (int) juce::jmin<rlim_t> (limit.rlim_cur, 1 << 20)
                                    : 65536;
    const auto parentPid = ::getpid();

    const auto pid = ::fork();

    if (pid < 0)
        return juce::Result::fail ("Could not start a process: " + juce::String (std::strerror (errno)));

    if (pid == 0)
    {
        if (::setpgid (0, 0) != 0 || ::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0)
            failInChild (fds.reportWrite);

        // The thread that started us may have ended before the signal was armed.
        if (::getppid() != parentPid)
            ::_exit (127);

        sigset_t noSignals;
        sigemptyset (&noSignals);
        ::sigprocmask (SIG_SETMASK, &noSignals, nullptr);

        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;
        ::sigaction (SIGPIPE, &defaultAction, nullptr);

        if (::dup2 (fds.nullDevice, STDIN_FILENO) < 0
            || ::dup2 (fds.nullDevice, STDOUT_FILENO) < 0
            || ::dup2 (fds.commandRead, helperCommandFd) < 0
            || ::dup2 (fds.eventWrite, helperEventFd) < 0)
            failInChild (fds.reportWrite);

        FileDescriptors::closeBetween (firstFreeFd, (unsigned) fds.reportWrite - 1, descriptorLimit);
        FileDescriptors::closeBetween ((unsigned) fds.reportWrite + 1, ~0u, descriptorLimit);

        ::execve (argv.front(), argv.data(), environ);
        failInChild (fds.reportWrite);
    }

    childPid = pid;
    ::setpgid (childPid, childPid);

    FileDescriptors::close (fds.reportWrite);
    FileDescriptors::close (fds.commandRead);
    FileDescriptors::close (fds.eventWrite);

    int errorNumber = 0;
    ssize_t received = 0;

    do
        received = ::read (fds.reportRead, &errorNumber, sizeof (errorNumber));
    while (received < 0 && errno == EINTR);

    if (received == (ssize_t) sizeof (errorNumber))
    {
        while (::waitpid (childPid, nullptr, 0) < 0 && errno == EINTR) {}
        childPid = -1;
        return juce::Result::fail ("Could not start " + program.getFullPathName() + ": " + juce::String (std::strerror (errorNumber)));
    }

    commandFd = std::exchange (fds.commandWrite, -1);
    eventFd = std::exchange (fds.eventRead, -1);
    setNonBlocking (commandFd);
    setNonBlocking (eventFd);

    std::weak_ptr<WebViewProcess*> weakSelf = self;
    juce::LinuxEventLoop::registerFdCallback (eventFd, [weakSelf] (int)
    {
        if (auto owner = weakSelf.lock())
            (*owner)->readEvents();
    }, POLLIN);
    watchingEvents = true;

    return juce::Result::ok();
}

bool WebViewProcess::send (const WebViewMessage& message)
{
    if (! isRunning())
        return false;

    const auto line = message.encode();

    if (! line.has_value())
        return false;

    pendingCommands += *line;
    flushCommands();
    return true;
}

void WebViewProcess::flushCommands()
{
    while (! pendingCommands.empty() && commandFd >= 0)
    {
        const auto written = ::send (commandFd, pendingCommands.data(), pendingCommands.size(), MSG_NOSIGNAL);

        if (written > 0)
        {
            pendingCommands.erase (0, (size_t) written);
            continue;
        }

        if (written < 0 && errno == EINTR)
            continue;

        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            watchCommandPipe (true);
            return;
        }

        // The helper closed its end: it has gone, which its event pipe will tell.
        pendingCommands.clear();
        break;
    }

    watchCommandPipe (false);
}

void WebViewProcess::watchCommandPipe (bool shouldWatch)
{
    if (shouldWatch == watchingCommands || commandFd < 0)
        return;

    watchingCommands = shouldWatch;

    if (! shouldWatch)
    {
        juce::LinuxEventLoop::unregisterFdCallback (commandFd);
        return;
    }

    std::weak_ptr<WebViewProcess*> weakSelf = self;
    juce::LinuxEventLoop::registerFdCallback (commandFd, [weakSelf] (int)
    {
        if (auto owner = weakSelf.lock())
            (*owner)->flushCommands();
    }, POLLOUT);
}

void WebViewProcess::readEvents()
{
    std::weak_ptr<WebViewProcess*> weakSelf = self;
    char buffer[16384];

    for (;;)
    {
        if (eventFd < 0)
            return;

        const auto numRead = ::read (eventFd, buffer, sizeof (buffer));

        if (numRead < 0 && errno == EINTR)
            continue;

        if (numRead < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;

        if (numRead <= 0)
        {
            endWith ("the web view helper has ended");
            return;
        }

        reader.append (buffer, (size_t) numRead);

        while (auto line = reader.nextLine())
        {
            auto message = WebViewMessage::decode (*line);

            if (! message.has_value())
            {
                endWith ("the web view helper sent a line that is not well-formed");
                return;
            }

            if (onMessage != nullptr)
                onMessage (*message);

            if (weakSelf.expired() || ended)
                return;
        }

        if (reader.hasFailed())
        {
            endWith ("the web view helper sent a line that is too long");
            return;
        }
    }
}

void WebViewProcess::endWith (const juce::String& reason)
{
    if (ended)
        return;

    stop (0);

    if (onEnded != nullptr)
        onEnded (reason);
}

void WebViewProcess::closePipes()
{
    if (watchingEvents)
        juce::LinuxEventLoop::unregisterFdCallback (eventFd);

    if (watchingCommands)
        juce::LinuxEventLoop::unregisterFdCallback (commandFd);

    watchingEvents = watchingCommands = false;
    FileDescriptors::close (commandFd);
    FileDescriptors::close (eventFd);
    pendingCommands.clear();
}

bool WebViewProcess::waitForExit (int milliseconds)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);

    for (;;)
    {
        // Not reaped yet: its group id stays ours until the group has been killed.
        siginfo_t info {};

        if (::waitid (P_PID, (id_t) childPid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0)
            return true;

        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        juce::Thread::sleep (5);
    }
}

void WebViewProcess::stop (int graceMilliseconds)
{
    if (childPid <= 0)
    {
        closePipes();
        return;
    }

    ended = true;

    if (commandFd >= 0)
    {
        if (const auto quit = WebViewMessage { "quit", {} }.encode())
        {
            // Best effort: a full pipe only means the closed pipe below ends it.
            pendingCommands += *quit;
            [[maybe_unused]] const auto written = ::send (commandFd, pendingCommands.data(), pendingCommands.size(),
                                                          MSG_NOSIGNAL | MSG_DONTWAIT);
        }
    }

    closePipes();

    // Whatever the helper started in its group goes with it.
    waitForExit (graceMilliseconds);
    ::kill (-childPid, SIGKILL);
    ::kill (childPid, SIGKILL);

    while (::waitpid (childPid, nullptr, 0) < 0 && errno == EINTR) {}

    childPid = -1;
}

} // namespace zarvo
