#pragma once

#include <juce_core/juce_core.h>

namespace zarvo::test
{

/** The X side of the remote's mouse record: each button press and release, pointer crossing
    and focus change as Xlib reads it
    off the connection to the server (whether in JUCE's handler of the connection or while
    Xlib waits for the answer to some request), with the time, and on request how many
    events Xlib holds in its queue and whether the connection has anything to read. Set on
    top of Xlib's (and the program's) event converters; only records. Message thread. */
class XButtonLog final
{
public:
    XButtonLog();
    ~XButtonLog();

    /** "press 1 at 1234.5 ms", ... (times of juce::Time::getMillisecondCounterHiRes), the
        last 40. */
    juce::StringArray getEvents() const;

    /** "Xlib holds 2 events; the connection has nothing to read" */
    juce::String describeQueue() const;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (XButtonLog)
};

} // namespace zarvo::test
