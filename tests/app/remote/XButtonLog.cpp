// Logs X events as Xlib converts them off the wire, by putting its own converter in front of the
// converters for seven event types. The define makes juce_gui_basics expose its X11 declarations.
// The constructor looks up XESetWireToEvent in the libX11 that is already loaded, installs
// onButtonRead for each logged type and keeps the converter it displaced. onButtonRead calls that
// converter first, then appends a line to a shared log of 40 strings under a lock; the destructor
// puts the saved converters back. The state lives in file-scope variables, so every instance
// shares it.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "XButtonLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <dlfcn.h>
#include <iterator>
#include <poll.h>

namespace zarvo::test
{

namespace
{
using WireToEvent = int (*) (::Display*, ::XEvent*, void*);
using SetWireToEvent = WireToEvent (*) (::Display*, int, WireToEvent);

// The event types whose converters are replaced; a type's index here is also its index into
// previous.
constexpr int loggedTypes[] = { ButtonPress, ButtonRelease, EnterNotify, LeaveNotify, FocusIn, FocusOut, ConfigureNotify };
constexpr int numLoggedTypes = (int) std::size (loggedTypes);

::Display* display = nullptr;
SetWireToEvent setWireToEvent = nullptr;
// The converters displaced at install time; onButtonRead forwards to them, so Xlib and the program
// still get each event, and the destructor restores them.
WireToEvent previous[numLoggedTypes] {};

juce::String describe (const ::XEvent& event)
{
    // Indexed by the crossing or focus mode; the mask keeps the index within the four entries.
    static const char* const modes[] = { "normal", "grab", "ungrab", "while grabbed" };

    switch (event.type)
    {
        case ButtonPress:   return "press " + juce::String ((int) event.xbutton.button);
        case ButtonRelease: return "release " + juce::String ((int) event.xbutton.button);
        case EnterNotify:   return juce::String ("enter (") + modes[event.xcrossing.mode & 3] + ")";
        case LeaveNotify:   return juce::String ("leave (") + modes[event.xcrossing.mode & 3] + ")";
        case FocusIn:       return juce::String ("focus in (") + modes[event.xfocus.mode & 3] + ", detail " + juce::String (event.xfocus.detail)
                                   + ", 0x" + juce::String::toHexString ((juce::int64) event.xfocus.window) + ")";
        case FocusOut:      return juce::String ("focus out (") + modes[event.xfocus.mode & 3] + ", detail " + juce::String (event.xfocus.detail)
                                   + ", 0x" + juce::String::toHexString ((juce::int64) event.xfocus.window) + ")";
        case ConfigureNotify:
            // send_event is set when the event came through SendEvent rather than from the server
            // itself, which the line marks as sent.
            return juce::String (event.xconfigure.send_event ? "sent " : "") + "configure 0x" + juce::String::toHexString ((juce::int64) event.xconfigure.window)
                   + " " + juce::String (event.xconfigure.x) + " " + juce::String (event.xconfigure.y) + " " + juce::String (event.xconfigure.width)
                   + "x" + juce::String (event.xconfigure.height) + " above 0x" + juce::String::toHexString ((juce::int64) event.xconfigure.above);
        default:            return "event " + juce::String (event.type);
    }
}
// The log is written from inside Xlib's conversion and read by getEvents, so both take this lock.
juce::CriticalSection lock;
juce::StringArray events;

int onButtonRead (::Display* d, ::XEvent* event, void* wire)
{
    // Masks off the top bit of the type byte, which the X protocol sets on events delivered by
    // SendEvent, so those map to the same entry.
    const auto type = *static_cast<const unsigned char*> (wire) & 0x7f;
    const auto index = (int) (std::find (std::begin (loggedTypes), std::end (loggedTypes), type) - std::begin (loggedTypes));
    // The previous converter runs first, so the event is filled in before describe reads it; its
    // return value, whether Xlib queues the event, is passed on unchanged.
    const auto queued = previous[index] (d, event, wire);

    const juce::ScopedLock sl (lock);
    events.add (describe (*event) + " read at " + juce::String (juce::Time::getMillisecondCounterHiRes(), 1) + " ms");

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

    // RTLD_NOLOAD only finds a libX11 that is already loaded and never loads another copy; dlclose
    // just drops the extra reference this call took.
    if (auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD))
    {
        setWireToEvent = reinterpret_cast<SetWireToEvent> (::dlsym (library, "XESetWireToEvent"));
        ::dlclose (library);
    }

    // Without the symbol nothing is installed and the log stays empty.
    if (setWireToEvent != nullptr)
        for (int i = 0; i < numLoggedTypes; ++i)
            previous[i] = setWireToEvent (display, loggedTypes[i], onButtonRead);
}

XButtonLog::~XButtonLog()
{
    // Puts each displaced converter back; nothing is done when the constructor installed nothing.
    if (display != nullptr && setWireToEvent != nullptr)
        for (int i = 0; i < numLoggedTypes; ++i)
            setWireToEvent (display, loggedTypes[i], previous[i]);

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
    // A zero timeout makes poll only check, never wait, whether the connection has unread data.
    const auto readable = ::poll (&connection, 1, 0) > 0;

    // QueuedAlready counts the events already in Xlib's queue without reading from the connection.
    return "Xlib holds " + juce::String (x->xEventsQueued (display, QueuedAlready)) + " events; the connection "
           + (readable ? "has data to read" : "has nothing to read");
}

} // namespace zarvo::test
