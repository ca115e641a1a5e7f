#pragma once

#include "XButtonLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo::test
{

/** The read-only remote of the program's test build. A timer on the message thread looks
    into a folder for command files and answers each in a file beside it:

        <name>.command   {"command": "tree"}  or  {"command": "ping"}
        <name>.answer    {"ok": true, "windows": [...]}   (the tree: see ComponentTree)
                         {"ok": true}                      (ping)
                         {"ok": true, "mouseEvents": [...], (mouse: the last presses, releases,
                          "xButtons": [...], "xQueue": "..."} enters and exits the program
                                                            with their times; the same as
                                                            Xlib read them; Xlib's queue now)
                         {"ok": false, "error": "..."}     (anything else)

    The command file is removed once it has been read; the answer appears whole (it is
    written beside and renamed). The remote never changes the program: every action of a
    test is real input through the X server. */
class TestRemote final : private juce::Timer,
                         private juce::MouseListener
{
public:
    /** The environment variable that names the folder; without it there is no remote. */
    static constexpr const char* folderVariable = "PLIVENNA_TEST_REMOTE";

    explicit TestRemote (juce::File folder);
    ~TestRemote() override;

    /** The remote of the folder in the environment, or none. */
    static std::unique_ptr<TestRemote> createFromEnvironment();

    /** The answer to one command. */
    static juce::var answer (const juce::var& command);

    static constexpr int pollIntervalMs = 20;

private:
    void timerCallback() override;
    void handle (const juce::File& commandFile);
    juce::var answerCommand (const juce::var& command) const;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void record (const juce::String& what, const juce::MouseEvent& event);

    const juce::File folder;
    juce::StringArray mouseEvents;
    XButtonLog xButtons;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TestRemote)
};

} // namespace zarvo::test
