#pragma once

#include "ComponentQuery.h"
#include "XSession.h"

namespace zarvo::test
{

/** Drives the test build of the program (PlivennaUnderTest) as a user does, and sees what it
    shows: it asks the program's read-only remote for the tree of its components (see
    remote/TestRemote.h) and acts only through real input of the X server (pointer and keys),
    at the places the tree names.

        PlivennaDriver driver (x, process.getRemoteFolder());
        ASSERT_TRUE (driver.click (ComponentQuery::withText ("Scan Plugins").ofType ("TextButton")));
        ASSERT_TRUE (driver.click (ComponentQuery::menuItem ("Scan for all new or updated plugins and libraries")));
        const auto report = driver.waitFor (ComponentQuery::ofTypeOnly ("ScanReportComponent"));

    Every wait ends at its time-out; a test then fails with `describe`'s text. */
class PlivennaDriver final
{
public:
    PlivennaDriver (const XSession& session, juce::File remoteFolder);

    /** One command to the remote and its answer; a void var when the program did not answer
        within the time-out (its message thread is busy, or it has ended). */
    juce::var send (const juce::String& command, int timeoutMs = answerWaitMs) const;

    /** Every top-level component the program shows now: {"windows": [...]}. */
    juce::var getTree (int timeoutMs = answerWaitMs) const;

    /** The first match in the tree now; void when there is none. */
    juce::var find (const ComponentQuery& query) const;

    /** Waits until a match shows; void after the time-out. */
    juce::var waitFor (const ComponentQuery& query, int timeoutMs = waitMs) const;

    /** Waits until no match shows (the program answering, with nothing of the kind). */
    bool waitUntilGone (const ComponentQuery& query, int timeoutMs = waitMs) const;

    /** Waits until a match shows and is enabled, moves the pointer onto its centre, lets it
        rest there as a user's does (`restMs`), and clicks once. A click that the program
        loses is not repeated: the test then fails on what did not follow. False when no
        such component showed in time. */
    bool click (const ComponentQuery& query, int timeoutMs = waitMs) const;

    /** The same with the right button at a point of the match (its centre by default). */
    bool rightClick (const ComponentQuery& query, std::function<juce::Point<int> (juce::Rectangle<int>)> where = {},
                     int timeoutMs = waitMs) const;

    /** Clicks the text field of this component id once, and types the text once the click has
        given the field the focus (under a window manager the window's focus comes with the
        click too). False, with nothing typed, when the field did not show or took no focus. */
    bool typeInto (const juce::String& fieldId, const juce::String& text, int timeoutMs = waitMs) const;

    /** Clicks `target`, then waits until `expected` shows. */
    juce::var clickAndWaitFor (const ComponentQuery& target, const ComponentQuery& expected,
                               int timeoutMs = waitMs) const;

    /** What the program shows now, all texts of the tree in order. */
    juce::StringArray getTexts() const;

    /** The last tree received, shortened, and the last mouse presses and releases that the
        program received, for a failed test's message. */
    juce::String describe() const;

    const XSession& getSession() const noexcept     { return x; }

    /** How long the pointer rests on a component before it clicks: longer than JUCE's menus
        ignore clicks after they open (250 ms). */
    static constexpr int restMs = 500;

    /** Long enough for a loaded machine; reached only when something is wrong. */
    static constexpr int answerWaitMs = 30000;
    static constexpr int waitMs = 60000;

private:
    juce::var waitForEnabled (const ComponentQuery& query, int timeoutMs) const;

    const XSession& x;
    const juce::File folder;
    mutable int nextCommand = 1;
    mutable juce::var lastTree;

    JUCE_DECLARE_NON_COPYABLE (PlivennaDriver)
};

} // namespace zarvo::test
