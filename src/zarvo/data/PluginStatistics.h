#pragma once

#include "zarvo/data/PluginFormat.h"
#include "zarvo/data/ProductEntry.h"

#include <unordered_map>

namespace zarvo
{

/** Counts of a set of plug-ins; absent keys of the two maps count as 0. */
struct PluginStatistics final
{
    PluginStatistics& operator+= (const PluginStatistics& other);

    int32_t numPlugins = 0;
    int32_t numExcludedFromSync = 0;
    int32_t numHidden = 0;
    std::unordered_map<ProductEntry::Status, int32_t> numByStatus;
    std::unordered_map<PluginFormat::Type, int32_t> numByFormat;
};

} // namespace zarvo
