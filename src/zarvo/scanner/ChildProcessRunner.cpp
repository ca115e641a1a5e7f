/*
 * Runs one program as a supervised child through POSIX and Linux calls. ChildProcessRunner::run
 * creates an Impl. Impl::run opens the output and start-report pipes and /dev/null, forks and
 * execs in startChild, drains output in readUntilOutputCloses, then polls for the exit with
 * hasChildEnded. A child that cannot start writes a StartFailure into the close-on-exec report
 * pipe, so the parent reads either that record or end-of-file once exec succeeds. Impl's
 * destructor is the one cleanup path: it kills the child's process group, closes what is still
 * open and only then reaps the child, which hasChildEnded never reaps.
 */
#include "zarvo/scanner/ChildProcessRunner.h"

#include "zarvo/data/OutsideText.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// The child receives this environment unchanged when there are no overrides; with overrides it is
// copied entry by entry.
extern char** environ;

namespace zarvo
{

namespace
{
// A value of 0 gives empty text, so a failure message then ends without a reason.
juce::String systemMessage (int errorNumber)
{
    if (errorNumber == 0)
        return {};

    // Like the system's own error texts, it ends with a line break.
    return juce::String (std::strerror (errorNumber)) + "\n";
}

// Setting -1 makes a second call a no-op, as happens when the destructor meets descriptors that
// were already closed.
void closeDescriptor (int& fd)
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
}

/** Moves a descriptor above the three standard ones, keeping close-on-exec, so the
    child's dup2 calls onto 0, 1 and 2 can never overwrite one of them. */
bool moveAboveStandardDescriptors (int& fd)
{
    if (fd > STDERR_FILENO)
        return true;

    // F_DUPFD_CLOEXEC gives the lowest free descriptor at 3 or above, e.g. 1 becomes 3 when 3 is
    // free. The original is closed either way, and on failure fd ends as -1.
    const auto moved = ::fcntl (fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close (fd);
    fd = moved;
    return fd >= 0;
}

/** Why the child could not start, sent through a close-on-exec pipe before it gives up. */
struct StartFailure
{
    enum Stage : int32_t { isolating = 1, executing = 2 };

    int32_t stage = 0;
    int32_t errorNumber = 0;
};

// Runs only in the forked child. It sends the stage and the current errno in one write, then
// leaves through _exit with code 127, so no exit handlers or stdio buffers copied from the parent
// run.
[[noreturn]] void failInChild (int reportFd, StartFailure::Stage stage)
{
    const StartFailure failure { stage, errno };
    [[maybe_unused]] const auto written = ::write (reportFd, &failure, sizeof (failure));
    ::_exit (127);
}

// Closes first..last with close_range in one call. Where that fails, it closes them one at a time
// below fallbackLimit, so a range ending at ~0u stays finite. When first > last, e.g. 3..2 with
// the report pipe at 3, nothing is closed.
void closeDescriptorsBetween (unsigned first, unsigned last, int fallbackLimit)
{
    if (first > last)
        return;

    if (::syscall (SYS_close_range, first, last, 0u) == 0)
        return;

    for (auto fd = first; fd <= last && fd < (unsigned) fallbackLimit; ++fd)
        ::close ((int) fd);
}
} // namespace

//==============================================================================
ChildProcessRunner::Result ChildProcessRunner::Result::success (juce::String output, int32_t exitCode)
{
    return { std::move (output), ran, {}, exitCode };
}

ChildProcessRunner::Result ChildProcessRunner::Result::failure (juce::String message)
{
    // exitCode -1 marks that there is no child result.
    return { {}, couldNotRun, std::move (message), -1 };
}

//==============================================================================
/** The descriptors and the child of one run; destroying it ends the run's process group. */
class ChildProcessRunner::Impl final
{
public:
    explicit Impl (int32_t optionsToUse) : options (optionsToUse) {}

