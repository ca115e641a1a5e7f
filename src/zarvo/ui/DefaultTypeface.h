#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zarvo
{

/** Picks the typeface name that the look and feel hands to JUCE as its default sans-serif.

    On Linux JUCE draws every text with zero width when the named typeface is not
    installed (no ink at all, blank buttons), so a preferred name is only used where a
    family of exactly that name exists; otherwise JUCE's own default sans-serif stays.
*/
class DefaultTypeface final
{
public:
    /** The installed family names; by default the ones JUCE finds on this system. */
    using InstalledFamilies = std::function<juce::StringArray()>;

    explicit DefaultTypeface (InstalledFamilies installedFamilies = findInstalledFamilies);

    /** `preferred` when a family of that exact name is installed, else the empty name,
        which leaves a look and feel on JUCE's own default sans-serif. (JUCE's placeholder
        "<Sans-Serif>" would not do: a look and feel hands its default name to the
        system typeface directly, which knows no placeholder and draws nothing.) */
    juce::String getSansSerifName (const juce::String& preferred) const;

    static juce::StringArray findInstalledFamilies();

private:
    InstalledFamilies installedFamilies;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultTypeface)
};

} // namespace zarvo
