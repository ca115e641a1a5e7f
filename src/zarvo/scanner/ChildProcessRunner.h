#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <span>

namespace zarvo
{

/** Runs one program as a child process, collects its standard output and its exit code.

    The child gets nothing of this process but its own end of the output pipe:
    standard input reads /dev/null, every other descriptor is closed. It runs in
    a process group of its own, and when the run ends (its output closed, the
    cancel callback answered true, or a failure) the whole group is killed and the
    child is reaped, so nothing it started outlives the run. The child also dies
    with the thread that started it, should this process be killed outright.
*/
class ChildProcessRunner final
{
public:
    /** What one run gave. */
    struct Result
    {
        enum Status : int32_t
        {
            ran = 0,          ///< the child was started and supervised to the end of the run
            couldNotRun = 2   ///< the run failed before or while starting the child
        };

        juce::String output;
        int32_t status = ran;
        juce::String error;
        int32_t exitCode = 0;

        static Result success (juce::String output, int32_t exitCode);
        static Result failure (juce::String message);
    };

    /** Values of the options word. */
    enum Options : int32_t
    {
        mergeStandardError = 0,   ///< the child's standard error goes into the output pipe
        discardStandardError = 1  ///< any non-zero value: the child's standard error goes nowhere
    };

    /** Exit code reported for a child that was still running when the run was cancelled. */
    static constexpr int32_t stillRunningExitCode = 259;

    /** Exit codes of children ended by a signal are 128 + the signal number, never 0. */
    static constexpr int32_t signalExitCodeBase = 128;

    ChildProcessRunner() = delete;

    /** Runs the executable with the arguments, each passed as it stands (no shell, no quoting),
        and blocks until the child has closed its output and ended, or until shouldCancel
        answers true. shouldCancel is asked about every millisecond and must be cheap.

        environmentOverrides replaces or adds variables of this process's environment for the
        child only.
    */
    static Result run (const juce::String& executable,
                       std::span<const juce::String> arguments,
                       std::function<bool()> shouldCancel,
                       int32_t options,
                       const juce::StringPairArray& environmentOverrides = {});

private:
    class Impl;
};

} // namespace zarvo
