#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <span>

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

    /** CLAP, Kontakt, VST3: the order in which "scan all" queues them and menus list them. */
    static std::span<const Type> getScannableTypes();

    static juce::FileSearchPath getDefaultSearchPaths (Type type);
};

} // namespace zarvo
