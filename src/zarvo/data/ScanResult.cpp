/*
 * Finds a file result by a linear search that compares full paths.
 */
#include "zarvo/data/ScanResult.h"

namespace zarvo
{

std::optional<FileScanResult> ScanResult::findFileResult (juce::String path) const
{
    for (const auto& result : fileResults)
        if (result.getFile().getFullPathName() == path)
            return result;

    return std::nullopt;
}

} // namespace zarvo
