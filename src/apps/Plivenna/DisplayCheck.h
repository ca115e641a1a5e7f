#pragma once

#include <juce_core/juce_core.h>

/** Whether the X display that the window is to be shown on can be used: named by DISPLAY, it
    takes the connection and answers it within a bound.

    Without one, JUCE (7.0.5) carries on without a screen and the program crashes where it
    first places its window; on a display that takes the connection but never answers, Xlib
    waits for good. The program asks this before anything else, so that it can say why it
    does not start and end. */
class DisplayCheck final
{
public:
    /** Opens the display and closes it again, waiting at most `timeoutMs` for its answer, then
        sees that JUCE's own connection to it shows a screen. The failure's message names the
        display and says what went wrong, for the user. */
    static juce::Result check (int timeoutMs = answerWaitMs);

    /** Far beyond what a display takes to answer, even a remote one over a slow link. */
    static constexpr int answerWaitMs = 10000;

    DisplayCheck() = delete;
};
