#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zarvo
{

/** Picks the typeface name that the look and feel hands to JUCE as its default sans-serif,
    and the style to ask a family for where JUCE's own name match would miss its slanted face.

    On Linux JUCE draws every text with zero width when the named typeface is not
    installed (no ink at all, blank buttons), so a preferred name is only used where a
    family of exactly that name exists; otherwise JUCE's own default sans-serif stays.

    JUCE finds a font's style in its family by exact name: "Italic" or "Bold Italic". Many
    families call their slanted faces "Oblique" and "Bold Oblique" (DejaVu Sans, the default
    on Debian), and there JUCE falls back to the upright face, so italic text looks plain.
*/
class DefaultTypeface final
{
public:
    /** The installed family names; by default the ones JUCE finds on this system. */
    using InstalledFamilies = std::function<juce::StringArray()>;

    /** The style names of one family, in JUCE's order; by default the installed ones. */
    using FamilyStyles = std::function<juce::StringArray (const juce::String& family)>;

    explicit DefaultTypeface (InstalledFamilies installedFamilies = findInstalledFamilies,
                              FamilyStyles familyStyles = findFamilyStyles);

    /** `preferred` when a family of that exact name is installed, else the empty name,
        which leaves a look and feel on JUCE's own default sans-serif. (JUCE's placeholder
        "<Sans-Serif>" would not do: a look and feel hands its default name to the
        system typeface directly, which knows no placeholder and draws nothing.) */
    juce::String getSansSerifName (const juce::String& preferred) const;

    /** The style to ask `family` for in place of the slanted style `askedStyle` that the
        family does not list under that name: the family's own slanted style ("Oblique",
        "Bold Oblique", ...) of the same weight, with as many of the asked style's other
        words and as few others as the family allows. Empty where JUCE's own choice stands:
        an upright style, a style the family lists, or a family without a fitting face. */
    juce::String getSlantedStyleName (const juce::String& family, const juce::String& askedStyle) const;

    static juce::StringArray findInstalledFamilies();
    static juce::StringArray findFamilyStyles (const juce::String& family);

private:
    InstalledFamilies installedFamilies;
    FamilyStyles familyStyles;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DefaultTypeface)
};

} // namespace zarvo
