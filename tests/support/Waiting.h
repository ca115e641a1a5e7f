#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** Waiting for a state instead of sleeping: with the message loop running (a test on the
    message thread, once a `juce::ScopedJuceInitialiser_GUI` exists) or without it (a test
    that watches child processes, files or other threads).
*/
namespace zarvo::test
{

/** Long enough for a loaded machine (WebKit starting its processes, a scan of real plug-ins,
    a program's start): reached only when something is wrong. */
constexpr int waitMs = 90000;

/** Runs the message loop until `condition` holds; false when `timeoutMs` passed first. */
bool runMessagesUntil (const std::function<bool()>& condition, int timeoutMs = waitMs);

/** Runs the message loop for a while, for things that must *not* happen, or to deliver what
    has been posted. */
void runMessagesFor (int milliseconds);

/** Checks `condition` every 50 ms, without running the message loop, until it holds; false
    when `timeoutMs` passed first. */
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = waitMs);

} // namespace zarvo::test
