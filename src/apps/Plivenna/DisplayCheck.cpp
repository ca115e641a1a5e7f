#include "DisplayCheck.h"

#include "zarvo/data/OutsideText.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace
{
/** The opening on its own thread: shared with it, as the thread may outlive the wait. */
struct Attempt
{
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool opened = false;
};

using InitThreads = int (*)();
using OpenDisplay = void* (*) (const char*);
using CloseDisplay = int (*) (void*);
} // namespace

juce::Result DisplayCheck::check (int timeoutMs)
{
    const auto* variable = std::getenv ("DISPLAY");
    const std::string name = variable != nullptr ? variable : "";

    if (name.empty())
        return juce::Result::fail ("Plivenna cannot open a display: DISPLAY is not set. Start it from a desktop session.");

    // The variable is the user's text: bytes that are not UTF-8 are shown as U+FFFD.
    const auto cannotOpen = "Plivenna cannot open the display \"" + zarvo::OutsideText::fromUtf8Replacing (name.data(), name.size()) + "\"";

    // Xlib as JUCE loads it: at run time; it stays loaded for JUCE.
    auto* library = ::dlopen ("libX11.so.6", RTLD_LAZY);

    if (library == nullptr)
    {
        const auto* error = ::dlerror();
        return juce::Result::fail (cannotOpen + ": " + juce::String (error != nullptr ? error : "the X library cannot be loaded") + ".");
    }

    const auto initThreads = reinterpret_cast<InitThreads> (::dlsym (library, "XInitThreads"));
    const auto openDisplay = reinterpret_cast<OpenDisplay> (::dlsym (library, "XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (::dlsym (library, "XCloseDisplay"));

    if (initThreads == nullptr || openDisplay == nullptr || closeDisplay == nullptr)
        return juce::Result::fail (cannotOpen + ": the X library lacks its functions.");

    // The first call into Xlib, as JUCE makes it: the program uses it from several threads.
    initThreads();

    auto attempt = std::make_shared<Attempt>();

    // Xlib has no time-out of its own: a display that never answers keeps this thread for
    // good, and the program ends without it.
    std::thread ([attempt, name, openDisplay, closeDisplay]
    {
        // Twice, as JUCE does: Xlib fails now and then at a first try.
        void* display = nullptr;

        for (int tries = 2; display == nullptr && --tries >= 0;)
            display = openDisplay (name.c_str());

        if (display != nullptr)
            closeDisplay (display);

        {
            const std::lock_guard<std::mutex> lock (attempt->mutex);
            attempt->done = true;
            attempt->opened = display != nullptr;
        }

        attempt->finished.notify_all();
    }).detach();

    std::unique_lock<std::mutex> lock (attempt->mutex);

    if (! attempt->finished.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return attempt->done; }))
        return juce::Result::fail (cannotOpen + ": it gave no answer within " + juce::String (timeoutMs / 1000) + " seconds.");

    if (! attempt->opened)
        return juce::Result::fail (cannotOpen + ": no X server answers there, or it refused the connection.");

    // JUCE's own connection, which the window uses: it gave no screen where it failed.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return juce::Result::fail (cannotOpen + ": it shows no screen.");

    return juce::Result::ok();
}
