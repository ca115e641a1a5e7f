/*
 * Converts VST3 class ids between text, raw bytes and the two 32-bit hashes used as plug-in ids.
 */
#include "zarvo/scanner/VST3ClassId.h"

#include <cstring>

namespace zarvo
{

std::optional<VST3ClassId::Bytes> VST3ClassId::fromString (const juce::String& text)
{
    // Both the length and the digit set must hold, so an id written with dashes or braces is
    // refused.
    if (text.length() != 32 || ! text.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;

    Bytes bytes {};

    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = (uint8_t) text.substring ((int) i * 2, (int) i * 2 + 2).getHexValue32();

    return bytes;
}

VST3ClassId::Bytes VST3ClassId::fromBytes (const char* sixteenBytes)
{
    Bytes bytes {};
    std::memcpy (bytes.data(), sixteenBytes, bytes.size());
    return bytes;
}

int32_t VST3ClassId::getUniqueIdHash (const Bytes& id)
{
    uint32_t hash = 0;

    for (size_t word = 0; word < 4; ++word)
    {
        const auto* b = id.data() + word * 4;
        // Each word is read most significant byte first, so bytes 12 34 56 78 give 0x12345678 on
        // any machine.
        const auto value = ((uint32_t) b[0] << 24) | ((uint32_t) b[1] << 16) | ((uint32_t) b[2] << 8) | (uint32_t) b[3];
        hash = hash * 31 + value;
    }

    return (int32_t) hash;
}

int32_t VST3ClassId::getDeprecatedIdHash (const Bytes& id)
{
    uint32_t hash = 0;

    for (auto byte : id)
        hash = hash * 31 + (uint32_t) (int32_t) (int8_t) byte;

    return (int32_t) hash;
}

} // namespace zarvo
