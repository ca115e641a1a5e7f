#pragma once

#include "zarvo/data/JucePluginDescription.h"

#include <vector>

namespace zarvo
{

/** What an in-process probe made of one plug-in file: the plug-ins it holds, or why the
    file could not be loaded at all. A loaded file that declares no plug-ins is not an
    error; the scanner program ends with a non-zero exit code only for errors. */
struct ProbeResult
{
    std::vector<juce::PluginDescription> descriptions;
    juce::String error;

    bool failed() const noexcept { return error.isNotEmpty(); }
};

/** The description of each found plug-in record (anything with toPluginDescription), in order. */
template <typename PluginInfo>
std::vector<juce::PluginDescription> toDescriptions (const std::vector<PluginInfo>& infos)
{
    std::vector<juce::PluginDescription> descriptions;
    descriptions.reserve (infos.size());

    for (const auto& info : infos)
        descriptions.push_back (info.toPluginDescription());

    return descriptions;
}

} // namespace zarvo
