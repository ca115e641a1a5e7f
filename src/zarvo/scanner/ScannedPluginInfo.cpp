/*
 * Turns one scanned plug-in into a JUCE description. The format name is always VST3 here, and
 * judgeRun overwrites it with the format it asked about.
 */
#include "zarvo/scanner/ScannedPluginInfo.h"

#include "zarvo/data/PluginFormat.h"

namespace zarvo
{

juce::PluginDescription ScannedPluginInfo::toPluginDescription() const
{
    juce::PluginDescription description;
    description.fileOrIdentifier = file;
    description.name = name;
    // this-> is needed because the local named description hides the member of the same name.
    description.descriptiveName = this->description;
    description.pluginFormatName = PluginFormat::toString (PluginFormat::Type::VST3);
    description.uniqueId = uniqueId;
    description.isInstrument = isInstrument;
    description.version = version;
    description.manufacturerName = manufacturer;
    description.category = category;
    return description;
}

} // namespace zarvo
