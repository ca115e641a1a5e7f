#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace zarvo
{

/** Makes JUCE's message loop dispatch every X event as soon as Xlib has read it.

    JUCE (7.0.5) reads the X server's events only when the connection to the server becomes
    readable. Xlib, though, also reads events off that connection while it waits for the
    answer to a request of the program's own, and keeps them in its queue: the tooltip window
    asks for the pointer's position 8 times a second, an open menu 20 times, the global mouse
    listeners 10 times. An event that arrives during such a wait leaves nothing on the
    connection, so the loop sleeps with it in the queue until the next event comes from the
    server. A click made while the pointer rests is such an event: its press and release
    wait until the pointer moves again, and a user sees a lost click; under load (slower
    answers, longer waits) a large share of clicks on menus arrive that way.

    While an object of this class lives, every event that Xlib queues also wakes the loop
    (through a pipe of its own, registered beside the connection), which then hands Xlib's
    queue to JUCE's own handler of the connection. Create one after JUCE's GUI has started,
    on the message thread, one at a time; without an X display it does nothing. */
class QueuedInputWaker final
{
public:
    QueuedInputWaker();
    ~QueuedInputWaker();

    /** Whether the wake-up is in place (an X display, and Xlib's hooks were found). */
    bool isActive() const noexcept      { return active; }

private:
    void dispatchQueuedEvents();

    bool active = false;
    int wakeRead = -1, wakeWrite = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QueuedInputWaker)
};

} // namespace zarvo
