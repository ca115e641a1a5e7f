#pragma once

#include "support/TemporaryFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>
#include <sys/types.h>

struct _XDisplay;

namespace zarvo::test
{

/** A real window manager (openbox) on the test's display while the object lives: windows get
    a frame with a native title bar, and moves, resizes and raises go through it, as on a
    user's desktop. Its configuration and cache folders are a temporary home of its own.

    Start it before the program under test, and let it go after the program's end: when it
    ends, the windows it framed are handed back to the bare screen. */
class WindowManager final
{
public:
    WindowManager();
    ~WindowManager();

    /** Running and managing the screen. */
    bool isRunning() const noexcept                 { return running; }

    /** Why it is not running, for the test's message. */
    const juce::String& getFailure() const noexcept { return failure; }

    /** The frame that the window manager drew around a window (title bar and borders), as it
        announces it; none before it has framed the window. */
    std::optional<juce::BorderSize<int>> getFrameExtents (unsigned long window) const;

    /** The window with its frame, on the screen. */
    std::optional<juce::Rectangle<int>> getFrameBounds (unsigned long window) const;

    /** Asks the window manager to give the window's content this position and size, as a
        pager or a user's drag of the frame does (EWMH _NET_MOVERESIZE_WINDOW). The window
        manager applies the window's own limits. */
    void moveAndResize (unsigned long window, juce::Rectangle<int> contentBounds) const;

    /** The windows that the window manager has framed since it started, in that order: each
        window that a program mapped (showed) on the screen and that the manager got to. */
    std::vector<unsigned long> getFramedWindows();

    /** The window that the window manager shows as active (it has the focus and is raised). */
    unsigned long getActiveWindow() const;

    /** Opens a plain window of another program at that place, as the user's next window
        (the window manager raises and activates it); it goes with this object. */
    unsigned long openOtherWindow (const juce::String& title, juce::Rectangle<int> bounds) const;

    /** The program that it runs. */
    static constexpr const char* program = "openbox";

private:
    TemporaryFolder home;
    ::_XDisplay* display = nullptr;
    pid_t pid = -1;
    bool running = false;
    juce::String failure;
    std::vector<unsigned long> framed;

    JUCE_DECLARE_NON_COPYABLE (WindowManager)
};

} // namespace zarvo::test
