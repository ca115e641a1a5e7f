/*
 * Each static factory fixes one status and passes its fields to the private constructor, which
 * stores the status as its integer value. Only scanned results carry descriptions.
 */
#include "zarvo/data/FileScanResult.h"

namespace zarvo
{

FileScanResult::FileScanResult (juce::File f, Status s, juce::Time t, juce::RelativeTime d,
                                juce::String m, std::vector<juce::PluginDescription> descs)
    : file (std::move (f)), status (static_cast<int32_t> (s)), time (t), duration (d), message (std::move (m)), descriptions (std::move (descs))
{
}

FileScanResult FileScanResult::scanned (juce::File file, juce::Time time, juce::RelativeTime duration,
                                        juce::String message, std::vector<juce::PluginDescription> descriptions)
{
    // The braced return can reach the private constructor because these factories are members.
    return { std::move (file), Status::scanned, time, duration, std::move (message), std::move (descriptions) };
}

FileScanResult FileScanResult::failed (juce::File file, juce::Time time, juce::RelativeTime duration, juce::String message)
{
    return { std::move (file), Status::failed, time, duration, std::move (message), {} };
}

FileScanResult FileScanResult::timedOut (juce::File file, juce::Time time, juce::RelativeTime duration)
{
    // The message is fixed, so callers give no reason for a time-out.
    return { std::move (file), Status::timedOut, time, duration, "Scan timed out", {} };
}

FileScanResult FileScanResult::notFound (juce::File file, juce::Time time, juce::RelativeTime duration, juce::String message)
{
    return { std::move (file), Status::notFound, time, duration, std::move (message), {} };
}

FileScanResult FileScanResult::unreadableFolder (juce::File folder, juce::Time time, juce::String reason)
{
    // A folder has no scan duration, so it gets the zero default RelativeTime.
    return { std::move (folder), Status::folderUnreadable, time, juce::RelativeTime(), std::move (reason), {} };
}

} // namespace zarvo
