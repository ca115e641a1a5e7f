#include "zarvo/data/PluginKey.h"

#include "zarvo/data/PluginInformation.h"

namespace zarvo
{

namespace
{
constexpr uint64_t noFormat = 0xff;
} // namespace

PluginKey PluginKey::of (const juce::PluginDescription& description)
{
    return { description.uniqueId, PluginInformation::formatOf (description) };
}

uint64_t PluginKey::toBits() const noexcept
{
    const uint64_t formatBits = format.has_value() ? static_cast<uint64_t> (*format) : noFormat;
    return (formatBits << 32) | static_cast<uint32_t> (uniqueId);
}

size_t PluginKey::Hash::operator() (const PluginKey& key) const noexcept
{
    // Ids are often small or close together; the multiplication spreads them over the word.
    return static_cast<size_t> (key.toBits() * 0x9e3779b97f4a7c15ull);
}

} // namespace zarvo
