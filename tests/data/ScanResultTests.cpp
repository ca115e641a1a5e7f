/*
 * Checks that the FileScanResult factories store the file, time, duration, status and message, and
 * that ScanResult::findFileResult matches a full path case-sensitively.
 */
#include "zarvo/data/ScanResult.h"

#include <gtest/gtest.h>

using namespace zarvo;

TEST (FileScanResult, FactoriesSetStatusAndMessage)
{
    const juce::File file ("/tmp/a.vst3");
    const auto now = juce::Time::getCurrentTime();
    const auto duration = juce::RelativeTime::milliseconds (1234);

    const auto timedOut = FileScanResult::timedOut (file, now, duration);
    EXPECT_EQ (timedOut.getStatus(), (int) FileScanResult::Status::timedOut);
    // A timed-out result carries a fixed message and never any descriptions.
    EXPECT_EQ (timedOut.getMessage(), "Scan timed out");
    EXPECT_TRUE (timedOut.getDescriptions().empty());
    EXPECT_EQ (timedOut.getDuration(), duration);

    const auto empty = FileScanResult::scanned (file, now, duration, "<?xml?>", {});
    // A scanned result has status 0, even when it found no descriptions.
    EXPECT_EQ (empty.getStatus(), 0);
    EXPECT_TRUE (empty.getDescriptions().empty());

    const auto failed = FileScanResult::failed (file, now, duration, "boom");
    EXPECT_EQ (failed.getStatus(), (int) FileScanResult::Status::failed);
    EXPECT_EQ (failed.getMessage(), "boom");
    EXPECT_EQ (failed.getFile(), file);
    EXPECT_EQ (failed.getTime(), now);
}

TEST (ScanResult, FindFileResultMatchesFullPathExactly)
{
    ScanResult result;
    result.fileResults.push_back (FileScanResult::failed (juce::File ("/tmp/A.vst3"), juce::Time(), juce::RelativeTime(), "first"));
    result.fileResults.push_back (FileScanResult::failed (juce::File ("/tmp/A.vst3"), juce::Time(), juce::RelativeTime(), "second"));

    ASSERT_TRUE (result.findFileResult ("/tmp/A.vst3").has_value());
    // With two results for the same path, the first one pushed is returned.
    EXPECT_EQ (result.findFileResult ("/tmp/A.vst3")->getMessage(), "first");
    EXPECT_FALSE (result.findFileResult ("/tmp/a.vst3").has_value());
}
