#pragma once

#include "zarvo/data/JucePluginDescription.h"

#include <vector>

namespace zarvo
{

/** The outcome of scanning one file. Built only through the static factories. */
class FileScanResult final
{
public:
    /** Kept as an integer in the record: `getStatus` returns it as such. */
    enum class Status : int32_t
    {
        scanned = 0,
        notFound = 1,
        timedOut = 2,
        failed = 3,
        /** A folder of the search that is there but cannot be listed or entered, or an entry
            that cannot be examined: what it holds is unknown. */
        folderUnreadable = 4
    };

    static FileScanResult scanned (juce::File file, juce::Time time, juce::RelativeTime duration,
                                   juce::String message, std::vector<juce::PluginDescription> descriptions);
    static FileScanResult failed (juce::File file, juce::Time time, juce::RelativeTime duration, juce::String message);
    static FileScanResult timedOut (juce::File file, juce::Time time, juce::RelativeTime duration);

    /** A file of the search that is not there, such as a link that leads nowhere; the message
        says why. */
    static FileScanResult notFound (juce::File file, juce::Time time, juce::RelativeTime duration, juce::String message);

    /** The folder and the system's reason, such as "permission denied", which is the message. */
    static FileScanResult unreadableFolder (juce::File folder, juce::Time time, juce::String reason);

    juce::File getFile() const                                     { return file; }
    int32_t getStatus() const                                      { return status; }
    juce::Time getTime() const                                     { return time; }
    juce::RelativeTime getDuration() const                         { return duration; }
    juce::String getMessage() const                                { return message; }
    std::vector<juce::PluginDescription> getDescriptions() const   { return descriptions; }

    /** Read-only view of the descriptions, for callers that only walk them. */
    const std::vector<juce::PluginDescription>& descriptionsRef() const noexcept { return descriptions; }

private:
    FileScanResult (juce::File, Status, juce::Time, juce::RelativeTime, juce::String, std::vector<juce::PluginDescription>);

    juce::File file;
    int32_t status = static_cast<int32_t> (Status::scanned);
    juce::Time time;
    juce::RelativeTime duration;
    juce::String message;
    std::vector<juce::PluginDescription> descriptions;
};

} // namespace zarvo
