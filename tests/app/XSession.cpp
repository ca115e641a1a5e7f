/*
 * A second X connection that finds another program's windows by title, reads their geometry, sends
 * the requests a window manager would, injects pointer and key input through XTest and grabs the
 * screen. The search walks two levels below the root, so it reaches both bare top-level windows
 * and clients inside a manager's frame. Painting is judged by grabbing the whole screen and
 * sampling an area for more than one colour. waitForDrawnWindow combines search, bounds and that
 * check in one polling loop. Each call that must take effect before the caller goes on ends with
 * sync.
 */
#include "XSession.h"

#include "support/Waiting.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdlib>
#include <functional>

namespace zarvo::test
{

namespace
{
// Returns the first non-empty title, trying the UTF-8 EWMH name before the older property; a
// window with neither gives an empty string.
juce::String getTitle (Display* display, Window window)
{
    // JUCE names its windows in UTF-8 under WM_NAME; other programs may use either property.
    for (const auto* name : { "_NET_WM_NAME", "WM_NAME" })
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;

        // At most 1024 32-bit units, that is 4096 bytes of title, are read.
        const auto status = XGetWindowProperty (display, window, XInternAtom (display, name, False), 0, 1024, False,
                                                AnyPropertyType, &type, &format, &count, &remaining, &data);
        juce::String title;

        // Only 8-bit data counts as text; any other format counts as no title, and the next
        // property is tried.
        if (status == Success && data != nullptr && format == 8 && count > 0)
            title = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) count);

        if (data != nullptr)
            XFree (data);

        if (title.isNotEmpty())
            return title;
    }

    return {};
}
} // namespace

XSession::XSession()
{
    if (const char* name = std::getenv ("DISPLAY"); name != nullptr && *name != '\0')
        display = XOpenDisplay (name);

    // A window manager creates these atoms; JUCE only looks them up, and without them a
    // window never learns that its close button was clicked. There is no window manager here.
    if (display != nullptr)
    {
        XInternAtom (display, "WM_PROTOCOLS", False);
        XInternAtom (display, "WM_DELETE_WINDOW", False);
        XInternAtom (display, "WM_TAKE_FOCUS", False);
        XInternAtom (display, "_NET_WM_PING", False);
        sync();
    }
}

XSession::~XSession()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

void XSession::sync() const
{
    XSync (display, False);
}

unsigned long XSession::findWindow (const juce::String& titlePrefix) const
{
    // A top-level window, or, under a window manager, the program's window in its frame.
    std::function<Window (Window, int)> search = [&] (Window parentWindow, int depth) -> Window
    {
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, parentWindow, &rootReturn, &parent, &children, &count) == 0)
            return 0;

        Window found = 0;

        // Xlib lists children from the bottom to the top of the stacking order, so when several
        // windows match, the lowest one is returned.
        for (unsigned int i = 0; i < count && found == 0; ++i)
        {
            XWindowAttributes attributes;

            if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;

            if (getTitle (display, children[i]).startsWith (titlePrefix))
                found = children[i];
            else if (depth > 0)
                found = search (children[i], depth - 1);
        }

        if (children != nullptr)
            XFree (children);

        return found;
    };

    return search (DefaultRootWindow (display), 2);
}

unsigned long XSession::waitForDrawnWindow (const juce::String& titlePrefix, int timeoutMs,
                                            const std::function<bool (unsigned long)>& isReady) const
{
    unsigned long window = 0;

    const auto drawn = waitUntil ([&]
    {
        window = findWindow (titlePrefix);
        const auto bounds = window != 0 ? getBounds (window) : std::nullopt;
        // The checks run cheapest first, and painting gets at most one second per attempt; the
        // final search rejects a window that was replaced by another of the same title while it
        // was being drawn.
        return bounds.has_value() && ! bounds->isEmpty() && (! isReady || isReady (window))
            && waitUntilPainted (*bounds, 1000) && findWindow (titlePrefix) == window;
    }, timeoutMs);

    return drawn ? window : 0;
}

