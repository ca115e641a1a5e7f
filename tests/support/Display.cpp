#include "support/Display.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace zarvo::test
{

namespace
{
/** The connection that prepareXlib() opens and keeps until the program ends. */
::Display* heldDisplay = nullptr;

int ignoreXErrors (::Display*, XErrorEvent*)   { return 0; }
int ignoreXIOErrors (::Display*)               { return 0; }
} // namespace

bool isDisplayReachable()
{
    return heldDisplay != nullptr;
}

void prepareXlib()
{
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    XSetIOErrorHandler (ignoreXIOErrors);

    // An X server whose last client leaves resets, and refuses the connections that come
    // meanwhile, such as the next test's or the next benchmark case's.
    if (const char* name = std::getenv ("DISPLAY"); heldDisplay == nullptr && name != nullptr && *name != '\0')
        heldDisplay = XOpenDisplay (name);
}

} // namespace zarvo::test
