#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <span>
#include <vector>

namespace zarvo
{

/** The plug-in formats the system knows of, with their names and default folders. */
class PluginFormat final
{
public:
    enum class Type : int32_t
    {
        AAX = 0,
        AudioUnit = 1,
        CLAP = 2,
        Kontakt = 3,
        VST3 = 4
    };

    PluginFormat() = delete;

    static juce::String toString (Type type);

    /** Exact, case-sensitive match of a format name; anything else asserts and gives no value. */
    static std::optional<Type> fromString (const juce::String& name);

    /** As fromString, without the assertion: for names read from stored data or answers,
        where an unknown name is no programming error. */
    static std::optional<Type> readName (const juce::String& name);

    /** CLAP, Kontakt, VST3: the order in which "scan all" queues them and menus list them. */
    static std::span<const Type> getScannableTypes();

    /** The folders a format's plug-ins are looked for in when the user has chosen none.
        VST3: ~/.vst3, /usr/lib/vst3, /usr/local/lib/vst3. CLAP: the folders of the CLAP_PATH
        variable, /usr/lib/clap, /usr/local/lib/clap, ~/.clap. Kontakt: the all-users
        documents folder. */
    static juce::FileSearchPath getDefaultSearchPaths (Type type);

    /** The absolute folders of a CLAP_PATH value (entries separated by ":"), in order. */
    static std::vector<juce::File> getClapPathFolders (const juce::String& clapPath);
};

} // namespace zarvo
