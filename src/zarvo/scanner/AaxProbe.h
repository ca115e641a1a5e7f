#pragma once

#include "zarvo/data/JucePluginDescription.h"

#include <vector>

namespace zarvo
{

/** AAX plug-ins are known but not scanned: this reads nothing and finds nothing. */
std::vector<juce::PluginDescription> scanAaxFile (const juce::File& file);

} // namespace zarvo
