#pragma once

#include "zarvo/ui/browser/WebViewMessage.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>

namespace zarvo
{

/** The web view helper program, run as a child process, and the two channels to it.

    The child is started with an argument vector (no shell). It reads commands on
    descriptor 3 (a socket, so that writing to a helper that has gone cannot raise
    SIGPIPE here) and writes events on descriptor 4 (a pipe); its standard input and output are
    /dev/null and its standard error is ours. Nothing else of this process reaches it.
    It runs in a session (and process group) of its own and is killed, with that group,
    when the thread that started it ends, so it never outlives this program; it also ends
    by itself when its command pipe closes. Without a session bus it gets none to start
    and no accessibility bridge, so that no bus daemon is started for it (they would
    outlive this program).

    The pipes are served by the message loop: every received line is decoded and handed
    to `onMessage` on the message thread, and a line that is not well-formed ends the
    helper, since nothing it says after it can be trusted.
*/
class WebViewProcess final
{
public:
    WebViewProcess();

    /** Ends the helper: see `stop`. */
    ~WebViewProcess();

    /** Starts the program; the result says why it could not be started. Called once.
        environmentOverrides replaces or adds variables of its environment. */
    juce::Result start (const juce::File& program, const juce::StringArray& arguments,
                        const juce::StringPairArray& environmentOverrides = {});

    /** Queues one line for the helper; false when it cannot be encoded or the helper
        has ended. Never blocks: what the pipe does not take now is written when it can. */
    bool send (const WebViewMessage& message);

    bool isRunning() const noexcept     { return childPid > 0 && ! ended; }
    pid_t getProcessId() const noexcept { return childPid; }

    /** Asks the helper to quit, closes its command pipe, gives it up to the grace time to
        end (it may still be writing its cookies), then kills its process group. */
    void stop (int graceMilliseconds = 2000);

    /** Called on the message thread for each line; may destroy this object, after which
        no more lines are handed on. */
    std::function<void (const WebViewMessage&)> onMessage;

    /** Called once on the message thread when the helper ends or breaks the protocol
        while running; may destroy this object. */
    std::function<void (const juce::String& reason)> onEnded;

private:
    void readEvents();
    void flushCommands();
    void watchCommandPipe (bool shouldWatch);
    void endWith (const juce::String& reason);
    void closePipes();
    bool waitForExit (int milliseconds);

    pid_t childPid = -1;
    int commandFd = -1;
    int eventFd = -1;
    bool ended = false;
    bool watchingEvents = false;
    bool watchingCommands = false;
    std::string pendingCommands;
    WebViewLineReader reader;

    // Callbacks of the message loop hold a weak reference, since the loop may still run
    // one that it collected before this object went; the destructor clears what it points
    // to, so that a callback that holds it while this object is destroyed sees it too.
    std::shared_ptr<WebViewProcess*> self;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebViewProcess)
};

} // namespace zarvo
