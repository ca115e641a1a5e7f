/*
 * Test fixture for the plug-in table model: it holds a real JUCE table inside a 1200 by 600
 * component, a plug-in list and the model that joins them. Tests call fill first, then makeModel,
 * so the model starts from the filled list. After that they read rows through shownNames,
 * selectedNames and rowOf. They call pump to deliver the asynchronous change messages that the
 * list and the model send. TestTableOwner writes down which rows the model asked it about, so
 * tests can check clicks.
 */
#pragma once

#include "support/PluginRecords.h"

#include "zarvo/ui/table/PluginTableModel.h"

#include <gtest/gtest.h>

namespace zarvo::test
{

/** The component side a model needs: a real table, and records of the rows it was asked about. */
class TestTableOwner final : public PluginTableModel::Owner
{
public:
    // The columns use the model's own column ids, so sort and cell calls in the tests find a
    // header column for each id.
    TestTableOwner()
    {
        auto& header = table.getHeader();
        header.addColumn ("Select", PluginTableModel::selectColumn, 50, 50, 50, 0);
        header.addColumn ("Logo", PluginTableModel::logoColumn, 60, 60, 60, 9);
        header.addColumn ("Name", PluginTableModel::nameColumn, 200, 100, 700, 51);
        header.addColumn ("Format", PluginTableModel::formatColumn, 80, 80, 80, 29);
        header.addColumn ("Category", PluginTableModel::categoryColumn, 100, 100, 200, 31);
        header.addColumn ("Developer", PluginTableModel::developerColumn, 200, 100, 300, 31);
        header.addColumn ("Installed Version", PluginTableModel::installedVersionColumn, 100, 100, 200, 31);
        header.addColumn ("Available Version", PluginTableModel::availableVersionColumn, 100, 100, 200, 31);
        header.addColumn ("Status", PluginTableModel::statusColumn, 100, 100, 100, 31);
        header.addColumn ("Last Synced", PluginTableModel::lastSyncedColumn, 170, 100, 170, 31);
        // Several tests add rows to the selection, which needs multiple selection to be turned on.
        table.setMultipleSelectionEnabled (true);
        table.setRowHeight (60);
        table.setHeaderHeight (22);
        component.addAndMakeVisible (table);
        // The table gets a non-empty size, so component snapshots in the tests really paint rows.
        component.setSize (1200, 600);
        table.setBounds (component.getLocalBounds());
    }

    juce::Component& getComponent() override        { return component; }
    juce::TableListBox& getTable() override         { return table; }

    // Records the row and returns an empty menu, so a test can check which rows would have opened
    // a menu without showing one.
    juce::PopupMenu createRowMenu (int row) override
    {
        menuRows.push_back (row);
        return {};
    }

    void rowDoubleClicked (int row) override        { doubleClickedRows.push_back (row); }

    juce::Component component;
    juce::TableListBox table;
    std::vector<int> menuRows;
    std::vector<int> doubleClickedRows;
};

/** A list, a model on it and a table showing the model. */
class TableModelTest : public ::testing::Test
{
protected:
    // The model member is destroyed before owner, so the table must let go of it first.
    ~TableModelTest() override
    {
        owner.table.setModel (nullptr);
    }

    void fill (std::initializer_list<TestPlugin> plugins)
    {
        std::vector<PluginInformation> made;

        for (const auto& p : plugins)
            made.push_back (makePlugin (p));

        addStored (list, made);
    }

    /** The model made after the list is filled, shown by the table. */
    PluginTableModel& makeModel()
    {
        // The table is detached before the old model is replaced and destroyed, so it never points
        // at a freed model.
        owner.table.setModel (nullptr);
        model = std::make_unique<PluginTableModel> (owner, &list, nullptr);
        owner.table.setModel (model.get());
        return *model;
    }

    /** The names of the rows in row order; a row whose plug-in is gone reads "?". */
    juce::String shownNames() const
    {
        juce::StringArray names;

        for (int row = 0; row < model->getNumRows(); ++row)
        {
            const auto* plugin = model->getPlugin (row);
            // A null plug-in means the row's entry has left the list but the model has not yet
            // handled the list's message.
            names.add (plugin != nullptr ? plugin->getDescription().name : juce::String ("?"));
        }

        return names.joinIntoString (" ");
    }

    juce::String selectedNames() const
    {
        juce::StringArray names;

        for (int i = 0; i < owner.table.getNumSelectedRows(); ++i)
            if (const auto* plugin = model->getPlugin (owner.table.getSelectedRow (i)))
                names.add (plugin->getDescription().name);

        return names.joinIntoString (" ");
    }

    int rowOf (const juce::String& name) const
    {
        for (int row = 0; row < model->getNumRows(); ++row)
            if (const auto* plugin = model->getPlugin (row); plugin != nullptr && plugin->getDescription().name == name)
                return row;

        // Returns -1 when no row shows that name.
        return -1;
    }

    void pump (int milliseconds = 30)
    {
        // Runs the message loop for a while so that queued asynchronous change messages reach
        // their listeners.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    // Declared first, so JUCE's GUI side is set up before the list, table and model are built and
    // is shut down after them.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    PluginList list;
    TestTableOwner owner;
    std::unique_ptr<PluginTableModel> model;
};

} // namespace zarvo::test
