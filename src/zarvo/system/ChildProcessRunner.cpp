#include "zarvo/system/ChildProcessRunner.h"

#include "zarvo/system/FileDescriptors.h"
#include "zarvo/system/ChildStart.h"

#include "zarvo/data/OutsideText.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zarvo
{

namespace
{
juce::String systemMessage (int errorNumber)
{
    if (errorNumber == 0)
        return {};

    // Like the system's own error texts, it ends with a line break.
    return juce::String (std::strerror (errorNumber)) + "\n";
}

/** Moves a descriptor above the three standard ones, keeping close-on-exec, so the
    child's dup2 calls onto 0, 1 and 2 can never overwrite one of them. */
bool moveAboveStandardDescriptors (int& fd)
{
    return ChildStart::liftAbove (fd, STDERR_FILENO + 1);
}

int openProcessDescriptor (pid_t pid)
{
    return (int) ::syscall (SYS_pidfd_open, pid, 0u);
}

//==============================================================================
/** A plug-in may print any bytes; JUCE's strings must only ever hold UTF-8. */
juce::String decodeOutput (const char* data, size_t size)
{
    return OutsideText::fromUtf8Replacing (data, size);
}

//==============================================================================
/** The stages at which a child may give up, sent through the start report. */
struct StartFailure
{
    enum Stage : int32_t { isolating = 1, executing = 2 };
};

/** All a starting child reads. It shares this process's memory until it executes the
    program, so it finds everything ready here and makes nothing but system calls: other
    threads may hold locks it would otherwise wait for. */
struct StartContext
{
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const char* workingFolder = nullptr;   ///< the program's working folder; nullptr keeps ours

    int nullDevice = -1;
    int outputWrite = -1;
    int standardErrorTarget = -1;
    int reportRead = -1;
    int reportWrite = -1;
    int descriptorLimit = 0;

    pid_t parentPid = 0;         ///< this process, for the check that it still lives (direct starts)
    char* programStackTop = nullptr;
};

/** The kernel's own form of a signal action (the C library's has a larger mask). */
struct KernelSignalAction
{
    sighandler_t handler = SIG_DFL;
    unsigned long flags = 0;
    void (*restorer)() = nullptr;
    unsigned long mask = 0;
};

[[noreturn]] ZARVO_CHILD_CODE void failInChild (int reportFd, StartFailure::Stage stage)
{
    ChildStart::Report::failInChild (reportFd, stage);
}

/** True when the window program's end of the start report is closed: the process that
    started us is gone, and with it the thread whose death would have killed us. */
ZARVO_CHILD_CODE bool starterHasGone (int reportWrite)
{
    pollfd report { reportWrite, POLLOUT, 0 };
    return ::poll (&report, 1, 0) == 1 && (report.revents & (POLLERR | POLLHUP)) != 0;
}

/** The child that becomes the program. Runs with every signal blocked (inherited from
    the starting thread), so no handler of this process can run in it. */
ZARVO_CHILD_CODE int startProgram (void* argument)
{
    const auto& context = *static_cast<const StartContext*> (argument);

    // A session of its own: no controlling terminal, so nothing the program loads can
    // reach the terminal this program was started from; and a group of its own to kill.
    if (::setsid() < 0)
        failInChild (context.reportWrite, StartFailure::isolating);

    // Die with the thread (or first process) that started us.
    if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0)
        failInChild (context.reportWrite, StartFailure::isolating);

    if (context.parentPid != 0 && ::getppid() != context.parentPid)
        ::_exit (127);

    // Handlers of this process must not survive into the program as ignored signals, and
    // no handler may run here before execve: every disposition goes back to the default.
    // Straight system calls: the C library's wrappers may be replaced by instrumentation.
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
    {
        KernelSignalAction current {};

        if (signalNumber != SIGKILL && signalNumber != SIGSTOP
            && ::syscall (SYS_rt_sigaction, signalNumber, nullptr, &current, sizeof (current.mask)) == 0
            && current.handler != SIG_DFL)
        {
            const KernelSignalAction defaultAction {};
            ::syscall (SYS_rt_sigaction, signalNumber, &defaultAction, nullptr, sizeof (defaultAction.mask));
        }
    }

    if (::dup2 (context.nullDevice, STDIN_FILENO) < 0
        || ::dup2 (context.outputWrite, STDOUT_FILENO) < 0
        || ::dup2 (context.standardErrorTarget, STDERR_FILENO) < 0)
        failInChild (context.reportWrite, StartFailure::isolating);

    if (context.workingFolder != nullptr && ::chdir (context.workingFolder) != 0)
        failInChild (context.reportWrite, StartFailure::isolating);

    // Nothing but the three standard descriptors goes to the program: above all no
    // pipe end of another run, which would keep that run's output open.
    const auto keep = (unsigned) context.reportWrite;
    FileDescriptors::closeBetween (STDERR_FILENO + 1, keep - 1, context.descriptorLimit);
    FileDescriptors::closeBetween (keep + 1, ~0u, context.descriptorLimit);

    const unsigned long noSignals = 0;
    ::syscall (SYS_rt_sigprocmask, SIG_SETMASK, &noSignals, nullptr, sizeof (noSignals));

    ::execve (context.path, context.argv, context.envp);
    failInChild (context.reportWrite, StartFailure::executing);
}

/** The first process of a run's PID namespace: starts the program and waits for it,
    reaping whatever else in the namespace ends, then ends with the program's exit code
    (128 + the signal for a program ended by a signal), which ends the namespace.

    It shares this process's memory for its whole life, on a stack of its own, and makes
    only system calls. Being the first process of its namespace it ignores signals it has
    no handler for, which is why the program does not take this role itself: a program
    that raises a signal on itself must die of it. */
ZARVO_CHILD_CODE int namespaceInit (void* argument)
{
    const auto& context = *static_cast<const StartContext*> (argument);
    const auto reportWrite = context.reportWrite;

    if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0)
        failInChild (reportWrite, StartFailure::isolating);

    ::close (context.reportRead);

    if (starterHasGone (reportWrite))
        ::_exit (127);

    const auto program = ::clone (startProgram, context.programStackTop, CLONE_VM | CLONE_VFORK | SIGCHLD,
                                  const_cast<StartContext*> (&context));

    if (program < 0)
        failInChild (reportWrite, StartFailure::isolating);

    // The program has executed (or failed and reported it). From here on nothing of the
    // context is read, so the window program may go on once our descriptors are closed.
    FileDescriptors::closeBetween (0, ~0u, context.descriptorLimit);

    for (;;)
    {
        siginfo_t info {};

        if (::waitid (P_ALL, 0, &info, WEXITED | __WALL) != 0)
        {
            if (errno == EINTR)
                continue;

            ::_exit (127);
        }

        if (info.si_pid == program)
            ::_exit (info.si_code == CLD_EXITED ? info.si_status : ChildProcessRunner::signalExitCodeBase + info.si_status);
    }
}