    // Both kills are sent. The group kill reaches anything the child started; the direct kill
    // reaches the child even if its group does not exist yet.
    ~Impl()
    {
        if (processCreated)
        {
            // The group id stays ours until the leader is reaped below.
            ::kill (-childPid, SIGKILL);
            ::kill (childPid, SIGKILL);
        }

        closeDescriptor (readEnd);
        closeDescriptor (writeEnd);
        closeDescriptor (nullDevice);
        closeDescriptor (startReportRead);
        closeDescriptor (startReportWrite);

        // Reaping happens only after a successful fork, because a childPid of -1 would make
        // waitpid wait for any child. The loop retries when a signal interrupts the wait.
        if (processCreated)
            while (::waitpid (childPid, nullptr, 0) < 0 && errno == EINTR) {}
    }

    Result run (const juce::String& executable,
                std::span<const juce::String> arguments,
                const std::function<bool()>& shouldCancel,
                const juce::StringPairArray& environmentOverrides)
    {
        // Every early return leaves cleanup to the destructor, which closes whatever was opened so
        // far.
        if (! createPipes())
            return Result::failure ("Failed to create pipe");

        nullDevice = ::open ("/dev/null", O_RDWR | O_CLOEXEC);

        if (nullDevice < 0 || ! moveAboveStandardDescriptors (nullDevice))
            return Result::failure ("Failed to create process: " + systemMessage (errno));

        // A value comes back only on failure; nullopt means execve succeeded.
        if (auto failure = startChild (executable, arguments, environmentOverrides))
            return *failure;

        juce::MemoryOutputStream collected;
        const auto endedByCancel = readUntilOutputCloses (collected, shouldCancel);

        // This stays stillRunningExitCode unless the child is seen to end.
        auto exitCode = stillRunningExitCode;

        if (! endedByCancel)
        {
            // The output closed without a cancel, so the loop waits for the child itself, checking
            // once a millisecond. A cancel here keeps stillRunningExitCode.
            while (! hasChildEnded (exitCode))
            {
                if (shouldCancel())
                    break;

                juce::Thread::sleep (1);
            }
        }
        else
        {
            // After a cancel the child gets one look: an exit already recorded is reported, and
            // otherwise the destructor kills the child.
            hasChildEnded (exitCode);
        }

        // A plug-in may print any bytes; JUCE's strings must only ever hold UTF-8.
        return Result::success (OutsideText::fromUtf8Replacing (static_cast<const char*> (collected.getData()),
                                                                collected.getDataSize()),
                                exitCode);
    }

private:
    // Only readEnd is made non-blocking, so a read that finds no data returns EAGAIN instead of
    // waiting on a grandchild that holds the write end. A failure at any step returns false, and
    // the destructor closes what was opened.
    bool createPipes()
    {
        int output[2] = { -1, -1 };

        if (::pipe2 (output, O_CLOEXEC) != 0)
            return false;

        readEnd = output[0];
        writeEnd = output[1];

        if (! moveAboveStandardDescriptors (readEnd) || ! moveAboveStandardDescriptors (writeEnd))
            return false;

        int report[2] = { -1, -1 };

        if (::pipe2 (report, O_CLOEXEC) != 0)
            return false;

        startReportRead = report[0];
        startReportWrite = report[1];

        return moveAboveStandardDescriptors (startReportRead)
            && moveAboveStandardDescriptors (startReportWrite)
            && ::fcntl (readEnd, F_SETFL, ::fcntl (readEnd, F_GETFL) | O_NONBLOCK) == 0;
    }

