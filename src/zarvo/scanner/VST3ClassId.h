#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <optional>

namespace zarvo
{

/** A VST3 class id as its sixteen bytes, in the order of its 32-digit hexadecimal text,
    which on this platform is also their order in memory. */
class VST3ClassId final
{
public:
    using Bytes = std::array<uint8_t, 16>;

    VST3ClassId() = delete;

    /** Exactly 32 hexadecimal digits, in either letter case; anything else gives no value. */
    static std::optional<Bytes> fromString (const juce::String& text);

    static Bytes fromBytes (const char* sixteenBytes);

    /** The plug-in's unique id: over the four 32-bit words of the text form, most
        significant digit first, h = h * 31 + word, modulo 2^32, read as signed. */
    static int32_t getUniqueIdHash (const Bytes& id);

    /** The older id of the same form, over the sixteen bytes taken as signed 8-bit values. */
    static int32_t getDeprecatedIdHash (const Bytes& id);
};

} // namespace zarvo
