/*
 * Turns live JUCE components into juce::var trees of DynamicObjects that a remote test client
 * reads as JSON-like answers. describe records a component's dynamic type, ids, text,
 * accessibility data, screen bounds and state. It adds table rows for the two plugin views and
 * recurses into children. describeDesktop applies it to every top-level desktop component and
 * lists the modal stack. Keys with empty values are left out, so a missing key means empty or not
 * applicable.
 */
#include "ComponentTree.h"

#include "zarvo/ui/report/PluginErrorsComponent.h"
#include "zarvo/ui/table/PluginListComponent.h"

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace zarvo::test
{

namespace
{
void setIfNotEmpty (juce::DynamicObject& object, const juce::Identifier& key, const juce::String& value)
{
    if (value.isNotEmpty())
        object.setProperty (key, value);
}

juce::var toArray (juce::Rectangle<int> bounds)
{
    // Bounds as [x, y, width, height].
    return juce::Array<juce::var> { bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight() };
}

void describeText (juce::Component& component, juce::DynamicObject& object)
{
    // Only the first matching type is described, checked in the order Button, Label, TextEditor,
    // ComboBox.
    if (auto* button = dynamic_cast<juce::Button*> (&component))
    {
        setIfNotEmpty (object, "text", button->getButtonText());

        // A plain push button that is off gets no toggled key.
        if (button->getClickingTogglesState() || button->getToggleState())
            object.setProperty ("toggled", button->getToggleState());
    }
    else if (auto* label = dynamic_cast<juce::Label*> (&component))
    {
        setIfNotEmpty (object, "text", label->getText());
    }
    else if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
    {
        // A test build still keeps a typed password off its answers.
        if (editor->getPasswordCharacter() != 0)
            object.setProperty ("textLength", editor->getTotalNumChars());
        else
            setIfNotEmpty (object, "text", editor->getText());
    }
    else if (auto* combo = dynamic_cast<juce::ComboBox*> (&component))
    {
        setIfNotEmpty (object, "text", combo->getText());
    }
}

void describeAccessibility (juce::Component& component, juce::DynamicObject& object)
{
    // Asking creates the handler; JUCE does so on demand for screen readers as well.
    auto* handler = component.getAccessibilityHandler();

    // A component with no handler, or with an ignored role, gets none of the accessibility keys.
    if (handler == nullptr || handler->getRole() == juce::AccessibilityRole::ignored)
        return;

    object.setProperty ("role", ComponentTree::getRoleName (handler->getRole()));
    setIfNotEmpty (object, "title", handler->getTitle());
    setIfNotEmpty (object, "description", handler->getDescription());

    // The same password test as in describeText stops the value interface from giving out the
    // typed text.
    const auto isPassword = dynamic_cast<juce::TextEditor*> (&component) != nullptr
                            && static_cast<juce::TextEditor&> (component).getPasswordCharacter() != 0;

    if (auto* value = handler->getValueInterface(); value != nullptr && ! isPassword)
        setIfNotEmpty (object, "value", value->getCurrentValueAsString());

    const auto state = handler->getCurrentState();

    // checked appears only for checkable states, so its absence is not the same as false.
    if (state.isCheckable())
        object.setProperty ("checked", state.isChecked());
}

void describeRows (zarvo::PluginListComponent& list, juce::DynamicObject& object)
{
    auto& model = list.getTableModel();
    const auto numRows = model.getNumRows();
    juce::Array<juce::var> rows;

    // At most maxRows rows are described while numRows gives the full count; rows without a plugin
    // are skipped, so rows can be shorter than either.
    for (int row = 0; row < juce::jmin (numRows, ComponentTree::maxRows); ++row)
    {
        const auto* plugin = model.getPlugin (row);

        if (plugin == nullptr)
            continue;

        const auto& description = plugin->getDescription();
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("name", description.name);
        entry->setProperty ("manufacturer", description.manufacturerName);
        entry->setProperty ("format", PluginFormat::toString (plugin->getFormat()));
        entry->setProperty ("version", description.version);
        entry->setProperty ("file", description.fileOrIdentifier);
        entry->setProperty ("status", ProductEntry::statusToString (plugin->getProductEntry().status));
        entry->setProperty ("hidden", plugin->isHidden());
        entry->setProperty ("excluded", plugin->isExcludedFromSync());
        // The var takes shared ownership of the released object, which it then keeps alive.
        rows.add (juce::var (entry.release()));
    }

    object.setProperty ("numRows", numRows);
    object.setProperty ("rows", rows);

    juce::StringArray formats;

    for (auto format : list.getFormatFilter())
        formats.add (PluginFormat::toString (format));

    // Filtered formats joined with "|"; with none, the value is an empty string.
    object.setProperty ("formatFilter", formats.joinIntoString ("|"));
}
void describeRows (zarvo::PluginErrorsComponent& errors, juce::DynamicObject& object)
{
    auto& model = errors.getModel();
    const auto numRows = model.getNumRows();
    juce::Array<juce::var> rows;

    // Unlike the plugin list, every row up to maxRows gets an entry.
    for (int row = 0; row < juce::jmin (numRows, ComponentTree::maxRows); ++row)
    {
        auto entry = std::make_unique<juce::DynamicObject>();
        entry->setProperty ("file", model.getFileText (row));
        entry->setProperty ("error", model.getErrorText (row));
        rows.add (juce::var (entry.release()));
    }

    object.setProperty ("numRows", numRows);
    object.setProperty ("rows", rows);
}
} // namespace

// typeid on a reference to a polymorphic class gives the most derived type.
juce::String ComponentTree::getTypeName (const juce::Component& component)
{
    const auto* mangled = typeid (component).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free, which does nothing on
    // null; on failure status is nonzero and the mangled name is kept. Example:
    // N5zarvo19PluginListComponentE becomes zarvo::PluginListComponent.
    auto* demangled = abi::__cxa_demangle (mangled, nullptr, nullptr, &status);
    const juce::String name (status == 0 && demangled != nullptr ? demangled : mangled);
    std::free (demangled);
    return name;
}

juce::String ComponentTree::getRoleName (juce::AccessibilityRole role)
{
    using Role = juce::AccessibilityRole;

    switch (role)
    {
        case Role::button:          return "button";
        case Role::toggleButton:    return "toggleButton";
        case Role::radioButton:     return "radioButton";
        case Role::comboBox:        return "comboBox";
        case Role::image:           return "image";
        case Role::slider:          return "slider";
        case Role::label:           return "label";
        case Role::staticText:      return "staticText";
        case Role::editableText:    return "editableText";
        case Role::menuItem:        return "menuItem";
        case Role::menuBar:         return "menuBar";
        case Role::popupMenu:       return "popupMenu";
        case Role::table:           return "table";
        case Role::tableHeader:     return "tableHeader";
        case Role::column:          return "column";
        case Role::row:             return "row";
        case Role::cell:            return "cell";
        case Role::hyperlink:       return "hyperlink";
        case Role::list:            return "list";
        case Role::listItem:        return "listItem";
        case Role::tree:            return "tree";
        case Role::treeItem:        return "treeItem";
        case Role::progressBar:     return "progressBar";
        case Role::group:           return "group";
        case Role::dialogWindow:    return "dialogWindow";
        case Role::window:          return "window";
        case Role::scrollBar:       return "scrollBar";
        case Role::tooltip:         return "tooltip";
        case Role::splashScreen:    return "splashScreen";
        case Role::ignored:         return "ignored";
        // unspecified, and any value not listed, falls through to the final return.
        case Role::unspecified:     break;
    }

    return "unspecified";
}

juce::var ComponentTree::describe (juce::Component& component)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("type", getTypeName (component));
    setIfNotEmpty (*object, "id", component.getComponentID());
    setIfNotEmpty (*object, "name", component.getName());
    describeText (component, *object);
    describeAccessibility (component, *object);
    // Screen coordinates, not coordinates relative to the parent.
    object->setProperty ("bounds", toArray (component.getScreenBounds()));
    object->setProperty ("visible", component.isVisible());
    object->setProperty ("showing", component.isShowing());
    object->setProperty ("enabled", component.isEnabled());

    // With false, only focus on the component itself counts, not focus on one of its children.
    if (component.hasKeyboardFocus (false))
        object->setProperty ("focused", true);

    // The call without an index gives the topmost modal component, so only that one is marked.
    if (juce::Component::getCurrentlyModalComponent() == &component)
        object->setProperty ("modal", true);

    if (auto* list = dynamic_cast<zarvo::PluginListComponent*> (&component))
        describeRows (*list, *object);
    else if (auto* errors = dynamic_cast<zarvo::PluginErrorsComponent*> (&component))
        describeRows (*errors, *object);

    juce::Array<juce::var> children;

    // Children come in the parent's back-to-front order; the recursion has no depth limit.
    for (auto* child : component.getChildren())
        children.add (describe (*child));

    if (! children.isEmpty())
        object->setProperty ("children", children);

    return juce::var (object.release());
}

juce::var ComponentTree::describeDesktop()
{
    auto& desktop = juce::Desktop::getInstance();
    juce::Array<juce::var> windows;

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* component = desktop.getComponent (i))
            windows.add (describe (*component));

    juce::Array<juce::var> modal;

    // Index 0 is the topmost modal component; each entry is its type name followed by its quoted
    // name.
    for (int i = 0; i < juce::Component::getNumCurrentlyModalComponents(); ++i)
        if (auto* component = juce::Component::getCurrentlyModalComponent (i))
            modal.add (getTypeName (*component) + " " + component->getName().quoted());

    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("windows", windows);
    object->setProperty ("modal", modal);
    return juce::var (object.release());
}

} // namespace zarvo::test
