/*
 * Adds another set's counts into this one, so that statistics of several sets can be summed.
 */
#include "zarvo/data/PluginStatistics.h"

namespace zarvo
{

PluginStatistics& PluginStatistics::operator+= (const PluginStatistics& other)
{
    numPlugins += other.numPlugins;
    numExcludedFromSync += other.numExcludedFromSync;
    numHidden += other.numHidden;

    // A status or format missing here starts at 0 through operator[], so keys only the other set
    // has are added too.
    for (const auto& [status, count] : other.numByStatus)
        numByStatus[status] += count;

    for (const auto& [format, count] : other.numByFormat)
        numByFormat[format] += count;

    return *this;
}

} // namespace zarvo
