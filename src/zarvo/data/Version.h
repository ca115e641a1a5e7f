#pragma once

#include <juce_core/juce_core.h>

#include <compare>

namespace zarvo
{

/** A four-part version "a.b.c.d"; missing parts read as 0 and parts compare as numbers. */
struct Version final
{
    Version() = default;
    explicit Version (juce::String text);

    auto operator<=> (const Version&) const = default;
    bool operator== (const Version&) const = default;

    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
    int32_t build = 0;
};

} // namespace zarvo
