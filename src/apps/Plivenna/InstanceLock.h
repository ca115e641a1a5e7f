#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>

/** Holds the one lock of a settings folder for the life of the program: two programs on the
    same folder would each write their own copy of the plug-in list over the other's.

    The lock is the operating system's lock on an open file, so it is given up by itself when
    the program ends in any way; it is not handed on to the programs that this one starts.
    Removing the folder (or the lock file) while the program runs takes the lock file away
    from under it: a second start would lock a new file. `keep` finds that out and locks the
    new file before anything of the program's is written there again.
*/
class InstanceLock final
{
public:
    /** Tries once; `isHeld` tells whether it worked. The folder is created when missing.
        `isHeldByAnother` and `getFailure` tell about this try (`keep` tells of its own). */
    explicit InstanceLock (const juce::File& folder);
    ~InstanceLock();

    bool isHeld() const noexcept                  { return descriptor >= 0; }

    /** Another program holds the lock (as opposed to a folder or file that cannot be used). */
    bool isHeldByAnother() const noexcept         { return heldByAnother; }

    /** Why the lock is not held, for the user: another program has it, or what failed. */
    const juce::String& getFailure() const noexcept { return failure; }
    const juce::File& getLockFile() const noexcept { return lockFile; }

    /** Whether the lock is still this program's, and whether it was taken again. */
    struct Kept
    {
        juce::Result result;
        bool takenAgain = false;
    };

    /** Makes sure that the folder's lock file is still the one this program holds. Where the
        folder or the file was removed, the folder and the file are made again and locked
        (`takenAgain`); where another program holds the file's lock now, or it cannot be
        made, the result says so in a sentence for the user. Any thread. */
    Kept keep();

    static constexpr const char* fileName = "Plivenna.lock";

private:
    /** Makes the folder and the lock file and locks it: the descriptor, or -1 with `failure`
        and `heldByAnother` set. */
    int take();

    const juce::File folder, lockFile;
    std::atomic<int> descriptor { -1 };
    bool heldByAnother = false;
    juce::String failure;

    /** `keep` may run on any thread while the program runs. */
    std::mutex keeping;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceLock)
};