    std::optional<Result> startChild (const juce::String& executable,
                                      std::span<const juce::String> arguments,
                                      const juce::StringPairArray& environmentOverrides)
    {
        // Everything the child needs is prepared here: between fork and exec it may
        // only make system calls, since other threads may hold locks it would inherit.
        std::vector<std::string> argumentTexts;
        argumentTexts.emplace_back (executable.toStdString());

        for (const auto& argument : arguments)
            argumentTexts.emplace_back (argument.toStdString());

        // These pointers point into argumentTexts, which must stay alive and unchanged until
        // execve.
        std::vector<char*> argv;

        for (auto& text : argumentTexts)
            argv.push_back (text.data());

        argv.push_back (nullptr);

        std::vector<std::string> environmentTexts;
        std::vector<char*> envp;

        // Each inherited entry whose name is an override key is dropped, and every key is then
        // appended as key=value. For example, overrides {PATH: /opt/bin} replace the inherited
        // PATH line and leave all others.
        if (environmentOverrides.size() > 0)
        {
            const auto& keys = environmentOverrides.getAllKeys();

            for (auto** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
            {
                const std::string text (*entry);
                // An entry without '=' uses its whole text as the name, since find returns npos.
                const auto name = juce::String (text.substr (0, text.find ('=')));

                if (! keys.contains (name))
                    environmentTexts.push_back (text);
            }

            for (const auto& key : keys)
                environmentTexts.push_back ((key + "=" + environmentOverrides[key]).toStdString());

            for (auto& text : environmentTexts)
                envp.push_back (text.data());

            envp.push_back (nullptr);
        }

        char** const childEnvironment = envp.empty() ? environ : envp.data();

        rlimit limit {};
        // This bounds the fallback close loop. It is the soft open-file limit, capped at 1<<20, or
        // 65536 when the limit is unlimited or unreadable. For example, a limit of 1024 closes at
        // most descriptors 3 to 1023.
        const int descriptorLimit = ::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                        ? (int) juce::jmin<rlim_t> (limit.rlim_cur, 1 << 20)
                                        : 65536;

        const auto parentPid = ::getpid();
        // Only mergeStandardError (0) routes standard error into the pipe; every other value sends
        // it to /dev/null.
        const auto stderrTarget = options == mergeStandardError ? writeEnd : nullDevice;
        const auto* path = argv.front();

        const auto pid = ::fork();

        if (pid < 0)
            return Result::failure ("Failed to create process: " + systemMessage (errno));

        if (pid == 0)
        {
            // Having its own process group lets one signal end the child and everything it starts.
            if (::setpgid (0, 0) != 0)
                failInChild (startReportWrite, StartFailure::isolating);

            // Die with the thread that started us, and make sure it had not already gone.
            if (::prctl (PR_SET_PDEATHSIG, SIGKILL) != 0)
                failInChild (startReportWrite, StartFailure::isolating);

            // If the parent had already gone before prctl, the death signal would never come, so
            // the child leaves at once.
            if (::getppid() != parentPid)
                ::_exit (127);

            // The signal mask and an ignored SIGPIPE would carry over through exec. Resetting them
            // gives the program default behaviour.
            sigset_t noSignals;
            sigemptyset (&noSignals);
            ::sigprocmask (SIG_SETMASK, &noSignals, nullptr);

            struct sigaction defaultAction {};
            defaultAction.sa_handler = SIG_DFL;
            ::sigaction (SIGPIPE, &defaultAction, nullptr);

            if (::dup2 (nullDevice, STDIN_FILENO) < 0
                || ::dup2 (writeEnd, STDOUT_FILENO) < 0
                || ::dup2 (stderrTarget, STDERR_FILENO) < 0)
                failInChild (startReportWrite, StartFailure::isolating);

            // Nothing but the three standard descriptors goes to the program: above all no
            // pipe end of another run, which would keep that run's output open.
            closeDescriptorsBetween (STDERR_FILENO + 1, (unsigned) startReportWrite - 1, descriptorLimit);
            // The report write end is skipped: a successful execve closes it through
            // close-on-exec, and a failed one still needs it to report.
            closeDescriptorsBetween ((unsigned) startReportWrite + 1, ~0u, descriptorLimit);

            ::execve (path, argv.data(), childEnvironment);
            failInChild (startReportWrite, StartFailure::executing);
        }

        childPid = pid;
        processCreated = true;

        // Also set here, so the group exists whichever of the two runs first.
        ::setpgid (childPid, childPid);

        // The parent must drop its copies of the write ends, or neither read below would ever see
        // end-of-file.
        closeDescriptor (writeEnd);
        closeDescriptor (startReportWrite);
        closeDescriptor (nullDevice);

        StartFailure failure;
        ssize_t received = 0;

        // This blocks until the child reports a failure or execs, retrying when a signal
        // interrupts the read.
        do
            received = ::read (startReportRead, &failure, sizeof (failure));
        while (received < 0 && errno == EINTR);

        closeDescriptor (startReportRead);

        // A full record means a stage failed. Any other count, including 0 at a successful exec,
        // counts as a started child.
        if (received == (ssize_t) sizeof (failure))
        {
            if (failure.stage == StartFailure::isolating)
                return Result::failure ("Failed to assign process to job object: " + systemMessage (failure.errorNumber));

            return Result::failure ("Failed to create process: " + systemMessage (failure.errorNumber));
        }

        return std::nullopt;
    }

    /** Collects output until the pipe closes or our own child has ended (a grandchild
        may hold the pipe open longer, or keep writing). Returns true when shouldCancel
        ended it. */
    bool readUntilOutputCloses (juce::MemoryOutputStream& collected, const std::function<bool()>& shouldCancel)
    {
        char buffer[16384];
        int unusedExitCode = 0;

        for (;;)
        {
            // Cancel is checked every round, so it is seen within about a millisecond plus one
            // read.
            if (shouldCancel())
                return true;

            // The child's exit is checked before the pipe, so a grandchild that keeps the write
            // end open cannot stretch the run.
            if (hasChildEnded (unusedExitCode))
            {
                // Everything the child wrote before it ended is in the pipe by now.
                readWhatIsWaiting (collected, buffer, sizeof (buffer));
                return false;
            }

            pollfd waiting { readEnd, POLLIN, 0 };
            // Waiting at most 1 ms keeps cancel and the child's exit under regular check.
            const auto ready = ::poll (&waiting, 1, 1);

            if (ready < 0 && errno != EINTR)
                return false;

            if (ready > 0)
            {
                // 0 bytes means every write end has closed. Any error other than EAGAIN or EINTR
                // also ends collection.
                const auto numRead = ::read (readEnd, buffer, sizeof (buffer));

                if (numRead > 0)
                    collected.write (buffer, (size_t) numRead);
                else if (numRead == 0 || (errno != EAGAIN && errno != EINTR))
                    return false;
            }
        }
    }

    // Reads only the byte count FIONREAD reports at entry, so a grandchild that keeps writing
    // cannot keep the loop going. For example, 20000 waiting bytes take reads of 16384 and 3616.
    void readWhatIsWaiting (juce::MemoryOutputStream& collected, char* buffer, size_t bufferSize)
    {
        int waiting = 0;

        if (::ioctl (readEnd, FIONREAD, &waiting) != 0)
            return;

        while (waiting > 0)
        {
            const auto numRead = ::read (readEnd, buffer, juce::jmin (bufferSize, (size_t) waiting));

            if (numRead < 0 && errno == EINTR)
                continue;

            if (numRead <= 0)
                return;

            collected.write (buffer, (size_t) numRead);
            waiting -= (int) numRead;
        }
    }

    /** Looks at the child without reaping it, so its process group cannot be reused
        before it is killed. */
    bool hasChildEnded (int& exitCode) const
    {
        siginfo_t info {};

        // WNOWAIT leaves the child unreaped, and WNOHANG turns the wait into a check. si_pid stays
        // 0 while the child has not ended.
        if (::waitid (P_PID, (id_t) childPid, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
            return false;

        // A normal exit gives its status; a signal death gives 128 + the signal number, e.g.
        // SIGKILL (9) gives 137.
        exitCode = info.si_code == CLD_EXITED ? info.si_status
                                               : signalExitCodeBase + info.si_status;
        return true;
    }

    const int32_t options;
    // Set once fork succeeds; the destructor kills and reaps only then.
    bool processCreated = false;
    int readEnd = -1;
    int writeEnd = -1;
    int nullDevice = -1;
    int startReportRead = -1;
    int startReportWrite = -1;
    pid_t childPid = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Impl)
};

//==============================================================================
ChildProcessRunner::Result ChildProcessRunner::run (const juce::String& executable,
                                                    std::span<const juce::String> arguments,
                                                    std::function<bool()> shouldCancel,
                                                    int32_t options,
                                                    const juce::StringPairArray& environmentOverrides)
{
    // A missing callback asserts in debug builds; otherwise the run continues with no cancel.
    jassert (shouldCancel != nullptr);

    if (shouldCancel == nullptr)
        shouldCancel = [] { return false; };

    // Impl lives only for this call, so the group is killed and the child reaped before run
    // returns.
    Impl impl (options);
    return impl.run (executable, arguments, shouldCancel, environmentOverrides);
}

} // namespace zarvo