//==============================================================================
std::atomic<int> chosenContainment { (int) ChildProcessRunner::Containment::pidNamespace };

[[noreturn]] ZARVO_CHILD_CODE int endAtOnce (void*)
{
    ::_exit (0);
}

/** The clone flags that give a child a PID namespace of its own here, found once by trying:
    root makes one directly, others first need a user namespace of their own. 0 when the
    system allows neither. */
int namespaceFlagsOnThisSystem()
{
    static const int flags = []
    {
        // Used once, while the static is being made: no other thread can be in here.
        alignas (64) static char stack[16 * 1024];

        for (const auto candidate : { CLONE_NEWPID, CLONE_NEWPID | CLONE_NEWUSER })
        {
            const auto pid = ::clone (endAtOnce, stack + sizeof (stack), CLONE_VM | CLONE_VFORK | SIGCHLD | candidate, nullptr);

            if (pid > 0)
            {
                while (::waitpid (pid, nullptr, __WALL) < 0 && errno == EINTR) {}
                return candidate;
            }
        }

        return 0;
    }();

    return flags;
}

std::atomic<uint64_t> runCounter { 0 };

void becomeSubreaper()
{
    static std::once_flag once;
    std::call_once (once, [] { ::prctl (PR_SET_CHILD_SUBREAPER, 1); });
}

/** The children of this process, whichever of its threads they hang on. */
std::vector<pid_t> childrenOfThisProcess()
{
    std::vector<pid_t> children;

    auto* tasks = ::opendir ("/proc/self/task");

    if (tasks == nullptr)
        return children;

    while (auto* entry = ::readdir (tasks))
    {
        if (entry->d_name[0] == '.')
            continue;

        const auto list = juce::File ("/proc/self/task/" + juce::String (entry->d_name) + "/children").loadFileAsString();

        for (const auto& pid : juce::StringArray::fromTokens (list, " \n", {}))
            if (pid.getIntValue() > 0)
                children.push_back ((pid_t) pid.getIntValue());
    }

    ::closedir (tasks);
    return children;
}

