/*
 * Lays out the developer-mode controls under the plug-in table: tick-all and tick-none buttons, an
 * operating-system choice, and update and cancel buttons. Through the table it listens for model
 * changes and enables update only while some shown row is ticked. Update copies the ticked shown
 * plug-ins, asks for confirmation and, on OK, passes that copy and the chosen system to the update
 * callback. The table pointer must stay valid for the component's whole life, since the destructor
 * unregisters from it.
 */
#include "zarvo/ui/view/DeveloperModeComponent.h"

#include "zarvo/ui/dialogs/Dialogs.h"

namespace zarvo
{

namespace
{
/** The items of the operating-system box, in order, with the systems they send. */
struct OsItem
{
    const char* text;
    int id;
    MyZarvoApi::UpdateOs os;
};

// Ids start at 1 because a combo box id of 0 means nothing is selected; the array order is the
// order the box shows.
constexpr OsItem osItems[] { { "macOS", 1, MyZarvoApi::UpdateOs::macOS },
                             { "Windows", 2, MyZarvoApi::UpdateOs::Windows },
                             { "All", 3, MyZarvoApi::UpdateOs::all },
                             { "Linux", 4, MyZarvoApi::UpdateOs::Linux } };

constexpr int controlHeight = 28;
} // namespace

DeveloperModeComponent::DeveloperModeComponent (PluginListComponent* table)
    : pluginListComponent (table)
{
    JUCE_ASSERT_MESSAGE_THREAD
    selectAllButton.onClick = [this] { pluginListComponent->checkAll(); };
    addAndMakeVisible (selectAllButton);

    selectNoneButton.onClick = [this] { pluginListComponent->uncheckAll(); };
    addAndMakeVisible (selectNoneButton);

    updateButton.onClick = [this] { onUpdate(); };
    updateButton.getProperties().set ("class", "updateZarvo");
    addAndMakeVisible (updateButton);

    cancelButton.onClick = [this] { onCancel(); };
    addAndMakeVisible (cancelButton);

    // An update names the system it is sent from unless the developer picks another.
    for (const auto& item : osItems)
    {
        osComboBox.addItem (item.text, item.id);

        // If the running system matches no item, nothing is selected and getSelectedOs falls back
        // to all.
        if (item.os == MyZarvoApi::getRunningUpdateOs())
            osComboBox.setSelectedId (item.id, juce::dontSendNotification);
    }
    addAndMakeVisible (osComboBox);

    osLabel.setText ("OS: ", juce::dontSendNotification);
    osLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (osLabel);

    // Paired with the removal in the destructor; without that removal, a change message could
    // reach a destroyed component.
    pluginListComponent->addTableModelListener (this);
}

DeveloperModeComponent::~DeveloperModeComponent()
{
    pluginListComponent->removeTableModelListener (this);
}

//==============================================================================
std::vector<PluginInformation> DeveloperModeComponent::getShownCheckedPlugins (PluginListComponent& table)
{
    auto& model = table.getTableModel();
    std::vector<PluginInformation> plugins;

    // Walks the rows, not the ticked set, so ticks on plug-ins filtered out of view are left out,
    // and a row whose plug-in left the list is skipped.
    for (int row = 0, numRows = model.getNumRows(); row < numRows; ++row)
        if (model.isRowChecked (row))
            if (const auto* plugin = model.getPlugin (row))
                plugins.push_back (*plugin);

    return plugins;
}

juce::String DeveloperModeComponent::getUpdateQuestion (size_t numPlugins)
{
    // For 1 the text reads "1 selected plugin"; for 3, "3 selected plugins".
    const auto count = numPlugins == 1 ? juce::String ("1 selected plugin")
                                       : juce::String (numPlugins) + " selected plugins";

    return "This will update the Zarvo Product Database. If the version number of any selected local plugin "
           "is greater than that of its entry in the Zarvo Product Database the Zarvo Product Database "
           "version number will be updated.\n\n"
         + count + " will be sent.";
}

// Both tests must hold: ticked plug-ins that are all filtered out of view leave the update button
// disabled.
void DeveloperModeComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Constant time while nothing is ticked, which is the usual case outside developer mode.
    updateButton.setEnabled (pluginListComponent->isAnyChecked()
                             && ! getShownCheckedPlugins (*pluginListComponent).empty());
}

