#pragma once

#include <juce_core/juce_core.h>

/** Holds the one lock of a settings folder for the life of the program: two programs on the
    same folder would each write their own copy of the plug-in list over the other's.

    The lock is the operating system's lock on an open file, so it is given up by itself when
    the program ends in any way; it is not handed on to the programs that this one starts.
*/
class InstanceLock final
{
public:
    /** Tries once; `isHeld` tells whether it worked. The folder is created when missing. */
    explicit InstanceLock (const juce::File& folder);
    ~InstanceLock();

    bool isHeld() const noexcept                  { return descriptor >= 0; }

    /** Another program holds the lock (as opposed to a folder or file that cannot be used). */
    bool isHeldByAnother() const noexcept         { return heldByAnother; }

    /** Why the lock is not held, for the user: another program has it, or what failed. */
    const juce::String& getFailure() const noexcept { return failure; }
    const juce::File& getLockFile() const noexcept { return lockFile; }

    static constexpr const char* fileName = "Plivenna.lock";

private:
    juce::File lockFile;
    int descriptor = -1;
    bool heldByAnother = false;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstanceLock)
};
