#pragma once

#include "support/TemporaryFolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo::test
{

/** A real window manager (openbox, with its default configuration) on the test's display
    while the object lives: it frames, focuses and raises windows as on a user's desktop, so
    that input goes the way it goes there. Its files go to a home of its own. */
class WindowManager final
{
public:
    WindowManager();

    /** Ends the window manager (the process this object started). */
    ~WindowManager();

    /** Whether openbox runs and manages the screen; `getError` says why not. */
    bool isRunning() const noexcept             { return running; }
    const juce::String& getError() const noexcept { return error; }

private:
    TemporaryFolder home;
    juce::ChildProcess process;
    bool running = false;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (WindowManager)
};

} // namespace zarvo::test
