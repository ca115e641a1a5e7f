/*
 * Starts openbox as a child process with a temporary home of its own, waits until it manages the
 * screen, and then reads frames, the active window and framed windows over its own X connection.
 * Frame data come from EWMH properties read by getCardinals. Framed windows come from
 * ReparentNotify events on the root, which the constructor subscribes to before spawning so that
 * none are missed. The destructor stops the manager first and closes the connection last.
 */
#include "WindowManager.h"

#include "PlivennaProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX headers do not declare the process environment, so it is declared here so that it can be
// copied for the child.
extern char** environ;

namespace zarvo::test
{

namespace
{
// Reads at most 16 values of a 32-bit property; an absent property, another format or a failed
// read gives an empty vector, which callers take as not announced yet.
std::vector<long> getCardinals (Display* display, Window window, const char* property)
{
    std::vector<long> values;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;

    if (XGetWindowProperty (display, window, XInternAtom (display, property, False), 0, 16, False,
                            AnyPropertyType, &type, &format, &count, &remaining, &data) == Success
        && data != nullptr && format == 32)
    {
        // Xlib hands 32-bit properties over as longs.
        const auto* longs = reinterpret_cast<const long*> (data);
        values.assign (longs, longs + count);
    }

    if (data != nullptr)
        XFree (data);

    return values;
}
} // namespace

WindowManager::WindowManager()
{
    if (const char* name = std::getenv ("DISPLAY"); name != nullptr && *name != '\0')
        display = XOpenDisplay (name);

    if (display == nullptr)
    {
        failure = "no display";
        return;
    }

    // Told of every window that is taken from the screen into a frame: one that the manager
    // framed, however soon it was gone again.
    XSelectInput (display, DefaultRootWindow (display), SubstructureNotifyMask);

    // ICCCM names the manager selection per screen, so on screen 0 this is "WM_S0".
    const auto selection = XInternAtom (display, ("WM_S" + std::to_string (DefaultScreen (display))).c_str(), False);

    if (XGetSelectionOwner (display, selection) != None)
    {
        failure = "another window manager runs on this display";
        return;
    }

    // The child gets the test's environment with HOME and the three XDG folders replaced; the old
    // entries are dropped so each name appears once.
    std::vector<std::string> variables;

    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string text (*variable);
        const auto name = text.substr (0, text.find ('='));

        if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_CACHE_HOME" && name != "XDG_DATA_HOME")
            variables.push_back (text);
    }

    const auto homePath = home.getFolder().getFullPathName().toStdString();
    variables.push_back ("HOME=" + homePath);
    variables.push_back ("XDG_CONFIG_HOME=" + homePath + "/.config");
    variables.push_back ("XDG_CACHE_HOME=" + homePath + "/.cache");
    variables.push_back ("XDG_DATA_HOME=" + homePath + "/.local/share");

    // No session manager: the window manager ends when it is told to, not with a session.
    std::vector<std::string> arguments { program, "--sm-disable" };
    std::vector<char*> argv, envp;

    // These pointers point into the strings' buffers, so arguments and variables must stay
    // unchanged until posix_spawnp returns.
    for (auto& a : arguments)  argv.push_back (a.data());
    for (auto& v : variables)  envp.push_back (v.data());

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    if (posix_spawnp (&pid, program, nullptr, nullptr, argv.data(), envp.data()) != 0)
    {
        pid = -1;
        failure = juce::String (program) + " cannot be started (scripts/setup.sh installs it)";
        return;
    }

    // It manages the screen once it owns the screen's selection and names itself on the root.
    running = waitUntil ([&]
    {
        int status = 0;

        // An early exit ends the wait at once; pid -1 marks the child as reaped and makes the
        // check after the wait report failure.
        if (::waitpid (pid, &status, WNOHANG) == pid)
        {
            pid = -1;
            return true;
        }

        // Owning the selection is not enough: the EWMH check window on the root is also required.
        return XGetSelectionOwner (display, selection) != None
            && ! getCardinals (display, DefaultRootWindow (display), "_NET_SUPPORTING_WM_CHECK").empty();
    }, 20000) && pid > 0;

    if (! running)
        failure = juce::String (program) + " did not take over the screen";
}

