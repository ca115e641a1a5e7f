/*
 * Fixes the deadline once, at construction, on the high-resolution millisecond counter; hasPassed
 * compares against it and latches the result.
 */
#include "zarvo/scanner/RunDeadline.h"

namespace zarvo
{

RunDeadline::RunDeadline (int32_t timeoutMilliseconds)
    : deadline (juce::Time::getMillisecondCounterHiRes() + (double) juce::jmax (1, (int) timeoutMilliseconds))
{
}

bool RunDeadline::hasPassed()
{
    // Once the flag is set, the clock is no longer read.
    if (! timedOut.load() && juce::Time::getMillisecondCounterHiRes() >= deadline)
        timedOut.store (true);

    return timedOut.load();
}

} // namespace zarvo
