#pragma once

#include "zarvo/data/JucePluginDescription.h"
#include "zarvo/scanner/ClapAbi.h"

#include <unordered_set>

namespace zarvo
{

/** What the scanner keeps of one CLAP plug-in descriptor. Every text is read as
    UTF-8 and trimmed; a missing text reads as empty.
*/
struct CLAPPluginInfo
{
    explicit CLAPPluginInfo (const clap::clap_plugin_descriptor* descriptor);

    /** A "CLAP" description whose unique id is a pure function of the plug-in's id text. */
    juce::PluginDescription toPluginDescription() const;

    juce::String file;
    juce::String name;
    juce::String description;
    juce::String id;
    juce::String version;
    juce::String vendor;
    std::unordered_set<juce::String> features;
};

} // namespace zarvo
