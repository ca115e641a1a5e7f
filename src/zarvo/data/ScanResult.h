#pragma once

#include "zarvo/data/FileScanResult.h"
#include "zarvo/data/PluginFormat.h"

#include <optional>
#include <vector>

namespace zarvo
{

/** The outcome of one format scan. A cancelled result carries nothing but its status. */
struct ScanResult
{
    enum class Status : int32_t
    {
        completed = 0,
        cancelled = 1
    };

    /** The first file result whose full path equals the text exactly. */
    std::optional<FileScanResult> findFileResult (juce::String path) const;

    int32_t status = static_cast<int32_t> (Status::completed);
    juce::Time time;
    PluginFormat::Type format {};
    std::vector<FileScanResult> fileResults;
};

} // namespace zarvo