juce::StringArray XSession::getWindowTitles() const
{
    juce::StringArray titles;
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    // Only the root's direct children are listed, with untitled ones as empty strings.
    if (XQueryTree (display, DefaultRootWindow (display), &rootReturn, &parent, &children, &count) != 0)
    {
        for (unsigned int i = 0; i < count; ++i)
            titles.add (getTitle (display, children[i]));

        XFree (children);
    }

    return titles;
}

std::optional<juce::Rectangle<int>> XSession::getBounds (unsigned long window) const
{
    XWindowAttributes attributes;

    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return std::nullopt;

    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
    // The size excludes the X border; the position is the window's origin translated to root
    // coordinates.
    return juce::Rectangle<int> (x, y, attributes.width, attributes.height);
}

unsigned long XSession::getInnermostWindowAt (juce::Point<int> position) const
{
    const auto root = DefaultRootWindow (display);
    Window window = root, child = 0;
    int x = 0, y = 0;

    // Each step names the mapped child that holds the point, until there is none.
    while (XTranslateCoordinates (display, root, window, position.x, position.y, &x, &y, &child) && child != 0)
        window = child;

    // A point over no window except the root leaves window unchanged, which gives 0.
    return window == root ? 0 : window;
}

juce::String XSession::describePointer() const
{
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;

    if (! XQueryPointer (display, DefaultRootWindow (display), &rootReturn, &child, &rootX, &rootY, &x, &y, &mask))
        return "the pointer is on another screen";

    juce::String text ("the pointer is at " + juce::String (rootX) + ", " + juce::String (rootY));

    if (mask != 0)
        text << " with buttons or keys down (" << (int) mask << ")";

    // Down to the innermost window: embedded windows of other programs lie inside ours.
    for (auto window = child; window != 0;)
    {
        text << " over window 0x" << juce::String::toHexString ((juce::int64) window) << " " << getTitle (display, window).quoted();

        if (const auto bounds = getBounds (window))
            text << " at " << bounds->toString();

        Window next = 0;

        // Each pass queries relative to the current window, so next is the child under the
        // pointer; the walk ends when there is no child or the query fails.
        if (! XQueryPointer (display, window, &rootReturn, &next, &rootX, &rootY, &x, &y, &mask))
            break;

        window = next;
    }

    return text;
}

void XSession::move (unsigned long window, juce::Point<int> topLeft) const
{
    // The window is moved directly, with no window manager involved.
    XMoveWindow (display, window, topLeft.x, topLeft.y);
    sync();
}

void XSession::requestClose (unsigned long window) const
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    // ICCCM close request: WM_PROTOCOLS with WM_DELETE_WINDOW as the first datum and a time as the
    // second, sent to the window with no event mask so that it goes to the client that created it.
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent (display, window, False, NoEventMask, &event);
    sync();
}

void XSession::clickButton (juce::Point<int> position, unsigned int button) const
{
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;

    // A resting pointer sends nothing before its click: it moves only when it is elsewhere.
    if (! XQueryPointer (display, DefaultRootWindow (display), &rootReturn, &child, &rootX, &rootY, &x, &y, &mask)
        || juce::Point<int> (rootX, rootY) != position)
        XTestFakeMotionEvent (display, -1, position.x, position.y, CurrentTime);

    // Press and release follow each other with no delay, and sync waits until the server has
    // handled both.
    XTestFakeButtonEvent (display, button, True, CurrentTime);
    XTestFakeButtonEvent (display, button, False, CurrentTime);
    sync();
}

void XSession::click (juce::Point<int> position) const
{
    clickButton (position, 1);
}

void XSession::rightClick (juce::Point<int> position) const
{
    clickButton (position, 3);
}

void XSession::moveMouse (juce::Point<int> position) const
{
    // Screen -1 is the current screen; only the pointer moves, and no button changes.
    XTestFakeMotionEvent (display, -1, position.x, position.y, CurrentTime);
    sync();
}

