#pragma once

#include "zarvo/data/FileScanResult.h"

namespace zarvo
{
/** Writes a file's scan log to the log file and shows it in a viewer dialog of its own,
    titled "Scan Log: " and the file's path. */
void showScanLog (const FileScanResult& result);

/** The same for a log that is kept as text beside the path of its file. */
void showScanLog (const juce::String& path, const juce::String& log);
} // namespace zarvo
