#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo::test
{

/** What a person sees on the screen, as data: every top-level component of the desktop
    (windows, menus, dialogs, alert boxes) with its components below it. Each component is
    an object with

        "type"        the C++ type, e.g. "zarvo::PluginViewComponent", "juce::TextButton"
        "id", "name"  the component ID and name, when set
        "text"        what it shows: a button's, label's, editor's or combo box's text
                      (a password editor gives only "textLength")
        "toggled"     a button's toggle state, when it is a toggle
        "role", "title", "value", "description"
                      its accessibility handler's, when it has one (menu items and table
                      rows of JUCE have their own)
        "bounds"      [x, y, width, height] on the screen
        "visible", "showing", "enabled", "focused"
        "modal"       true for the topmost modal component
        "rows"        a plug-in table's rows as it shows them: name, manufacturer, format,
                      version, file, status, hidden, excluded (and "numRows",
                      "formatFilter"); a scan report's errors table: file and error
        "children"    the components below, in child order

    Only reads. Message thread. */
class ComponentTree final
{
public:
    /** {"windows": [top-level components, in the desktop's order],
         "modal": [type and name of each modal component, the topmost first]} */
    static juce::var describeDesktop();

    static juce::var describe (juce::Component& component);

    static juce::String getTypeName (const juce::Component& component);
    static juce::String getRoleName (juce::AccessibilityRole role);

    /** Rows beyond this are counted but not listed. */
    static constexpr int maxRows = 2000;

private:
    ComponentTree() = delete;
};

} // namespace zarvo::test
