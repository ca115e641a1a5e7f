#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <csignal>
#include <functional>

/** SIGTERM, SIGINT and SIGHUP, which a session, a terminal or the system sends to ask a program
    to quit, turned into a call on the message thread, so that the program quits as it does
    when its window is closed (its state stored, its children ended).

    The handler only writes the signal's number into a pipe (the one thing a handler may
    safely do here); the message loop reads the pipe and makes the call. One object at a
    time; the handlers in force before it are put back when it goes. */
class QuitSignals final
{
public:
    explicit QuitSignals (std::function<void (int signalNumber)> onQuitRequested);
    ~QuitSignals();

    /** Whether the handlers are in place (the pipe could be made). */
    bool isActive() const noexcept      { return readEnd >= 0; }

    static constexpr std::array<int, 3> signals { SIGTERM, SIGINT, SIGHUP };

private:
    void readPending();

    std::function<void (int)> onQuitRequested;
    int readEnd = -1;
    std::array<struct sigaction, signals.size()> previousActions {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuitSignals)
};