void XSession::key (unsigned long keysym, bool shift) const
{
    // Shift is pressed before and released after the key, so the key is read at its shifted level.
    const auto shiftCode = XKeysymToKeycode (display, XK_Shift_L);
    const auto code = XKeysymToKeycode (display, keysym);

    if (shift)
        XTestFakeKeyEvent (display, shiftCode, True, CurrentTime);

    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, CurrentTime);

    if (shift)
        XTestFakeKeyEvent (display, shiftCode, False, CurrentTime);

    sync();
}

void XSession::type (const juce::String& text) const
{
    for (auto character : text)
    {
        jassert (character >= 32 && character < 127);
        const auto keysym = (unsigned long) character; // Latin-1 keysyms are the characters
        // Example: for 'A' the keycode is that of the A key, whose level-0 keysym is XK_a rather
        // than XK_A, so shift is pressed; for 'a' the two agree, so it is not.
        const auto code = XKeysymToKeycode (display, keysym);

        // A character that only the shifted level of its key gives.
        const bool shift = XkbKeycodeToKeysym (display, code, 0, 0) != keysym;
        key (keysym, shift);
    }
}

void XSession::pressReturn() const
{
    key (XK_Return, false);
}

void XSession::pressEscape() const
{
    key (XK_Escape, false);
}

juce::Image XSession::grab() const
{
    const auto root = DefaultRootWindow (display);
    XWindowAttributes attributes;
    XGetWindowAttributes (display, root, &attributes);

    // The whole root is read as a ZPixmap; a failed read gives an invalid Image.
    auto* ximage = XGetImage (display, root, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);

    if (ximage == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, attributes.width, attributes.height, false);

    {
        // The BitmapData lives only in this block, so it has released the image before the image
        // is returned.
        juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                // Red, green and blue are taken from bits 16 to 23, 8 to 15 and 0 to 7 of each
                // pixel value.
                const auto value = XGetPixel (ximage, x, y);
                pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((value >> 16) & 0xff),
                                                           (juce::uint8) ((value >> 8) & 0xff),
                                                           (juce::uint8) (value & 0xff)));
            }
    }

    XDestroyImage (ximage);
    return image;
}

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    // An invalid image, which grab returns when the read fails, writes nothing and reports
    // failure.
    if (! image.isValid())
        return false;

    file.getParentDirectory().createDirectory();
    // juce::FileOutputStream appends to an existing file, so the old file is deleted first to get
    // a fresh PNG.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

bool XSession::saveScreenshot (const juce::File& file) const
{
    return writePng (grab(), file);
}

namespace
{
bool isPainted (const juce::Image& image, juce::Rectangle<int> area)
{
    // Only the part of the area that lies on the screen counts; an area entirely off screen is
    // never painted.
    const auto clipped = area.getIntersection (image.getBounds());

    if (clipped.isEmpty())
        return false;

    const auto first = image.getPixelAt (clipped.getX(), clipped.getY());

    // Every fourth pixel in each direction is compared with the top-left one: a 10x10 area samples
    // x and y at 0, 4 and 8, so nine pixels, and differences between samples go unseen.
    for (int y = clipped.getY(); y < clipped.getBottom(); y += 4)
        for (int x = clipped.getX(); x < clipped.getRight(); x += 4)
            if (image.getPixelAt (x, y) != first)
                return true;

    return false;
}
} // namespace

bool XSession::waitUntilPainted (juce::Rectangle<int> area, int timeoutMs) const
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // At least one grab is made even with a zero timeout; the deadline is checked after each
    // failed look, with 100 ms between looks.
    while (! isPainted (grab(), area))
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        juce::Thread::sleep (100);
    }

    return true;
}

bool XSession::saveScreenshotOncePainted (const juce::File& file, juce::Rectangle<int> area, int timeoutMs) const
{
    // The wait's result is ignored, so the picture is saved whether or not the area was painted.
    waitUntilPainted (area, timeoutMs);
    return saveScreenshot (file);
}

} // namespace zarvo::test
