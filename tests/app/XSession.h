#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <optional>

struct _XDisplay;

namespace zarvo::test
{

/** A second client of the test's X display that finds another program's windows and drives
    them as a user and a window manager would: real pointer and key events (XTest), moves,
    the close request, and pictures of the screen. */
class XSession final
{
public:
    /** Open before the program under test starts: it creates the window manager's atoms. */
    XSession();
    ~XSession();

    bool isOpen() const noexcept            { return display != nullptr; }

    /** A mapped top-level window whose title starts with the text; 0 when there is none. */
    unsigned long findWindow (const juce::String& titlePrefix) const;

    /** The window of `findWindow` once `isReady` holds for it (when given: such as a window
        manager's frame), something has been drawn in it (see `waitUntilPainted`) and it is
        still the one with that title; 0 when there was none within `timeoutMs`. A window that
        goes again meanwhile is not taken. */
    unsigned long waitForDrawnWindow (const juce::String& titlePrefix, int timeoutMs,
                                      const std::function<bool (unsigned long)>& isReady = {}) const;

    /** The titles of the top-level windows, for messages. */
    juce::StringArray getWindowTitles() const;

    /** Where the window lies on the screen; empty when it is gone. */
    std::optional<juce::Rectangle<int>> getBounds (unsigned long window) const;

    /** The innermost mapped window at the screen position: a top-level window, or a window
        inside it, such as one that another program embeds there. 0 over the bare screen. */
    unsigned long getInnermostWindowAt (juce::Point<int> screenPosition) const;

    /** The title (or, without one, the id) of the top-level window under the pointer and the
        pointer's position, for messages. */
    juce::String describePointer() const;

    /** What a window manager does when the user drags the window. */
    void move (unsigned long window, juce::Point<int> topLeft) const;

    /** What a window manager sends when the user clicks the close button. */
    void requestClose (unsigned long window) const;

    /** One press and release of the left button at the position, as a user's click: the
        pointer moves there first only when it is elsewhere, and nothing follows the release
        (the program must take the click as it is). */
    void click (juce::Point<int> screenPosition) const;

    /** The same with the right button, which opens context menus. */
    void rightClick (juce::Point<int> screenPosition) const;

    /** Moves the pointer only, as a user does before clicking. */
    void moveMouse (juce::Point<int> screenPosition) const;

    /** Types printable ASCII text, key by key (with shift where the character needs it). */
    void type (const juce::String& text) const;
    void pressReturn() const;
    void pressEscape() const;

    /** Writes a PNG picture of the whole screen. */
    bool saveScreenshot (const juce::File& file) const;

    /** Waits until something has been drawn in `area` (it is no longer one colour): the
        program is past its start and handles input. */
    bool waitUntilPainted (juce::Rectangle<int> area, int timeoutMs = 30000) const;

    /** The same, once something has been drawn in `area` (it is no longer one colour),
        or after `timeoutMs` in any case. For pictures a person looks at. */
    bool saveScreenshotOncePainted (const juce::File& file, juce::Rectangle<int> area, int timeoutMs = 10000) const;

    /** Waits until the server has handled every request sent so far. */
    void sync() const;

private:
    juce::Image grab() const;
    void clickButton (juce::Point<int> screenPosition, unsigned int button) const;
    void key (unsigned long keysym, bool shift) const;

    ::_XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE (XSession)
};

} // namespace zarvo::test
