#include "zarvo/data/PluginKey.h"

#include "zarvo/data/PluginInformation.h"

namespace zarvo
{

PluginKey PluginKey::of (const juce::PluginDescription& description)
{
    return { description.uniqueId, PluginInformation::formatOf (description) };
}

uint64_t PluginKey::toBits() const noexcept
{
    return PluginInformation::keyOf (format, uniqueId);
}

size_t PluginKey::Hash::operator() (const PluginKey& key) const noexcept
{
    // Ids are often small or close together; the multiplication spreads them over the word.
    return static_cast<size_t> (key.toBits() * 0x9e3779b97f4a7c15ull);
}

} // namespace zarvo
