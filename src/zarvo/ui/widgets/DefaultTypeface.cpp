#include "zarvo/ui/widgets/DefaultTypeface.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace zarvo
{

namespace
{
juce::StringArray wordsOf (const juce::String& style)
{
    return juce::StringArray::fromTokens (style, false);
}

bool hasWord (const juce::StringArray& words, const juce::String& word)
{
    return words.contains (word, true);
}

bool isSlant (const juce::String& word)
{
    // JUCE's own test for italic styles knows these two; "Slanted" is the third name
    // that families use for the same face.
    for (const auto* name : { "Italic", "Oblique", "Slanted" })
        if (word.equalsIgnoreCase (name))
            return true;

    return false;
}

bool isSlanted (const juce::StringArray& words)
{
    return std::any_of (words.begin(), words.end(), isSlant);
}

bool isBold (const juce::StringArray& words)
{
    // The whole word, as JUCE tests it: "SemiBold" is another weight.
    return hasWord (words, "Bold");
}
} // namespace

DefaultTypeface::DefaultTypeface (InstalledFamilies families, FamilyStyles styles)
    : installedFamilies (std::move (families)),
      familyStyles (std::move (styles))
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

juce::String DefaultTypeface::getSlantedStyleName (const juce::String& family, const juce::String& askedStyle) const
{
    const auto asked = wordsOf (askedStyle);

    if (! isSlanted (asked) || familyStyles == nullptr)
        return {};

    const auto styles = familyStyles (family);

    // JUCE's own lookup on Linux compares names exactly, case included.
    if (styles.contains (askedStyle, false))
        return {};

    const auto askedBold = isBold (asked);

    // Fewest of the asked words missing (say "Condensed"), then fewest words added (say
    // "ExtraLight"); the slant words themselves count for neither.
    using Score = std::tuple<int, int>;
    auto best = Score { std::numeric_limits<int>::max(), std::numeric_limits<int>::max() };
    juce::String chosen;

    for (const auto& style : styles)
    {
        const auto words = wordsOf (style);

        if (! isSlanted (words) || isBold (words) != askedBold)
            continue;

        int missing = 0, added = 0;

        for (const auto& word : asked)
            if (! isSlant (word) && ! hasWord (words, word))
                ++missing;

        for (const auto& word : words)
            if (! isSlant (word) && ! hasWord (asked, word))
                ++added;

        if (const Score score { missing, added }; score < best)
        {
            best = score;
            chosen = style;
        }
    }

    return chosen;
}

juce::StringArray DefaultTypeface::findInstalledFamilies()
{
    return juce::Font::findAllTypefaceNames();
}

juce::StringArray DefaultTypeface::findFamilyStyles (const juce::String& family)
{
    return juce::Font::findAllTypefaceStyles (family);
}

} // namespace zarvo
