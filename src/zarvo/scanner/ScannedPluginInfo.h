#pragma once

#include "zarvo/data/JucePluginDescription.h"

namespace zarvo
{

/** One plug-in found in a VST3 file: the flat form shared by the probe in the scanner
    program and the window program's reader of its answer. */
struct ScannedPluginInfo
{
    juce::String file;
    juce::String name;
    juce::String description;
    int32_t uniqueId = 0;
    juce::String version;
    juce::String manufacturer;
    bool isInstrument = false;
    juce::String category;

    /** A VST3 description of this plug-in; times, channel counts and the old id stay 0. */
    juce::PluginDescription toPluginDescription() const;
};

} // namespace zarvo