WindowManager::~WindowManager()
{
    // SIGTERM, then a blocking waitpid that reaps the child; this is skipped when it never started
    // or has already exited.
    if (pid > 0)
    {
        ::kill (pid, SIGTERM);
        int status = 0;
        ::waitpid (pid, &status, 0);
    }

    if (display != nullptr)
        XCloseDisplay (display);
}

// Example: a property of {1, 1, 24, 1} gives top 24, left 1, bottom 1, right 1, because BorderSize
// takes top, left, bottom, right.
std::optional<juce::BorderSize<int>> WindowManager::getFrameExtents (unsigned long window) const
{
    const auto extents = getCardinals (display, window, "_NET_FRAME_EXTENTS");

    if (extents.size() != 4)
        return std::nullopt;

    // left, right, top, bottom
    return juce::BorderSize<int> ((int) extents[2], (int) extents[0], (int) extents[3], (int) extents[1]);
}

// The content's origin is translated to the root and grown by the extents: content at (100, 124),
// 400x300, with the extents above gives (99, 100), 402x325.
std::optional<juce::Rectangle<int>> WindowManager::getFrameBounds (unsigned long window) const
{
    const auto extents = getFrameExtents (window);
    XWindowAttributes attributes;

    if (! extents.has_value() || XGetWindowAttributes (display, window, &attributes) == 0)
        return std::nullopt;

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    return extents->addedTo (juce::Rectangle<int> (x, y, attributes.width, attributes.height));
}

void WindowManager::moveAndResize (unsigned long window, juce::Rectangle<int> bounds) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom (display, "_NET_MOVERESIZE_WINDOW", False);
    event.xclient.format = 32;
    // Static gravity (the content's own position), x, y, width and height given, from a pager.
    event.xclient.data.l[0] = StaticGravity | (1 << 8) | (1 << 9) | (1 << 10) | (1 << 11) | (2 << 12);
    event.xclient.data.l[1] = bounds.getX();
    event.xclient.data.l[2] = bounds.getY();
    event.xclient.data.l[3] = bounds.getWidth();
    event.xclient.data.l[4] = bounds.getHeight();
    // Sent to the root with the redirect mask, which only the managing client receives; XSync
    // sends it out but does not wait for the manager to act.
    XSendEvent (display, DefaultRootWindow (display), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync (display, False);
}

// Events are consumed here, so framed accumulates across calls; a window framed twice is listed
// twice.
std::vector<unsigned long> WindowManager::getFramedWindows()
{
    XSync (display, False);

    // The other notices of the screen's windows are of no use here.
    while (XPending (display) > 0)
    {
        XEvent event;
        XNextEvent (display, &event);

        // A reparent back to the root, as when the manager releases a window, is not counted as
        // framing.
        if (event.type == ReparentNotify && event.xreparent.parent != DefaultRootWindow (display))
            framed.push_back (event.xreparent.window);
    }

    return framed;
}

unsigned long WindowManager::getActiveWindow() const
{
    const auto active = getCardinals (display, DefaultRootWindow (display), "_NET_ACTIVE_WINDOW");
    return active.empty() ? 0 : (unsigned long) active.front();
}

unsigned long WindowManager::openOtherWindow (const juce::String& title, juce::Rectangle<int> bounds) const
{
    const auto root = DefaultRootWindow (display);
    const auto window = XCreateSimpleWindow (display, root, bounds.getX(), bounds.getY(),
                                             (unsigned) bounds.getWidth(), (unsigned) bounds.getHeight(), 0,
                                             BlackPixel (display, DefaultScreen (display)),
                                             WhitePixel (display, DefaultScreen (display)));
    XStoreName (display, window, title.toRawUTF8());

    // Where it was asked for, rather than where the window manager would place it.
    XSizeHints hints {};
    // User-specified position and size, which window managers are expected to honour over their
    // own placement.
    hints.flags = USPosition | USSize;
    hints.x = bounds.getX();
    hints.y = bounds.getY();
    hints.width = bounds.getWidth();
    hints.height = bounds.getHeight();
    XSetWMNormalHints (display, window, &hints);

    // XSync makes sure the server has the map request before the caller looks for the frame.
    XMapRaised (display, window);
    XSync (display, False);
    return window;
}

} // namespace zarvo::test
