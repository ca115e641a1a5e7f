#pragma once

#include "zarvo/data/PluginFormat.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <optional>

namespace zarvo
{

/** The identity of one plug-in of the list: its unique id together with its format. Two formats
    may carry the same unique id, so whatever acts on the plug-in of a row (ticks, marks, hiding,
    removing) names it by this key rather than by the id alone. A plain value. */
struct PluginKey final
{
    /** The key of a description. A format name that is none of the five gives a key without
        format: such entries match each other by id, and never an entry of a real format. */
    static PluginKey of (const juce::PluginDescription& description);

    /** One 64-bit value per key, the format above the id: what hashed indexes store. */
    uint64_t toBits() const noexcept;

    bool operator== (const PluginKey&) const = default;

    /** For hashed containers. */
    struct Hash final
    {
        size_t operator() (const PluginKey& key) const noexcept;
    };

    int32_t uniqueId = 0;
    std::optional<PluginFormat::Type> format;
};

} // namespace zarvo
