#include "support/Display.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace zarvo::test
{

bool isDisplayReachable()
{
    // Asked once per program: the answer cannot change while the tests run. The connection
    // stays open until the program ends: an X server whose last client leaves resets, and
    // refuses the connections that come meanwhile, such as the test's next one.
    static ::Display* const display = []() -> ::Display*
    {
        const char* name = std::getenv ("DISPLAY");
        return name != nullptr && *name != '\0' ? XOpenDisplay (name) : nullptr;
    }();

    return display != nullptr;
}

namespace
{
int ignoreXErrors (::Display*, XErrorEvent*)   { return 0; }
int ignoreXIOErrors (::Display*)               { return 0; }
} // namespace

void prepareXlib()
{
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    XSetIOErrorHandler (ignoreXIOErrors);
}

} // namespace zarvo::test