bool environmentHolds (pid_t pid, const std::string& entry)
{
    const auto fd = ::open (("/proc/" + std::to_string (pid) + "/environ").c_str(), O_RDONLY | O_CLOEXEC);

    if (fd < 0)
        return false;

    std::string text;
    char buffer[4096];

    for (;;)
    {
        const auto numRead = ::read (fd, buffer, sizeof (buffer));

        if (numRead <= 0)
            break;

        text.append (buffer, (size_t) numRead);
    }

    ::close (fd);

    const std::string wanted = entry + '\0';
    return text.compare (0, wanted.size(), wanted) == 0 || text.find ('\0' + wanted) != std::string::npos;
}

/** The process group of a process, also of one that has ended and waits to be reaped. */
pid_t processGroupOf (pid_t pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", {});
    return fields.size() > 2 ? (pid_t) fields[2].getIntValue() : 0;
}

/** Kills and reaps every adopted orphan of the run: it carries the run's mark, or, when it
    has ended already (and its environment cannot be read), it stayed in the run's group.
    Level by level: an orphan's own children come to this process when it ends, and are
    found next round. */
void killAdoptedOrphans (const std::string& mark, pid_t runGroup)
{
    // Bounded: a member may be stuck in the kernel; it is then left rather than waited for.
    for (int round = 0; round < 2000; ++round)
    {
        auto foundAny = false;

        for (const auto pid : childrenOfThisProcess())
        {
            if (pid == runGroup || ! (environmentHolds (pid, mark) || processGroupOf (pid) == runGroup))
                continue;

            ::kill (pid, SIGKILL);
            while (::waitpid (pid, nullptr, __WALL) < 0 && errno == EINTR) {}
            foundAny = true;
        }

        if (! foundAny)
        {
            // A member of the run's group that is still dying may not have come to this
            // process yet: it is reaped once it has.
            if (::kill (-runGroup, 0) != 0)
                return;

            ::usleep (1000);
        }
    }
}

/** Blocks every signal of the calling thread while a child that shares its memory starts,
    so no handler of this process runs in the child. */
class ScopedAllSignalsBlocked final
{
public:
    ScopedAllSignalsBlocked()
    {
        sigset_t all;
        sigfillset (&all);
        ::pthread_sigmask (SIG_SETMASK, &all, &previous);
    }

    ~ScopedAllSignalsBlocked()
    {
        ::pthread_sigmask (SIG_SETMASK, &previous, nullptr);
    }

private:
    sigset_t previous {};

    JUCE_DECLARE_NON_COPYABLE (ScopedAllSignalsBlocked)
};
} // namespace

//==============================================================================
ChildProcessRunner::Result ChildProcessRunner::Result::success (juce::String output, int32_t exitCode)
{
    return { std::move (output), ran, {}, exitCode };
}

ChildProcessRunner::Result ChildProcessRunner::Result::failure (juce::String message)
{
    return { {}, couldNotRun, std::move (message), -1 };
}

ChildProcessRunner::Containment ChildProcessRunner::getContainment()
{
    if (chosenContainment.load() == (int) Containment::pidNamespace && namespaceFlagsOnThisSystem() > 0)
        return Containment::pidNamespace;

    return Containment::subreaper;
}

void ChildProcessRunner::setContainment (Containment containment)
{
    chosenContainment = (int) containment;
}

//==============================================================================
/** The descriptors and the child of one run; destroying it ends everything the run started. */
class ChildProcessRunner::Impl final
{
public:
    explicit Impl (int32_t optionsToUse) : options (optionsToUse) {}

    ~Impl()
    {
        if (processCreated)
        {
            // Both ids stay ours until the child is reaped below.
            if (containment == Containment::subreaper)
                ::kill (-childPid, SIGKILL);

            ::kill (childPid, SIGKILL);
        }

        FileDescriptors::close (readEnd);
        FileDescriptors::close (writeEnd);
        FileDescriptors::close (errorRead);
        FileDescriptors::close (errorWrite);
        FileDescriptors::close (nullDevice);
        FileDescriptors::close (childDescriptor);

        if (processCreated)
        {
            // With a namespace, this returns once everything in it has ended.
            while (::waitpid (childPid, nullptr, __WALL) < 0 && errno == EINTR) {}

            if (containment == Containment::subreaper)
                killAdoptedOrphans (runMark, childPid);
        }
    }

