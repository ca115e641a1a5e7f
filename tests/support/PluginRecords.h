#pragma once

#include "zarvo/data/PluginInformation.h"
#include "zarvo/data/PluginList.h"
#include "zarvo/data/ProductEntry.h"
#include "zarvo/data/ScanReport.h"

#include <vector>

namespace zarvo::test
{

/** One plug-in record of a test; what a test does not name keeps its default. Its file is
    the name with the format's extension in `folder`, which does not exist. */
struct TestPlugin
{
    int id = 0;
    juce::String format = "VST3";
    juce::String name;
    juce::String maker = "Maker";
    juce::String category;
    juce::String version = "1.0";
    bool instrument = false;
    juce::String descriptiveName;
    juce::String folder = "/plugins/";
    ProductEntry::Status status = ProductEntry::Status::unsynced;
    bool hidden = false;
    bool excluded = false;
    juce::String pdbVersion;
    juce::int64 lastSyncedMs = 0;
    int pdbDevId = 0;
    juce::String brand;
};

inline PluginInformation makePlugin (const TestPlugin& p)
{
    juce::PluginDescription d;
    d.uniqueId = p.id;
    d.pluginFormatName = p.format;
    d.name = p.name;
    d.descriptiveName = p.descriptiveName;
    d.manufacturerName = p.maker;
    d.category = p.category;
    d.version = p.version;
    d.isInstrument = p.instrument;
    d.fileOrIdentifier = p.folder + p.name + "." + p.format.toLowerCase();

    PluginInformation plugin (d);
    ProductEntry entry;
    entry.uid = p.id;
    entry.status = p.status;
    entry.pdbVersion = p.pdbVersion;
    entry.pdbDevId = p.pdbDevId;
    entry.brand = p.brand;
    plugin.updateProductEntry (entry);
    plugin.setHidden (p.hidden);
    plugin.setExcludedFromSync (p.excluded);
    plugin.setLastSyncedTime (juce::Time (p.lastSyncedMs));
    return plugin;
}

/** A plug-in as the scanners describe it (an effect, never synced), in a folder that does
    not exist. */
inline PluginInformation makePlugin (int uniqueId, const juce::String& name, const juce::String& manufacturer,
                                     const juce::String& version, const juce::String& formatName = "VST3")
{
    return makePlugin ({ .id = uniqueId,
                         .format = formatName,
                         .name = name,
                         .maker = manufacturer,
                         .category = "Fx",
                         .version = version,
                         .descriptiveName = name,
                         .folder = "/nowhere/" });
}

/** Adds the plug-ins to the list as a scan's changes do: a listed id and format takes the new
    description and keeps its sync state and flags; any other is appended. One change message. */
inline void addScanned (PluginList& list, const std::vector<juce::PluginDescription>& descriptions)
{
    std::vector<ScanReport::Change> changes;

    for (const auto& description : descriptions)
        changes.push_back (ScanReport::AddedPlugin { description });

    list.applyChanges (changes);
}

/** Appends the plug-ins to the list as it reads a stored list: with their sync state and flags.
    One change message. */
inline void addStored (PluginList& list, const std::vector<PluginInformation>& plugins)
{
    juce::XmlElement xml ("Plugins");
    xml.setAttribute ("version", 1);

    // Prepending from the back keeps this linear.
    for (auto plugin = plugins.rbegin(); plugin != plugins.rend(); ++plugin)
        xml.prependChildElement (plugin->toXml().release());

    list.fromXml (xml);
}

/** The settings value of a stored list of these plug-ins, as the program writes it. */
inline juce::String makeStoredList (const std::vector<PluginInformation>& plugins)
{
    PluginList list;
    addStored (list, plugins);
    return list.toXmlText();
}

/** The unique ids (in hex) of the products of a report's body, in the order reported. */
inline juce::StringArray reportedUids (const juce::var& body)
{
    juce::StringArray uids;

    if (const auto* products = body["products"].getArray())
        for (const auto& product : *products)
            uids.add (product["uid"].toString());

    return uids;
}

} // namespace zarvo::test
