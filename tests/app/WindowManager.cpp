#include "WindowManager.h"

#include "PlivennaProcess.h"

#include <X11/Xlib.h>

namespace zarvo::test
{

namespace
{
/** A connection of its own to the test's display, closed with the object. */
struct Connection final
{
    Connection() : display (XOpenDisplay (nullptr)) {}
    ~Connection()   { if (display != nullptr) XCloseDisplay (display); }

    Display* display;
};

bool isScreenManaged()
{
    const Connection connection;

    // An ICCCM window manager owns this selection while it manages screen 0.
    return connection.display != nullptr
        && XGetSelectionOwner (connection.display, XInternAtom (connection.display, "WM_S0", False)) != None;
}

} // namespace

WindowManager::WindowManager()
{
    if (isScreenManaged())
    {
        error = "another window manager runs on this display";
        return;
    }

    const auto folder = home.getFolder().getFullPathName();

    if (! process.start (juce::StringArray { "/usr/bin/env", "HOME=" + folder, "XDG_CONFIG_HOME=" + folder + "/config",
                                             "XDG_CACHE_HOME=" + folder + "/cache", "XDG_DATA_HOME=" + folder + "/data",
                                             "openbox", "--sm-disable" }, 0))
    {
        error = "openbox could not be started";
        return;
    }

    running = waitUntil ([&] { return isScreenManaged() || ! process.isRunning(); }, 30000) && process.isRunning();

    if (! running)
        error = "openbox did not take the screen";
}

WindowManager::~WindowManager()
{
    if (process.isRunning())
        process.kill();

    waitUntil ([&] { return ! isScreenManaged(); }, 10000);
}

} // namespace zarvo::test
