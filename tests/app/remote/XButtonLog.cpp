#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "XButtonLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <dlfcn.h>
#include <poll.h>

namespace zarvo::test
{

namespace
{
using WireToEvent = int (*) (::Display*, ::XEvent*, void*);
using SetWireToEvent = WireToEvent (*) (::Display*, int, WireToEvent);

constexpr int buttonTypes[] = { ButtonPress, ButtonRelease };

::Display* display = nullptr;
SetWireToEvent setWireToEvent = nullptr;
WireToEvent previous[2] {};
juce::CriticalSection lock;
juce::StringArray events;

int onButtonRead (::Display* d, ::XEvent* event, void* wire)
{
    const auto type = *static_cast<const unsigned char*> (wire) & 0x7f;
    const auto index = type == ButtonPress ? 0 : 1;
    const auto queued = previous[index] (d, event, wire);

    const juce::ScopedLock sl (lock);
    events.add (juce::String (type == ButtonPress ? "press " : "release ") + juce::String ((int) event->xbutton.button)
                + " read at " + juce::String (juce::Time::getMillisecondCounterHiRes(), 1) + " ms");

    if (events.size() > 40)
        events.remove (0);

    return queued;
}
} // namespace

XButtonLog::XButtonLog()
{
    display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    if (auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        setWireToEvent = reinterpret_cast<SetWireToEvent> (::dlsym (library, "XESetWireToEvent"));
        ::dlclose (library);
    }

    if (setWireToEvent != nullptr)
        for (int i = 0; i < 2; ++i)
            previous[i] = setWireToEvent (display, buttonTypes[i], onButtonRead);
}

XButtonLog::~XButtonLog()
{
    if (display != nullptr && setWireToEvent != nullptr)
        for (int i = 0; i < 2; ++i)
            setWireToEvent (display, buttonTypes[i], previous[i]);

    display = nullptr;
}

juce::StringArray XButtonLog::getEvents() const
{
    const juce::ScopedLock sl (lock);
    return events;
}

juce::String XButtonLog::describeQueue() const
{
    if (display == nullptr)
        return "no X display";

    auto* x = juce::X11Symbols::getInstance();
    pollfd connection { x->xConnectionNumber (display), POLLIN, 0 };
    const auto readable = ::poll (&connection, 1, 0) > 0;

    return "Xlib holds " + juce::String (x->xEventsQueued (display, QueuedAlready)) + " events; the connection "
           + (readable ? "has data to read" : "has nothing to read");
}

} // namespace zarvo::test
