#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace zarvo
{

/** The time-out of one scanner-program run, as a deadline that the run's own
    should-cancel predicate checks: it fires however busy any other thread is.
    A time-out of zero or less still gives the child a moment, as the shortest
    timer period would.
*/
class RunDeadline final
{
public:
    explicit RunDeadline (int32_t timeoutMilliseconds);

    /** True once the deadline has passed; stays true from then on. */
    bool hasPassed();

    /** Whether hasPassed() has ever answered true. */
    bool hasTimedOut() const noexcept    { return timedOut.load(); }

private:
    const double deadline;
    std::atomic<bool> timedOut { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RunDeadline)
};

} // namespace zarvo
