#include "zarvo/ui/browser/WebViewProcess.h"

#include "zarvo/system/FileDescriptors.h"
#include "zarvo/system/ChildStart.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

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
    return ChildStart::liftAbove (fd, firstFreeFd);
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

/** True when the helper would find a session bus: its address is set, or the user's
    runtime folder holds the bus's socket (where GLib looks next). */
bool hasSessionBus()
{
    if (const auto* address = std::getenv ("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != 0)
        return true;

    const auto* runtime = std::getenv ("XDG_RUNTIME_DIR");
    struct stat info {};

    return runtime != nullptr && *runtime != 0
        && ::stat ((std::string (runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK (info.st_mode);
}

/** What the helper's environment changes from ours. Without a session bus, GLib in the
    helper would start one through the display (dbus-launch) and GTK's accessibility
    bridge would have it start an accessibility bus and its registry: four daemons that
    outlive this program, a new set at every start. So the helper then gets a bus address
    that cannot be reached (nothing is started for it) and no accessibility bridge, which
    would have no bus to use. */
juce::StringPairArray helperEnvironment()
{
    juce::StringPairArray overrides;

    if (! hasSessionBus())
    {
        overrides.set ("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        overrides.set ("NO_AT_BRIDGE", "1");
        overrides.set ("GTK_A11Y", "none");
    }

    return overrides;
}

/** Closes every descriptor of a failed start on the way out. */
struct StartDescriptors
{
    int commandRead = -1, commandWrite = -1, eventRead = -1, eventWrite = -1, nullDevice = -1;
    ChildStart::Report report;

    ~StartDescriptors()
    {
        for (auto* fd : { &commandRead, &commandWrite, &eventRead, &eventWrite, &nullDevice })
            FileDescriptors::close (*fd);
    }
};
} // namespace

//==============================================================================
WebViewProcess::WebViewProcess() : self (std::make_shared<WebViewProcess*> (this)) {}

WebViewProcess::~WebViewProcess()
{
    // A callback of the message loop, or readEvents below us on the stack, sees that this
    // object has gone before it touches it again.
    *self = nullptr;
    stop();
}

juce::Result WebViewProcess::start (const juce::File& program, const juce::StringArray& arguments,
                                    const juce::StringPairArray& environmentOverrides)
{
    jassert (childPid < 0);

    if (! program.existsAsFile())
        return juce::Result::fail ("The program " + program.getFullPathName() + " does not exist");

    StartDescriptors fds;

    if (! makeCommandSocket (fds.commandRead, fds.commandWrite)
        || ! makePipe (fds.eventRead, fds.eventWrite)
        || ! fds.report.open (firstFreeFd))
        return juce::Result::fail ("Could not create the pipes: " + juce::String (std::strerror (errno)));

    fds.nullDevice = ::open ("/dev/null", O_RDWR | O_CLOEXEC);

    if (fds.nullDevice < 0 || ! moveAboveHelperDescriptors (fds.nullDevice))
        return juce::Result::fail ("Could not open /dev/null: " + juce::String (std::strerror (errno)));

    // Between fork and exec the child may only make system calls: another thread may
    // hold a lock it would inherit. Everything it needs is prepared here.
    auto overrides = helperEnvironment();
    overrides.addArray (environmentOverrides);

    const std::vector<juce::String> argumentList (arguments.begin(), arguments.end());
    const ChildStart::Vectors vectors (program.getFullPathName(), argumentList, overrides);
    const auto descriptorLimit = ChildStart::getDescriptorLimit();
    const auto reportWrite = fds.report.getWriteEnd();
    const auto parentPid = ::getpid();

    const auto pid = ::fork();

    if (pid < 0)
        return juce::Result::fail ("Could not start a process: " + juce::String (std::strerror (errno)));

    if (pid == 0)
    {
        // A session of its own (and so a group of its own, which stop() kills): no
        // controlling terminal for anything a page makes it start.
        if (::setsid() < 0 || ::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0)
            ChildStart::Report::failInChild (reportWrite, 0);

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
            ChildStart::Report::failInChild (reportWrite, 0);

        FileDescriptors::closeBetween (firstFreeFd, (unsigned) reportWrite - 1, descriptorLimit);
        FileDescriptors::closeBetween ((unsigned) reportWrite + 1, ~0u, descriptorLimit);

        ::execve (vectors.getPath(), vectors.getArguments(), vectors.getEnvironment());
        ChildStart::Report::failInChild (reportWrite, 0);
    }

    childPid = pid;

    FileDescriptors::close (fds.commandRead);
    FileDescriptors::close (fds.eventWrite);

    if (const auto failure = fds.report.waitForStart())
    {
        while (::waitpid (childPid, nullptr, 0) < 0 && errno == EINTR) {}
        childPid = -1;
        return juce::Result::fail ("Could not start " + program.getFullPathName() + ": "
                                   + juce::String (std::strerror (failure->errorNumber)));
    }

    commandFd = std::exchange (fds.commandWrite, -1);
    eventFd = std::exchange (fds.eventRead, -1);
    setNonBlocking (commandFd);
    setNonBlocking (eventFd);

    std::weak_ptr<WebViewProcess*> weakSelf = self;
    juce::LinuxEventLoop::registerFdCallback (eventFd, [weakSelf] (int)
    {
        if (auto owner = weakSelf.lock(); owner != nullptr && *owner != nullptr)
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
        if (auto owner = weakSelf.lock(); owner != nullptr && *owner != nullptr)
            (*owner)->flushCommands();
    }, POLLOUT);
}

void WebViewProcess::readEvents()
{
    // Cleared by the destructor: onMessage may destroy this object.
    const auto alive = self;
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

            // A copy: the owner may replace or destroy the original (with this object)
            // while it runs.
            if (const auto callback = onMessage; callback != nullptr)
                callback (*message);

            if (*alive == nullptr || ended)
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

    // A copy, as above: it may destroy this object. Nothing of it is touched afterwards.
    if (const auto callback = onEnded; callback != nullptr)
        callback (reason);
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
        if (ChildStart::lookWithoutReaping (childPid).has_value())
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
