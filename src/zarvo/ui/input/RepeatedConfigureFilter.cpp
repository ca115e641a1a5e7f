// JUCE's X11 declarations (its window system and the Xlib types) are needed here only.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "zarvo/ui/input/RepeatedConfigureFilter.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <dlfcn.h>
#include <map>

namespace zarvo
{

namespace
{
// Xlib's converter of an event from the wire into its queue (Xlibint.h): true when the
// event is to be queued.
using WireToEvent = int (*) (::Display*, ::XEvent*, void*);
using SetWireToEvent = WireToEvent (*) (::Display*, int, WireToEvent);

::Display* filteredDisplay = nullptr;
SetWireToEvent setWireToEvent = nullptr;
WireToEvent previousConverter = nullptr;
juce::CriticalSection lock;
std::map<::Window, std::array<int, 4>> lastNotices;

int onConfigureRead (::Display* display, ::XEvent* event, void* wire)
{
    const auto queued = previousConverter != nullptr ? previousConverter (display, event, wire) : 0;

    if (queued == 0 || ! event->xconfigure.send_event)
        return queued;

    const auto& configure = event->xconfigure;
    const std::array<int, 4> place { configure.x, configure.y, configure.width, configure.height };

    const juce::ScopedLock sl (lock);
    auto& last = lastNotices[configure.window];
    const auto repeated = last == place;
    last = place;

    return repeated ? 0 : queued;
}
} // namespace

RepeatedConfigureFilter::RepeatedConfigureFilter()
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (filteredDisplay == nullptr); // one at a time

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();

    if (display == nullptr)
        return;

    // The Xlib that JUCE has loaded (it loads it at run time, as this does).
    if (auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        setWireToEvent = reinterpret_cast<SetWireToEvent> (::dlsym (library, "XESetWireToEvent"));
        ::dlclose (library);
    }

    if (setWireToEvent == nullptr)
        return;

    filteredDisplay = display;
    previousConverter = setWireToEvent (display, ConfigureNotify, onConfigureRead);
    active = true;
}

RepeatedConfigureFilter::~RepeatedConfigureFilter()
{
    if (! active)
        return;

    // Where another hook was set over this one, it stays and keeps calling this one.
    const auto current = setWireToEvent (filteredDisplay, ConfigureNotify, previousConverter);

    if (current != onConfigureRead)
        setWireToEvent (filteredDisplay, ConfigureNotify, current);

    const juce::ScopedLock sl (lock);
    lastNotices.clear();
    filteredDisplay = nullptr;
}

} // namespace zarvo
