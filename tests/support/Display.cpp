#include "support/Display.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace zarvo::test
{

bool isDisplayReachable()
{
    // Asked once per program: the answer cannot change while the tests run.
    static const bool reachable = []
    {
        const char* name = std::getenv ("DISPLAY");

        if (name == nullptr || *name == '\0')
            return false;

        if (auto* display = XOpenDisplay (name))
        {
            XCloseDisplay (display);
            return true;
        }

        return false;
    }();

    return reachable;
}

} // namespace zarvo::test