    Result run (const juce::String& executable,
                std::span<const juce::String> arguments,
                const std::function<bool()>& shouldCancel,
                const juce::StringPairArray& environmentOverrides,
                const juce::File& workingFolder)
    {
        if (! createPipes())
            return Result::failure ("Failed to create pipe");

        nullDevice = ::open ("/dev/null", O_RDWR | O_CLOEXEC);

        if (nullDevice < 0 || ! moveAboveStandardDescriptors (nullDevice))
            return Result::failure ("Failed to create process: " + systemMessage (errno));

        if (auto failure = startChild (executable, arguments, environmentOverrides, workingFolder))
            return *failure;

        std::vector<char> collected;
        const auto ending = collectOutput (collected, shouldCancel);

        if (ending == Ending::outputTooLarge)
        {
            Result result;
            result.output = decodeOutput (collected.data(), juce::jmin (collected.size(), outputHeadSize));
            result.status = Result::outputTooLarge;
            result.error = "The output passed the limit of " + juce::String (maximumOutputSize / (1024 * 1024))
                         + " MB; the scanner program was stopped";
            result.exitCode = -1;
            result.standardError = getStandardErrorTail();
            return result;
        }

        auto exitCode = stillRunningExitCode;

        if (ending != Ending::cancelled)
            exitCode = ChildStart::lookWithoutReaping (childPid).value_or (exitCode);

        auto result = Result::success (decodeOutput (collected.data(), collected.size()), exitCode);
        result.standardError = getStandardErrorTail();
        return result;
    }

private:
    enum class Ending { childEnded, cancelled, outputTooLarge };

    bool createPipes()
    {
        int output[2] = { -1, -1 };

        if (::pipe2 (output, O_CLOEXEC) != 0)
            return false;

        readEnd = output[0];
        writeEnd = output[1];

        if (! moveAboveStandardDescriptors (readEnd) || ! moveAboveStandardDescriptors (writeEnd))
            return false;

        if (options == collectStandardError)
        {
            int errors[2] = { -1, -1 };

            if (::pipe2 (errors, O_CLOEXEC) != 0)
                return false;

            errorRead = errors[0];
            errorWrite = errors[1];

            if (! moveAboveStandardDescriptors (errorRead) || ! moveAboveStandardDescriptors (errorWrite)
                || ::fcntl (errorRead, F_SETFL, ::fcntl (errorRead, F_GETFL) | O_NONBLOCK) != 0)
                return false;
        }

        return startReport.open (STDERR_FILENO + 1)
            && ::fcntl (readEnd, F_SETFL, ::fcntl (readEnd, F_GETFL) | O_NONBLOCK) == 0;
    }

    std::optional<Result> startChild (const juce::String& executable,
                                      std::span<const juce::String> arguments,
                                      const juce::StringPairArray& environmentOverrides,
                                      const juce::File& workingFolder)
    {
        containment = getContainment();

        // Without a namespace, orphans of the run are told apart by this mark, which they
        // inherit. Every run carries it, since a namespace may fail to be made at any start.
        const auto runId = std::to_string (::getpid()) + "." + std::to_string (++runCounter);
        runMark = "ZARVO_SCAN_RUN=" + runId;

        auto overrides = environmentOverrides;
        overrides.set ("ZARVO_SCAN_RUN", juce::String (runId));

        const ChildStart::Vectors vectors (executable, arguments, overrides);

        const auto workingFolderPath = workingFolder.getFullPathName().toStdString();

        StartContext context;
        context.path = vectors.getPath();
        context.argv = vectors.getArguments();
        context.envp = vectors.getEnvironment();
        context.workingFolder = workingFolderPath.empty() ? nullptr : workingFolderPath.c_str();
        context.nullDevice = nullDevice;
        context.outputWrite = writeEnd;
        context.standardErrorTarget = options == mergeStandardError ? writeEnd
                                    : options == collectStandardError ? errorWrite
                                                                      : nullDevice;
        context.reportRead = startReport.getReadEnd();
        context.reportWrite = startReport.getWriteEnd();
        context.descriptorLimit = ChildStart::getDescriptorLimit();

        stacks.reset (new char[2 * stackSize]);
        context.programStackTop = alignedTop (stacks.get() + 2 * stackSize);

        pid_t pid = -1;
        int startError = 0;

        {
            const ScopedAllSignalsBlocked noHandlersInTheChild;

            if (containment == Containment::pidNamespace)
            {
                pid = startInNamespace (context);

                if (pid < 0)
                    containment = Containment::subreaper;
            }

            if (pid < 0)
            {
                becomeSubreaper();
                context.parentPid = ::getpid();
                pid = ::clone (startProgram, context.programStackTop, CLONE_VM | CLONE_VFORK | SIGCHLD, &context);
                startError = errno;
            }
        }

        if (pid < 0)
            return Result::failure ("Failed to create process: " + systemMessage (startError));

        childPid = pid;
        processCreated = true;
        childDescriptor = openProcessDescriptor (childPid);

        FileDescriptors::close (writeEnd);
        FileDescriptors::close (errorWrite);
        FileDescriptors::close (nullDevice);

        // Ends when the program has executed (its copy is close-on-exec) and, with a
        // namespace, its first process has closed its copies; or brings the reason it failed.
        if (const auto failure = startReport.waitForStart())
        {
            if (failure->stage == StartFailure::isolating)
                return Result::failure ("Failed to assign process to job object: " + systemMessage (failure->errorNumber));

            return Result::failure ("Failed to create process: " + systemMessage (failure->errorNumber));
        }

        if (childDescriptor < 0)
            return Result::failure ("Failed to create process: " + systemMessage (errno));

        return std::nullopt;
    }

