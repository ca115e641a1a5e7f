/*
 * Builders for report tests: a completed scan result for one format, a named plug-in description,
 * and a ScanReport made by comparing a scan batch against a plug-in list filled from given
 * descriptions.
 */
#pragma once

#include "support/LaunchRecorder.h"

#include "data/DataTestHelpers.h"

#include "zarvo/data/PluginList.h"
#include "zarvo/data/ScanReport.h"
#include "zarvo/ui/dialogs/Launcher.h"

#include <vector>

namespace zarvo::test
{

inline ScanResult formatResult (PluginFormat::Type format, std::vector<FileScanResult> files)
{
    return { static_cast<int32_t> (ScanResult::Status::completed), juce::Time::getCurrentTime(), format, std::move (files) };
}

inline juce::PluginDescription named (int uid, const juce::String& format, const juce::String& version,
                                      const juce::String& name, const juce::String& file = {})
{
    // Passes the file before the name, the order makeDescription takes them in.
    return makeDescription (uid, format, version, file, name);
}

/** A report that a scan of `scanned` (per format) makes against a list holding `listed`. */
inline ScanReport makeReport (const std::vector<juce::PluginDescription>& listed, const std::vector<ScanResult>& batch)
{
    PluginList list;

    addScanned (list, listed);

    return ScanReport (list, batch);
}
} // namespace zarvo::test
