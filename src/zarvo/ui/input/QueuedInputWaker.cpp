// JUCE's X11 declarations (its window system and the Xlib types) are needed here only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "zarvo/ui/input/QueuedInputWaker.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <array>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace zarvo
{

namespace
{
// Xlib's converter of an event from the wire into its queue (Xlibint.h): true when the
// event is to be queued. The wire event is passed on untouched.
using WireToEvent = int (*) (::Display*, ::XEvent*, void*);
using SetWireToEvent = WireToEvent (*) (::Display*, int, WireToEvent);

// 0 and 1 are errors and replies; 2 to 127 are the events, the extensions' ones included.
constexpr int firstEventType = 2;
constexpr int numEventTypes = 128;

struct Hooks
{
    ::Display* display = nullptr;
    SetWireToEvent setWireToEvent = nullptr;
    std::array<WireToEvent, numEventTypes> previous {};
    std::atomic<int> wakeWrite { -1 };
    std::atomic<bool> wakePending { false };
};

Hooks hooks;

// Called by Xlib, with the display locked, for every event it reads off the connection:
// in JUCE's handler of the connection as well as while it waits for an answer anywhere.
int onEventRead (::Display* display, ::XEvent* event, void* wire)
{
    const auto type = (size_t) (*static_cast<const unsigned char*> (wire) & 0x7f);
    const auto previous = hooks.previous[type];
    const auto queued = previous != nullptr ? previous (display, event, wire) : 0;

    if (queued != 0 && ! hooks.wakePending.exchange (true))
    {
        const char byte = 0;
        [[maybe_unused]] const auto written = ::write (hooks.wakeWrite.load(), &byte, 1);
    }

    return queued;
}

SetWireToEvent findSetWireToEvent()
{
    // The Xlib that JUCE has loaded (it loads it at run time, as this does).
    auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);

    if (library == nullptr)
        return nullptr;

    auto* symbol = ::dlsym (library, "XESetWireToEvent");
    ::dlclose (library);
    return reinterpret_cast<SetWireToEvent> (symbol);
}
} // namespace

QueuedInputWaker::QueuedInputWaker()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (hooks.display == nullptr); // one at a time

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto setWireToEvent = display != nullptr ? findSetWireToEvent() : nullptr;

    int ends[2] = { -1, -1 };

    if (setWireToEvent == nullptr || ::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    wakeRead = ends[0];
    wakeWrite = ends[1];
    hooks.display = display;
    hooks.setWireToEvent = setWireToEvent;
    hooks.wakePending = false;
    hooks.wakeWrite = wakeWrite;

    juce::LinuxEventLoop::registerFdCallback (wakeRead, [this] (int) { dispatchQueuedEvents(); });

    for (int type = firstEventType; type < numEventTypes; ++type)
        hooks.previous[(size_t) type] = setWireToEvent (display, type, onEventRead);

    active = true;
}

QueuedInputWaker::~QueuedInputWaker()
{
    if (! active)
        return;

    for (int type = firstEventType; type < numEventTypes; ++type)
    {
        // Where another hook was set over this one, it stays and keeps calling this one,
        // which then only passes events on.
        const auto current = hooks.setWireToEvent (hooks.display, type, hooks.previous[(size_t) type]);

        if (current != onEventRead)
            hooks.setWireToEvent (hooks.display, type, current);
    }

    hooks.wakeWrite = -1;
    hooks.display = nullptr;
    juce::LinuxEventLoop::unregisterFdCallback (wakeRead);
    ::close (wakeRead);
    ::close (wakeWrite);
}

void QueuedInputWaker::dispatchQueuedEvents()
{
    // The flag first: an event queued from here on writes again, and is seen below anyway.
    hooks.wakePending = false;

    char buffer[64];

    while (::read (wakeRead, buffer, sizeof (buffer)) > 0)
    {
    }

    auto* x = juce::X11Symbols::getInstance();

    // Nothing is read here (only Xlib's own queue is looked at); JUCE's handler of the
    // connection then takes every queued event, as it does when the connection is readable.
    if (x->xEventsQueued (hooks.display, QueuedAlready) > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x->xConnectionNumber (hooks.display));
}

} // namespace zarvo