    /** Starts the namespace's first process, which starts the program; -1 when this system
        makes no namespace for us, and then never tries again. */
    pid_t startInNamespace (StartContext& context)
    {
        context.parentPid = 0;
        const auto flags = namespaceFlagsOnThisSystem();

        if (flags <= 0)
            return -1;

        // Fails at times even where namespaces work (at the system's limit of them): the
        // run then falls back to the subreaper.
        return ::clone (namespaceInit, alignedTop (stacks.get() + stackSize), CLONE_VM | SIGCHLD | flags, &context);
    }

    static char* alignedTop (char* top)
    {
        return reinterpret_cast<char*> (reinterpret_cast<uintptr_t> (top) & ~(uintptr_t) 63);
    }

    enum class ReadState { open, closed, tooLarge };

    /** Collects output until our own child has ended (a grandchild may hold the pipe open
        longer, or keep writing), the output passes its limit, or shouldCancel answers true.
        The child's end is seen through its process descriptor, output (and a collected
        standard error) through the pipes: one poll waits for all, and wakes at least every
        cancelCheckIntervalMs to ask. */
    Ending collectOutput (std::vector<char>& collected, const std::function<bool()>& shouldCancel)
    {
        // A pipe that has closed is left out of the poll by a negative descriptor.
        pollfd waiting[3] = { { childDescriptor, POLLIN, 0 }, { readEnd, POLLIN, 0 }, { errorRead, POLLIN, 0 } };
        const auto outputOpen = [&waiting] { return waiting[1].fd >= 0; };

        // What the child wrote to its standard error before it ended is read as well.
        const auto readWaitingErrors = [this, &waiting]
        {
            if (waiting[2].fd >= 0)
                readStandardError (true);
        };

        for (;;)
        {
            if (shouldCancel())
            {
                readWaitingErrors();

                // What the child printed before the cancel stays with the result.
                if (outputOpen() && readWaitingOutput (collected, true) == ReadState::tooLarge)
                    return Ending::outputTooLarge;

                return Ending::cancelled;
            }

            const auto ready = ::poll (waiting, 3, cancelCheckIntervalMs);

            if (ready < 0 && errno != EINTR)
                return Ending::childEnded;

            if (ready <= 0)
                continue;

            if (outputOpen() && waiting[1].revents != 0)
            {
                const auto state = readWaitingOutput (collected, false);

                if (state == ReadState::tooLarge)
                    return Ending::outputTooLarge;

                if (state == ReadState::closed)
                    waiting[1].fd = -1;
            }

            if (waiting[2].fd >= 0 && waiting[2].revents != 0 && readStandardError (false) == ReadState::closed)
                waiting[2].fd = -1;

            if (waiting[0].revents != 0)
            {
                readWaitingErrors();

                // Everything the child wrote before it ended is in the pipe by now.
                return outputOpen() && readWaitingOutput (collected, true) == ReadState::tooLarge
                           ? Ending::outputTooLarge
                           : Ending::childEnded;
            }
        }
    }

