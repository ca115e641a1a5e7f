/*
 * Copies the texts and feature keywords of a CLAP descriptor into a CLAPPluginInfo, then turns
 * that record into a JUCE description of the CLAP format. The file field is left empty here and
 * must be set before toPluginDescription copies it.
 */
#include "zarvo/scanner/ClapPluginInfo.h"

#include "zarvo/data/PluginFormat.h"

namespace zarvo
{

namespace
{
    // A null text gives an empty string, and surrounding whitespace is trimmed.
    juce::String descriptorText (const char* text)
    {
        return text == nullptr ? juce::String() : juce::String::fromUTF8 (text).trim();
    }
} // namespace

CLAPPluginInfo::CLAPPluginInfo (const clap::clap_plugin_descriptor* descriptor)
{
    // A null descriptor leaves every field empty.
    if (descriptor == nullptr)
        return;

    name = descriptorText (descriptor->name);
    id = descriptorText (descriptor->id);
    version = descriptorText (descriptor->version);
    vendor = descriptorText (descriptor->vendor);
    description = descriptorText (descriptor->description);

    // The list ends at its null entry, and duplicate keywords collapse in the set.
    if (descriptor->features != nullptr)
        for (auto* feature = descriptor->features; *feature != nullptr; ++feature)
            features.insert (descriptorText (*feature));
}

juce::PluginDescription CLAPPluginInfo::toPluginDescription() const
{
    // uniqueId keeps the low 32 bits of the id's 64-bit hash, e.g. a hash of 0x100000005 gives 5.
    // Any plug-in that is not an instrument is listed as an effect.
    juce::PluginDescription result;
    result.fileOrIdentifier = file;
    result.name = name;
    result.descriptiveName = description;
    result.pluginFormatName = PluginFormat::toString (PluginFormat::Type::CLAP);
    result.version = version;
    result.manufacturerName = vendor;

    // The list matches plug-ins by this id, so it must not change between runs or machines.
    result.uniqueId = static_cast<int> (static_cast<uint32_t> (static_cast<uint64_t> (id.hashCode64())));

    // Feature keywords are matched exactly as the CLAP feature list spells them.
    result.isInstrument = features.count ("instrument") > 0
                       || features.count ("synth") > 0
                       || features.count ("synthesizer") > 0;
    result.category = result.isInstrument ? "Instrument" : "Effect";
    return result;
}

} // namespace zarvo
