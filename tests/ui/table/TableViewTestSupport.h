#pragma once

#include "support/TemporaryFolder.h"
#include "ui/table/TableTestSupport.h"

#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/table/PluginListComponent.h"

#include <gtest/gtest.h>

#include <memory>

namespace zarvo::test
{

/** A mouse event on a component, as a press or click of the given buttons and keys would give. */
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::ModifierKeys modifiers, int numberOfClicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), {}, modifiers,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &component, &component, now, {}, now, numberOfClicks, false };
}

/** Holds the modifier keys that JUCE reports as held, for the length of a scope. */
struct ScopedModifiers final
{
    explicit ScopedModifiers (juce::ModifierKeys held) : previous (juce::ModifierKeys::currentModifiers)
    {
        juce::ModifierKeys::currentModifiers = held;
    }

    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = previous; }

    juce::ModifierKeys previous;
};

/** The stored information of a program run in a temporary data folder, and a plug-in table on it. */
class TableViewTest : public ::testing::Test
{
protected:
    TableViewTest()
    {
        properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (dataFolder));
        stored = std::make_unique<StoredInformation> (properties, dataFolder);
    }

    ~TableViewTest() override
    {
        component.reset();
        stored.reset();
    }

    PluginList& list()          { return stored->getPluginList(); }
    Settings& settings()        { return stored->getSettings(); }

    /** The list's change message is delivered before the table is made, as at a program start. */
    void fill (std::initializer_list<TestPlugin> plugins)
    {
        std::vector<PluginInformation> made;

        for (const auto& p : plugins)
            made.push_back (makePlugin (p));

        addStored (list(), made);
        pump();
    }

    /** Nine plug-ins: one of every status, a hidden one, an "Apple" one, and two that share the
        unique id 3 in different formats. */
    void fillStandard()
    {
        using S = ProductEntry::Status;
        fill ({ { .id = 1, .format = "VST3", .name = "Alpha", .maker = "Acme", .category = "EQ", .status = S::unsynced },
                { .id = 2, .format = "CLAP", .name = "Bravo", .maker = "Bolt", .category = "Delay", .status = S::pdbNewer },
                { .id = 3, .format = "VST3", .name = "Charlie", .maker = "Acme", .category = "Reverb", .status = S::localNewer },
                { .id = 4, .format = "Kontakt", .name = "Delta", .maker = "Dune", .category = "Synth", .status = S::upToDate },
                { .id = 5, .format = "VST3", .name = "Echo", .maker = "Bolt", .category = "Delay", .status = S::notFound },
                { .id = 6, .format = "VST3", .name = "Foxtrot", .maker = "Dune", .category = "EQ", .status = S::ignore },
                { .id = 7, .format = "CLAP", .name = "Golf", .maker = "Acme", .status = S::unsynced, .hidden = true },
                { .id = 8, .format = "VST3", .name = "Hotel", .maker = "Apple", .status = S::unsynced },
                { .id = 3, .format = "CLAP", .name = "India", .maker = "Bolt", .category = "Reverb", .status = S::upToDate } });
    }

    PluginListComponent& makeComponent (int width = 1200, int height = 700)
    {
        component.reset();
        component = std::make_unique<PluginListComponent> (*stored);
        component->setSize (width, height);
        return *component;
    }

    PluginTableModel& model()               { return component->getTableModel(); }
    juce::TableListBox& table()             { return component->getTable(); }

    /** A click on a status badge with these keys held. */
    void clickBadge (ProductEntry::Status status, juce::ModifierKeys held = {})
    {
        ScopedModifiers modifiers (held);
        component->getStatusBadge (status)->triggerClick();
        pump();
    }

    void pump (int milliseconds = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** The names of the rows in row order; a row whose plug-in is gone reads "?". */
    juce::String shownNames()
    {
        juce::StringArray names;

        for (int row = 0; row < model().getNumRows(); ++row)
        {
            const auto* plugin = model().getPlugin (row);
            names.add (plugin != nullptr ? plugin->getDescription().name : juce::String ("?"));
        }

        return names.joinIntoString (" ");
    }

    juce::String selectedNames()
    {
        juce::StringArray names;

        for (int i = 0; i < table().getNumSelectedRows(); ++i)
            if (const auto* plugin = model().getPlugin (table().getSelectedRow (i)))
                names.add (plugin->getDescription().name);

        return names.joinIntoString (" ");
    }

    int rowOf (const juce::String& name)
    {
        for (int row = 0; row < model().getNumRows(); ++row)
            if (const auto* plugin = model().getPlugin (row); plugin != nullptr && plugin->getDescription().name == name)
                return row;

        return -1;
    }

    static juce::String namesOf (const std::vector<PluginInformation>& plugins)
    {
        juce::StringArray names;

        for (const auto& plugin : plugins)
            names.add (plugin.getDescription().name);

        return names.joinIntoString (" ");
    }

    /** The cell component of a column in the table's row component of a row, if it has one. */
    template <typename Cell>
    Cell* cellOf (int row, int columnId)
    {
        return dynamic_cast<Cell*> (table().getCellComponent (columnId, row));
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
    juce::File dataFolder = folder / "data";
    juce::ApplicationProperties properties;
    std::unique_ptr<StoredInformation> stored;
    std::unique_ptr<PluginListComponent> component;
};

} // namespace zarvo::test
