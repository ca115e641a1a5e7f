#pragma once

#include "zarvo/scanner/ClapPluginInfo.h"
#include "zarvo/scanner/ProbeResult.h"

#include <functional>
#include <vector>

namespace zarvo
{

/** The CLAP probe: which plug-ins a CLAP module declares, found in this process.

    The module is loaded, its entry initialised with the module's path, its plug-in
    factory's descriptors listed in order and the entry de-initialised again; no
    plug-in is created, and the module stays loaded. Only the scanner program calls
    it: a plug-in that crashes takes its caller down.
*/

/** The scanner program's entry: the plug-ins of the module, or why it could not be
    listed at all (it does not load, exports no entry, refuses to initialise or has no
    plug-in factory). A module whose factory lists nothing is no error.
*/
ProbeResult probeClapFile (const juce::File& file);

/** The plug-ins of the module as CLAP descriptions; empty also when it could not be listed. */
std::vector<juce::PluginDescription> scanClapFile (const juce::File& file);

/** The module's descriptors as records, in factory order; empty also when it could not be listed. */
std::vector<CLAPPluginInfo> scanFileInternal (const juce::File& file);

/** The module's exported entry, or null when it does not load or exports none. */
const clap::clap_plugin_entry* getClapEntry (const juce::File& file);

/** Hands every descriptor of the entry's plug-in factory to the callback, in order.
    False when there is no factory, it lists nothing, or a descriptor is missing (the
    listing stops there). The entry must have been initialised.
*/
bool enumerateClapDescriptors (const clap::clap_plugin_entry* entry,
                               const std::function<void (const clap::clap_plugin_descriptor*)>& callback);

} // namespace zarvo
