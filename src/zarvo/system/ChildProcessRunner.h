#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <span>

namespace zarvo
{

/** Runs one program as a child process, collects its standard output and its exit code.

    The child gets nothing of this process but its own end of the output pipe:
    standard input reads /dev/null, every other descriptor is closed. It runs in a session
    of its own, so it has no controlling terminal (nothing it loads can reach the terminal
    this program was started from). Nothing the
    child starts outlives the run, whatever it does (fork, a session of its own, a
    double fork, hanging), by one of two kinds of containment:

    - pidNamespace: the child runs under a small first process of a PID namespace
      of its own; when the run ends that process is killed, and the kernel ends
      everything else in the namespace with it. Used wherever the system lets this
      process make namespaces (as root, or through a user namespace).
    - subreaper: this process adopts the orphans of its children; when a run ends,
      its process group is killed and every adopted orphan that came from the run
      is killed and reaped.

    The child also dies with the thread that started it, should this process be
    killed outright (with the namespace, all it started).

    Children are started without copying this process (clone with a shared address
    space and a stack of their own, like vfork), so a start costs the same from a
    large, busy parent as from a small one.
*/
class ChildProcessRunner final
{
public:
    /** What one run gave. */
    struct Result
    {
        enum Status : int32_t
        {
            ran = 0,            ///< the child was started and supervised to the end of the run
            couldNotRun = 2,    ///< the run failed before or while starting the child
            outputTooLarge = 3  ///< the child wrote more than maximumOutputSize; it was killed
        };

        juce::String output;
        int32_t status = ran;
        juce::String error;
        int32_t exitCode = 0;

        /** With collectStandardError, the last standardErrorTailSize bytes the child wrote to
            its standard error (where a program says why it failed); empty otherwise. */
        juce::String standardError;

        static Result success (juce::String output, int32_t exitCode);
        static Result failure (juce::String message);
    };

    /** Values of the options word. */
    enum Options : int32_t
    {
        mergeStandardError = 0,   ///< the child's standard error goes into the output pipe
        discardStandardError = 1, ///< the child's standard error goes nowhere
        collectStandardError = 2  ///< the child's standard error goes to a pipe of its own; its end is kept
    };

    /** How the processes a child starts are kept from outliving its run. */
    enum class Containment
    {
        pidNamespace,
        subreaper
    };

    /** Exit code reported for a child that was still running when the run was cancelled. */
    static constexpr int32_t stillRunningExitCode = 259;

    /** Exit codes of children ended by a signal are 128 + the signal number, never 0. */
    static constexpr int32_t signalExitCodeBase = 128;

    /** The most output one run may give; a child that writes more is killed, and the
        run's result holds only the first outputHeadSize bytes of it. */
    static constexpr size_t maximumOutputSize = 8 * 1024 * 1024;
    static constexpr size_t outputHeadSize = 1024;

    /** How much of the end of the standard error a run keeps with collectStandardError;
        whatever a child writes there before is read and dropped. */
    static constexpr size_t standardErrorTailSize = 4096;

    /** How long a cancel may take to end a run, at most, after shouldCancel answers true. */
    static constexpr int cancelCheckIntervalMs = 5;

    ChildProcessRunner() = delete;

    /** Runs the executable with the arguments, each passed as it stands (no shell, no quoting),
        and blocks until the child has ended, or until shouldCancel answers true. shouldCancel
        is asked at least every cancelCheckIntervalMs and must be cheap and thread-safe.

        environmentOverrides replaces or adds variables of this process's environment for the
        child only. The child starts in workingFolder (in this process's own working folder
        when it is empty); a folder it cannot enter makes the run a failure. Output that is
        not valid UTF-8 has its bad sequences replaced by U+FFFD.
    */
    static Result run (const juce::String& executable,
                       std::span<const juce::String> arguments,
                       std::function<bool()> shouldCancel,
                       int32_t options,
                       const juce::StringPairArray& environmentOverrides = {},
                       const juce::File& workingFolder = {});

    /** The containment runs use: pidNamespace where this system allows it, else subreaper. */
    static Containment getContainment();

    /** Chooses the containment of later runs; asking for pidNamespace where the system does
        not allow it gives subreaper. Meant for tests and measurements. */
    static void setContainment (Containment);

private:
    class Impl;
};

} // namespace zarvo
