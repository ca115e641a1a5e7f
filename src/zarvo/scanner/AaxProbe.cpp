/*
 * Handles AAX files by logging the path in debug builds and returning an empty list.
 */
#include "zarvo/scanner/AaxProbe.h"

namespace zarvo
{

std::vector<juce::PluginDescription> scanAaxFile (const juce::File& file)
{
    DBG ("Scanning AAX file: " << file.getFullPathName());
    juce::ignoreUnused (file);
    return {};
}

} // namespace zarvo
