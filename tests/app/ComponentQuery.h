#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace zarvo::test
{

/** Which component of the program's tree (the remote's answer, see remote/ComponentTree.h)
    a test means: by component ID, by what it shows (text, accessibility title or name), by
    type or role, or by any test of its own. Empty parts match anything; by default only
    showing components match.

        ComponentQuery::withText ("Scan Plugins").ofType ("TextButton")
        ComponentQuery::menuItem ("Scan for all new or updated plugins and libraries")
        ComponentQuery::withId ("loginError")
*/
struct ComponentQuery final
{
    static ComponentQuery withId (const juce::String& id);
    static ComponentQuery withText (const juce::String& text);
    static ComponentQuery ofTypeOnly (const juce::String& type);
    static ComponentQuery menuItem (const juce::String& text);

    /** The C++ type, or its last part: "TextButton" matches "juce::TextButton". */
    ComponentQuery ofType (const juce::String& typeName) const;
    ComponentQuery withRole (const juce::String& roleName) const;
    ComponentQuery where (std::function<bool (const juce::var&)> test) const;
    ComponentQuery includingHidden() const;

    bool matches (const juce::var& node) const;

    /** For messages. */
    juce::String toString() const;

    juce::String id, text, type, role;
    std::function<bool (const juce::var&)> accept;
    bool mustBeShowing = true;

    //==============================================================================
    /** Every matching component of the tree, depth first in child order. */
    static std::vector<juce::var> findAll (const juce::var& tree, const ComponentQuery& query);

    /** The first match, or a void var. */
    static juce::var find (const juce::var& tree, const ComponentQuery& query);

    /** What the component and those below it show: texts, titles and names, in tree order. */
    static juce::StringArray getTexts (const juce::var& node);

    /** Its screen bounds. */
    static juce::Rectangle<int> getBounds (const juce::var& node);
};

} // namespace zarvo::test