    /** Reads what the standard error pipe holds (as readWaitingOutput does), keeping only
        its last standardErrorTailSize bytes. */
    ReadState readStandardError (bool onlyWhatIsWaiting)
    {
        int limit = readChunkSize;

        if (onlyWhatIsWaiting && ::ioctl (errorRead, FIONREAD, &limit) != 0)
            return ReadState::closed;

        char buffer[4096];

        for (;;)
        {
            if (limit <= 0)
                return ReadState::open;

            const auto numRead = ::read (errorRead, buffer, (size_t) juce::jmin (limit, (int) sizeof (buffer)));

            if (numRead > 0)
            {
                errorTail.insert (errorTail.end(), buffer, buffer + numRead);

                if (errorTail.size() > 2 * standardErrorTailSize)
                    errorTail.erase (errorTail.begin(), errorTail.end() - (std::ptrdiff_t) standardErrorTailSize);

                limit -= (int) numRead;
                continue;
            }

            if (numRead < 0 && errno == EINTR)
                continue;

            return numRead < 0 && errno == EAGAIN ? ReadState::open : ReadState::closed;
        }
    }

    /** The kept end of the standard error, from the first whole character in it. */
    juce::String getStandardErrorTail() const
    {
        if (errorTail.empty())
            return {};

        auto start = errorTail.size() > standardErrorTailSize ? errorTail.size() - standardErrorTailSize : 0;

        // A cut through a character would leave the rest of it as a replaced byte.
        while (start > 0 && start < errorTail.size() && (static_cast<unsigned char> (errorTail[start]) & 0xc0) == 0x80)
            ++start;

        return decodeOutput (errorTail.data() + start, errorTail.size() - start);
    }

    /** Reads what the pipe holds now: only what was waiting when asked, or else at most one
        chunk, so that a grandchild that writes as fast as we read can never keep us reading
        and from seeing that our own child has ended. */
    ReadState readWaitingOutput (std::vector<char>& collected, bool onlyWhatIsWaiting)
    {
        int limit = readChunkSize;

        if (onlyWhatIsWaiting && ::ioctl (readEnd, FIONREAD, &limit) != 0)
            return ReadState::closed;

        for (;;)
        {
            if (limit <= 0)
                return ReadState::open;

            const auto before = collected.size();
            const auto chunk = (size_t) juce::jmin (limit, readChunkSize);

            if (before + chunk > maximumOutputSize + 1)
            {
                // One byte past the limit is enough to tell.
                collected.resize (maximumOutputSize + 1);
            }
            else
            {
                collected.resize (before + chunk);
            }

            const auto room = collected.size() - before;
            const auto numRead = ::read (readEnd, collected.data() + before, room);
            collected.resize (before + (size_t) juce::jmax<ssize_t> (0, numRead));

            if (collected.size() > maximumOutputSize)
                return ReadState::tooLarge;

            if (numRead > 0)
            {
                limit -= (int) numRead;
                continue;
            }

            if (numRead < 0 && errno == EINTR)
                continue;

            return numRead < 0 && errno == EAGAIN ? ReadState::open : ReadState::closed;
        }
    }

    static constexpr size_t stackSize = 32 * 1024;
    static constexpr int readChunkSize = 65536;

    const int32_t options;
    Containment containment = Containment::pidNamespace;
    bool processCreated = false;
    int readEnd = -1;
    int writeEnd = -1;
    int errorRead = -1;
    int errorWrite = -1;
    std::vector<char> errorTail;
    int nullDevice = -1;
    ChildStart::Report startReport;
    int childDescriptor = -1;
    pid_t childPid = -1;
    std::string runMark;
    std::unique_ptr<char[]> stacks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Impl)
};

//==============================================================================
ChildProcessRunner::Result ChildProcessRunner::run (const juce::String& executable,
                                                    std::span<const juce::String> arguments,
                                                    std::function<bool()> shouldCancel,
                                                    int32_t options,
                                                    const juce::StringPairArray& environmentOverrides,
                                                    const juce::File& workingFolder)
{
    jassert (shouldCancel != nullptr);

    if (shouldCancel == nullptr)
        shouldCancel = [] { return false; };

    Impl impl (options);
    return impl.run (executable, arguments, shouldCancel, environmentOverrides, workingFolder);
}

} // namespace zarvo
