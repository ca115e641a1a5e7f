#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** Keeps a window manager's repeated notice of a window's place from closing the program's
    menus.

    JUCE (7.0.5) takes every ConfigureNotify of a window with a native title bar for a drag of
    that title bar and dismisses the open menu (as an input attempt outside it; over the
    button that opened it, a little later). Window managers send such a notice (synthetic, as
    ICCCM asks) after many of their own actions: openbox after the focus change and raise
    with which it answers every click into the window. A menu that a click opened was thus
    closed again within milliseconds, about every other time.

    While an object of this class lives, a synthetic ConfigureNotify that repeats the last
    one of its window (the same place and size) is dropped as Xlib reads it: it tells nothing
    new. Real ones of the server, and every notice of a change, pass. Create one after JUCE's
    GUI has started, on the message thread, one at a time; without an X display it does
    nothing. */
class RepeatedConfigureFilter final
{
public:
    RepeatedConfigureFilter();
    ~RepeatedConfigureFilter();

    bool isActive() const noexcept      { return active; }

private:
    bool active = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RepeatedConfigureFilter)
};

} // namespace zarvo
