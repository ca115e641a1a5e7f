#pragma once

#include "zarvo/scanner/ProbeResult.h"
#include "zarvo/scanner/ScannedPluginInfo.h"
#include "zarvo/scanner/VST3ModuleInfo.h"

#include <vector>

namespace Steinberg
{
class IPluginFactory;
struct PClassInfo;
struct PClassInfo2;
struct PClassInfoW;
}

namespace zarvo
{

/** The VST3 probe: which plug-ins a VST3 file holds, found in this process.

    A bundle whose "moduleinfo.json" describes its classes is answered from that file
    without loading any code. Otherwise the module built for this machine is loaded
    and its plug-in factory is asked for its audio classes; no plug-in instance is made.
    Only the scanner program calls it: a plug-in that crashes takes its caller down.
*/

/** The scanner program's entry: the plug-ins of the file, or why it could not be loaded.
    Each plug-in's file is the file asked about, a bundle folder or a plain module file. */
ProbeResult probeVST3File (const juce::File& file);

/** The plug-ins of the file as VST3 descriptions; empty also when it could not be loaded. */
std::vector<juce::PluginDescription> scanVST3FileForDescriptions (const juce::File& file);

std::vector<ScannedPluginInfo> scanVST3File (const juce::File& file);

std::vector<juce::PluginDescription> scanVST3FileInProcess (const juce::String& path);

/** scanVST3FileInProcess, telling also why nothing could be loaded; a path that is no
    VST3 file is such an error. */
ProbeResult probeVST3FileInProcess (const juce::String& path);

/** The extension is ".vst3" in any letter case and the path exists as a file or a folder. */
bool isVST3File (const juce::String& path);

/** An existing file is its own module; a bundle folder gives the module built for this
    machine, Contents/<machine>-linux/<bundle name>.so, or the only library in that folder
    when the bundle was renamed. */
juce::StringArray findVST3ModuleFiles (const juce::String& path);

/** The folder of a bundle that holds the module for this machine, e.g. "x86_64-linux". */
juce::String getVST3ModuleArchitectureFolder();

std::vector<juce::PluginDescription> readModuleInfo (const juce::File& bundle);
std::vector<juce::PluginDescription> parseModuleInfoFile (const juce::File& bundle, const juce::File& moduleInfoFile);
std::vector<juce::PluginDescription> moduleInfoToPluginDescriptions (const juce::File& bundle, const VST3ModuleInfo& info);

std::vector<juce::PluginDescription> scanPluginFactory (Steinberg::IPluginFactory& factory, const juce::String& modulePath);

void classInfoToPluginDescription (juce::PluginDescription& description,
                                   const juce::File& moduleFile,
                                   const juce::String& companyName,
                                   const juce::String& className,
                                   const Steinberg::PClassInfo& info,
                                   const Steinberg::PClassInfo2* info2,
                                   const Steinberg::PClassInfoW* infoW);

/** The category of a class, the same whichever record describes the class: its
    sub-categories text ("|" between them) as written, trimmed, with every sub-category that
    is exactly "Fx" read as "Effect"; or when that is empty the class category. */
juce::String getVST3Category (const juce::String& subCategories, const juce::String& classCategory);

/** Whether a class of that category is an instrument: the category names "Instrument" in any letter case. */
bool isVST3Instrument (const juce::String& category);

void applyClassInfoW (juce::PluginDescription& description, const Steinberg::PClassInfoW& info);
void applyClassInfo2 (juce::PluginDescription& description, const Steinberg::PClassInfo2& info);

} // namespace zarvo