MyZarvoApi::UpdateOs DeveloperModeComponent::getSelectedOs() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const auto& item : osItems)
        if (item.id == osComboBox.getSelectedId())
            return item.os;

    // Reached when the box has no selection (id 0), for example when the running system matched no
    // item.
    return MyZarvoApi::UpdateOs::all;
}

void DeveloperModeComponent::onUpdate()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // What the question names is what OK sends, even if the table changes while it is open.
    auto plugins = getShownCheckedPlugins (*pluginListComponent);

    if (plugins.empty())
    {
        Dialogs::showInfoMessage ("No plugins selected", "Tick the plugins to update in the list first.");
        return;
    }

    const auto question = getUpdateQuestion (plugins.size());

    Dialogs::showConfirmationDialog (getTopLevelComponent(),
                                     "Update the Zarvo Product Database?",
                                     question,
                                     [safeThis = juce::WeakReference<DeveloperModeComponent> (this),
                                      plugins = std::move (plugins)]
                                     {
                                         // The weak reference makes a confirmation that arrives
                                         // after this component is deleted do nothing.
                                         if (auto* bar = safeThis.get())
                                             bar->onUpdateConfirmed (plugins);
                                     });
}

void DeveloperModeComponent::onUpdateConfirmed (const std::vector<PluginInformation>& plugins)
{
    // The system is read when OK is pressed, not when the question opened, so changing the box
    // while the dialog is open counts.
    JUCE_ASSERT_MESSAGE_THREAD
    if (updateCallback != nullptr)
        updateCallback (plugins, getSelectedOs());
}

void DeveloperModeComponent::onCancel()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (cancelCallback != nullptr)
        cancelCallback();
}

void DeveloperModeComponent::setUpdateCallback (UpdateCallback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    updateCallback = std::move (callback);
}

void DeveloperModeComponent::setCancelCallback (std::function<void()> callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    cancelCallback = std::move (callback);
}

//==============================================================================
void DeveloperModeComponent::resized()
{
    const juce::FlexItem::Margin widgetMargin (10.0f, 5.0f, 10.0f, 5.0f);

    juce::FlexBox selectBox;
    selectBox.flexDirection = juce::FlexBox::Direction::row;
    selectBox.flexWrap = juce::FlexBox::Wrap::wrap;
    selectBox.alignContent = juce::FlexBox::AlignContent::flexEnd;
    selectBox.alignItems = juce::FlexBox::AlignItems::flexStart;
    selectBox.justifyContent = juce::FlexBox::JustifyContent::flexEnd;

    // changeWidthToFitText resizes the button to its text at the control height, and that width
    // becomes the flex item's fixed width.
    const auto addButton = [&] (juce::TextButton& button)
    {
        button.changeWidthToFitText (controlHeight);
        selectBox.items.add (juce::FlexItem (button).withWidth ((float) button.getWidth())
                                                    .withHeight ((float) controlHeight)
                                                    .withMargin (widgetMargin));
    };

    addButton (selectAllButton);
    addButton (selectNoneButton);

    // The label and box are left out of the layout while the box is hidden, so no empty gap
    // remains.
    if (osComboBox.isVisible())
    {
        selectBox.items.add (juce::FlexItem (osLabel).withWidth (120.0f).withHeight ((float) controlHeight).withMargin (widgetMargin));
        selectBox.items.add (juce::FlexItem (osComboBox).withWidth (240.0f).withHeight ((float) controlHeight).withMargin (widgetMargin));
    }

    addButton (updateButton);
    addButton (cancelButton);

    // Items wrap onto new lines when the width runs short, and the lines gather at the bottom
    // right of the bounds.
    selectBox.performLayout (getLocalBounds());
}

} // namespace zarvo
