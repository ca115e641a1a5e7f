#include "zarvo/ui/DefaultTypeface.h"

namespace zarvo
{

DefaultTypeface::DefaultTypeface (InstalledFamilies families)
    : installedFamilies (std::move (families))
{
}

juce::String DefaultTypeface::getSansSerifName (const juce::String& preferred) const
{
    // JUCE's font list matches family names exactly, so the test here does too.
    if (preferred.isNotEmpty() && installedFamilies != nullptr
        && installedFamilies().contains (preferred, false))
        return preferred;

    return {};
}

juce::StringArray DefaultTypeface::findInstalledFamilies()
{
    return juce::Font::findAllTypefaceNames();
}

} // namespace zarvo
