#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <optional>
#include <utility>

#include <sys/types.h>

/** How a second start of the program on the same settings folder reaches the one that runs:
    a socket in the folder, beside the lock, on which the running program listens. A second
    start asks it to bring its window to the front and ends; the user sees the window they
    already have instead of nothing.

    The socket is a file, not an abstract name, so that it is found from any network namespace
    that sees the folder. */
class InstanceActivation final
{
public:
    /** Listens on the folder's socket; the caller holds the folder's lock (see InstanceLock),
        so a socket file left by a program that ended without removing it is replaced.
        `onActivate` is called on the message thread for each request. */
    InstanceActivation (const juce::File& folder, std::function<void()> onActivate);
    ~InstanceActivation();

    bool isListening() const noexcept       { return listener >= 0; }

    /** Listens on a new socket file: the folder was removed and made again, with a new lock
        (see InstanceLock::keep), and a second start must find this program there. */
    void listenAgain();

    /** Asks the program that runs on the folder to bring its window to the front. True once it
        has answered; false when no program listens there or it gave no answer within
        `timeoutMs` (it may be busy, or the folder's path is too long for a socket). */
    static bool requestActivation (const juce::File& folder, int timeoutMs);

    static constexpr const char* fileName = "Plivenna.socket";

    /** What the running program answers once it has acted on a request. */
    static constexpr const char* answer = "front\n";

private:
    void listen();
    void stopListening();
    void acceptPending();

    const juce::File socketFile;
    std::function<void()> onActivate;
    int listener = -1;

    /** The socket file's device and inode once it is bound. */
    std::optional<std::pair<dev_t, ino_t>> socketIdentity;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceActivation)
};
