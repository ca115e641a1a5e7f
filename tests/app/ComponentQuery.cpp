/*
 * Queries are plain values. The static makers set one criterion, and the const with-methods copy
 * the query and change one field, so calls chain without touching the original. matches tests one
 * node of a component tree held in juce::var objects. findAll and find walk that tree depth first
 * through visitTree and visit, while getTexts and getBounds read properties of a found node.
 */
#include "ComponentQuery.h"

namespace zarvo::test
{

ComponentQuery ComponentQuery::withId (const juce::String& componentId)
{
    ComponentQuery query;
    query.id = componentId;
    return query;
}

ComponentQuery ComponentQuery::withText (const juce::String& shownText)
{
    ComponentQuery query;
    query.text = shownText;
    return query;
}

ComponentQuery ComponentQuery::ofTypeOnly (const juce::String& typeName)
{
    ComponentQuery query;
    query.type = typeName;
    return query;
}

ComponentQuery ComponentQuery::menuItem (const juce::String& itemText)
{
    // Text plus the role "menuItem"; the text may equal the node's text, title or name.
    return withText (itemText).withRole ("menuItem");
}

ComponentQuery ComponentQuery::ofType (const juce::String& typeName) const
{
    auto query = *this;
    query.type = typeName;
    return query;
}

ComponentQuery ComponentQuery::withRole (const juce::String& roleName) const
{
    auto query = *this;
    query.role = roleName;
    return query;
}

ComponentQuery ComponentQuery::where (std::function<bool (const juce::var&)> test) const
{
    auto query = *this;
    query.accept = std::move (test);
    return query;
}

ComponentQuery ComponentQuery::includingHidden() const
{
    auto query = *this;
    query.mustBeShowing = false;
    return query;
}

bool ComponentQuery::matches (const juce::var& node) const
{
    if (! node.isObject())
        return false;

    // A node without a "showing" property reads as false, so it is skipped unless includingHidden
    // was called.
    if (mustBeShowing && ! (bool) node["showing"])
        return false;

    if (id.isNotEmpty() && node["id"].toString() != id)
        return false;

    if (role.isNotEmpty() && node["role"].toString() != role)
        return false;

    if (type.isNotEmpty())
    {
        const auto nodeType = node["type"].toString();

        // Either the exact name or the last part after "::": "TextButton" matches
        // "juce::TextButton" but not "MyTextButton".
        if (nodeType != type && ! nodeType.endsWith ("::" + type))
            return false;
    }

    // Matched when any one of text, title or name equals it.
    if (text.isNotEmpty() && node["text"].toString() != text && node["title"].toString() != text
        && node["name"].toString() != text)
        return false;

    // The custom test runs last, and only for nodes that passed every other criterion.
    return accept == nullptr || accept (node);
}

juce::String ComponentQuery::toString() const
{
    juce::StringArray parts;

    if (id.isNotEmpty())    parts.add ("id " + id.quoted());
    if (text.isNotEmpty())  parts.add ("text " + text.quoted());
    if (type.isNotEmpty())  parts.add ("type " + type);
    if (role.isNotEmpty())  parts.add ("role " + role);
    if (accept != nullptr)  parts.add ("a test of its own");
    if (! mustBeShowing)    parts.add ("also hidden");

    // For example: component with text "Login", type TextButton.
    return "component with " + parts.joinIntoString (", ");
}

namespace
{
// Pre-order: the node is visited before its children. A non-object is skipped together with
// everything below it.
void visit (const juce::var& node, const std::function<void (const juce::var&)>& function)
{
    if (! node.isObject())
        return;

    function (node);

    if (const auto* children = node["children"].getArray())
        for (const auto& child : *children)
            visit (child, function);
}

void visitTree (const juce::var& tree, const std::function<void (const juce::var&)>& function)
{
    // A tree with a "windows" array is walked window by window; any other value, such as a single
    // node, is its own root.
    if (const auto* windows = tree["windows"].getArray())
        for (const auto& window : *windows)
            visit (window, function);
    else
        visit (tree, function);
}
} // namespace

std::vector<juce::var> ComponentQuery::findAll (const juce::var& tree, const ComponentQuery& query)
{
    std::vector<juce::var> found;
    visitTree (tree, [&] (const juce::var& node) { if (query.matches (node)) found.push_back (node); });
    return found;
}

juce::var ComponentQuery::find (const juce::var& tree, const ComponentQuery& query)
{
    // Walks the whole tree even when the first node already matches.
    const auto found = findAll (tree, query);
    return found.empty() ? juce::var() : found.front();
}

juce::StringArray ComponentQuery::getTexts (const juce::var& node)
{
    juce::StringArray texts;

    visitTree (node, [&] (const juce::var& each)
    {
        // A value already seen, in this node or an earlier one, is not added again, so a button
        // whose text and title agree gives one entry.
        for (const auto* key : { "text", "title", "name" })
            if (const auto value = each[key].toString(); value.isNotEmpty() && ! texts.contains (value))
                texts.add (value);
    });

    return texts;
}

juce::Rectangle<int> ComponentQuery::getBounds (const juce::var& node)
{
    const auto bounds = node["bounds"];

    // Only an array of exactly four numbers counts, read as x, y, width and height; anything else
    // gives an empty rectangle.
    if (! bounds.isArray() || bounds.size() != 4)
        return {};

    return { (int) bounds[0], (int) bounds[1], (int) bounds[2], (int) bounds[3] };
}

} // namespace zarvo::test
