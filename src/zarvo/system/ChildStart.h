#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <sys/types.h>

/** Marks code that runs in a starting child which still shares this process's memory, on
    a stack of its own. AddressSanitizer must not instrument it: it would mark parts of that
    stack in the shared shadow memory and, before the calls that never return, look for a
    stack of this process's threads that the child is not on (and say so on the child's
    output). */
#if defined (__SANITIZE_ADDRESS__)
 #define ZARVO_CHILD_CODE __attribute__ ((no_sanitize_address))
#else
 #define ZARVO_CHILD_CODE
#endif

namespace zarvo
{

/** What every child process this program starts shares, whoever starts it (the scanner
    program's runs, the browser's helper); each starter keeps its own containment.

    Between its start and the execution of its program a child may only make system calls
    (another thread may hold a lock it would wait for forever), so everything it needs is
    made before: the argument and environment vectors, descriptors lifted out of the way of
    its dup2 calls, and the limit to which it closes descriptors where the system lacks
    close_range. The start report tells the starter whether the program was executed or
    why the child gave up, and a child that has ended is looked at without being reaped,
    so that its ids (and its group's) stay its own until its starter is done with them.
*/
class ChildStart final
{
public:
    ChildStart() = delete;

    /** The vectors execve takes: the program's path, then the arguments, each passed as it
        stands; this process's environment with the overrides replacing or adding variables. */
    class Vectors final
    {
    public:
        Vectors (const juce::String& program, std::span<const juce::String> arguments,
                 const juce::StringPairArray& environmentOverrides);

        const char* getPath() const noexcept             { return argv.front(); }
        char* const* getArguments() const noexcept       { return argv.data(); }
        char* const* getEnvironment() const noexcept     { return envp.data(); }

    private:
        std::vector<std::string> argumentTexts, environmentTexts;
        std::vector<char*> argv, envp;

        JUCE_DECLARE_NON_COPYABLE (Vectors)
    };

    /** Moves fd to the number lowest or above, close-on-exec, and closes the original; false
        (and fd -1) when it cannot. A descriptor that is there already stays as it is. */
    static bool liftAbove (int& fd, int lowest) noexcept;

    /** How far a child closes descriptors one by one where the system lacks close_range. */
    static int getDescriptorLimit() noexcept;

    /** Why a child gave up before its program ran: the starter's stage, and errno. */
    struct Failure
    {
        int32_t stage = 0;
        int32_t errorNumber = 0;
    };

    /** The start report: a close-on-exec pipe whose write end the child keeps until its
        program is executed (the pipe then ends empty), or sends its failure through. */
    class Report final
    {
    public:
        Report() = default;
        ~Report();

        /** Makes the pipe with both ends lifted to lowest or above. */
        bool open (int lowest);

        int getReadEnd() const noexcept     { return readEnd; }
        int getWriteEnd() const noexcept    { return writeEnd; }

        /** In the child: sends the stage with errno, then ends the child with 127. */
        [[noreturn]] static void failInChild (int writeEnd, int32_t stage) noexcept;

        /** In the starter, once the child exists: closes the starter's write end, waits until
            the child has executed its program or given up, and closes the read end. The
            failure the child sent, or nothing when it executed its program. */
        std::optional<Failure> waitForStart();

    private:
        int readEnd = -1;
        int writeEnd = -1;

        JUCE_DECLARE_NON_COPYABLE (Report)
    };

    /** Exit codes of children ended by a signal are this + the signal number. */
    static constexpr int signalExitCodeBase = 128;

    /** The exit code of a child that has ended (signalExitCodeBase + the signal for one ended
        by a signal), without reaping it; nothing while it runs. */
    static std::optional<int> lookWithoutReaping (pid_t pid) noexcept;
};

} // namespace zarvo
