#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <X11/Xlib.h>

#include <clocale>

namespace
{
// Xvfb tears windows down while JUCE may still talk to them; an error there
// must fail a test through its assertions, not abort the whole program.
int ignoreXErrors (Display*, XErrorEvent*) { return 0; }
int ignoreXIOErrors (Display*) { return 0; }
}

int main (int argc, char** argv)
{
    XInitThreads();
    XSetErrorHandler (ignoreXErrors);
    XSetIOErrorHandler (ignoreXIOErrors);
    std::setlocale (LC_ALL, "C");

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
