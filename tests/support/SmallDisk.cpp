/*
 * Gives a test a tmpfs of a chosen size, which can only be mounted inside a private mount
 * namespace. runThisTestInside reruns the current test alone under unshare, and that rerun, seeing
 * the marker variable, builds the SmallDisk. Its folder is a fresh temporary directory with the
 * disk mounted over it, and the destructor detaches the mount and removes the folder. getFreeBytes
 * and fillUpTo then let a test shrink the room left to about what it wants to run out of.
 */
#include "support/SmallDisk.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/mount.h>
#include <sys/statvfs.h>

namespace zarvo::test
{

namespace
{
constexpr const char* insideVariable = "ZARVO_TEST_SMALL_DISK_INSIDE";
}

bool SmallDisk::isInside()
{
    return std::getenv (insideVariable) != nullptr;
}

::testing::AssertionResult SmallDisk::runThisTestInside()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto name = juce::String (test->test_suite_name()) + "." + test->name();
    // The rerun uses this same executable, resolved through /proc.
    const auto self = juce::File ("/proc/self/exe").getLinkedTarget();

    // The child's own environment: this variable says that it is the one inside.
    ::setenv (insideVariable, "1", 1);

    juce::ChildProcess child;
    const auto started = child.start (juce::StringArray { "unshare", "--mount", "--propagation", "private",
                                                          self.getFullPathName(), "--gtest_filter=" + name });
    ::unsetenv (insideVariable);

    if (! started)
        return ::testing::AssertionFailure() << "cannot start unshare";

    // Its output ends before the child is reaped, and JUCE gives 0 for a child not yet reaped.
    const auto output = child.readAllProcessOutput();

    if (! child.waitForProcessToFinish (60000))
        return ::testing::AssertionFailure() << "the test inside its own mount namespace did not end after its output:\n" << output;

    const auto exitCode = child.getExitCode();

    if (exitCode != 0)
        return ::testing::AssertionFailure() << "the test inside its own mount namespace ended with " << exitCode << ":\n" << output;

    // Requiring one passed test catches a filter that matched nothing or a test that skipped, both
    // of which also exit with 0.
    if (! output.contains ("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << "the test did not run inside its own mount namespace:\n" << output;

    return ::testing::AssertionSuccess();
}

SmallDisk::SmallDisk (size_t bytes)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("zarvo-disk-XXXXXX").getFullPathName().toStdString();

    // Outside the namespace no directory is made at all, so folder stays empty and the destructor
    // does nothing.
    if (! isInside() || ::mkdtemp (pattern.data()) == nullptr)
    {
        ADD_FAILURE() << "a small disk is made only inside a test's own mount namespace";
        return;
    }

    folder = juce::File (juce::String (pattern));
    const auto options = "size=" + std::to_string (bytes) + ",mode=0700";

    // The tmpfs is limited to the requested bytes, with mode 0700 and no set-id or device files. A
    // failed mount leaves the directory in place, which the destructor still deletes.
    if (::mount ("zarvo-test-disk", pattern.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
    {
        ADD_FAILURE() << "cannot mount a disk of " << bytes << " bytes: " << std::strerror (errno);
        return;
    }

    mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (mounted)
        ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);

    if (folder != juce::File())
        folder.deleteRecursively (false);
}

size_t SmallDisk::getFreeBytes() const
{
    struct statvfs info {};

    if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return 0;

    // Counts the blocks an unprivileged writer may use, times the fragment size; a folder that
    // cannot be queried counts as 0 free.
    return (size_t) info.f_bavail * (size_t) info.f_frsize;
}

void SmallDisk::fillUpTo (size_t bytesLeft) const
{
    const auto free = getFreeBytes();

    if (free <= bytesLeft)
        return;

    juce::FileOutputStream filler (folder.getChildFile ("filler"));
    // One file of the difference is written: with 1,048,576 bytes free and bytesLeft at 4096 it
    // holds 1,044,480 bytes. When no more than bytesLeft is free, nothing is written.
    const std::string block (free - bytesLeft, 'f');
    ASSERT_TRUE (filler.openedOk());
    ASSERT_TRUE (filler.write (block.data(), block.size()));
    // The flush comes before the status check so that a write the disk refuses shows up in it.
    filler.flush();
    ASSERT_TRUE (filler.getStatus().wasOk()) << filler.getStatus().getErrorMessage();
}

} // namespace zarvo::test
