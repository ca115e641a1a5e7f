#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace zarvo::test
{

/** A disk of a chosen size for one test, where a full disk is a real one (ENOSPC): a tmpfs
    mounted in a mount namespace of the test's own, so that nothing of this machine sees it
    and it goes with the test. The test runs again in a child of the test program under
    `unshare --mount`; only there can the disk be made:

        TEST (Suite, Name)
        {
            if (! SmallDisk::isInside())
            {
                EXPECT_TRUE (SmallDisk::runThisTestInside());
                return;
            }

            SmallDisk disk (128 * 1024);
            ...
        }
*/
class SmallDisk final
{
public:
    /** Mounts the disk on a new temporary folder; a failed mount fails the test. */
    explicit SmallDisk (size_t bytes);

    /** Unmounts it and removes the folder. */
    ~SmallDisk();

    const juce::File& getFolder() const noexcept                     { return folder; }
    juce::File operator/ (const juce::String& relativePath) const    { return folder.getChildFile (relativePath); }

    /** Fills the disk with a file of its own ("filler") until `bytesLeft` (rounded down to
        whole blocks) are free. */
    void fillUpTo (size_t bytesLeft) const;

    /** The bytes free on the disk now. */
    size_t getFreeBytes() const;

    /** True in the child that the test runs in again. */
    static bool isInside();

    /** Runs the current test in a child of this test program with a mount namespace of its
        own; a failure carries the child's output. */
    static ::testing::AssertionResult runThisTestInside();

private:
    juce::File folder;
    bool mounted = false;

    JUCE_DECLARE_NON_COPYABLE (SmallDisk)
};

} // namespace zarvo::test
