/*
 * Checks StoredInformation, which is built from an application's properties and a data folder and
 * gives access to the settings, plugin list, brand list and config. The tests cover a first start
 * that writes nothing, old plugin list text that is kept until the list changes, a scan that is
 * applied, synced, saved and reloaded with every stored field compared, and saves after a start
 * that leave a file the next start reads without rewriting it. Application saves when it is
 * destroyed, so ending a scope writes the file that the next construction reads. Changes are
 * followed by pumpMessages so that message-driven handlers run before checks.
 */
#include "DataTestHelpers.h"
#include "support/TemporaryFolder.h"

#include "zarvo/data/StoredInformation.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
using Type = PluginFormat::Type;

/** The application's side: properties on a settings file in a temporary data folder. */
struct Application
{
    // Uses the same file options as Settings, so the file is "Plivenna.settings" in the given data
    // folder.
    explicit Application (const juce::File& dataFolder)
    {
        properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (dataFolder));
    }

    // Saving on destruction lets a test end a scope and then read back what was written.
    ~Application() { properties.saveIfNeeded(); }

    juce::ApplicationProperties properties;
};

class StoredInformationTest : public ::testing::Test
{
protected:
    // Fixes a time zone with daylight-saving rules, so the stored and compared times do not depend
    // on the machine's zone.
    void SetUp() override { setTimeZone ("CET-1CEST,M3.5.0,M10.5.0/3"); }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
};
} // namespace

TEST_F (StoredInformationTest, FirstStartWritesNothing)
{
    Application app (folder.getFolder());
    StoredInformation stored (app.properties, folder.getFolder());
    pumpMessages();

    // A version of -1 marks a list that was never read from storage. Neither list key is written
    // at a first start.
    EXPECT_EQ (stored.getPluginList().getVersion(), -1);
    EXPECT_EQ (stored.getPluginList().size(), 0);
    EXPECT_TRUE (stored.getBrandList().getBrands().empty());
    EXPECT_FALSE (stored.getProperties().containsKey ("pluginList"));
    EXPECT_FALSE (stored.getProperties().containsKey ("brandList"));
    // The images folder is created even on a first start.
    EXPECT_TRUE ((folder / "images").isDirectory());
    EXPECT_EQ (stored.getConfig().helpUrl, "");

    Config config;
    config.helpUrl = "/help";
    // getConfig reads the config XML from the settings, so a config set through the settings shows
    // at once.
    stored.getSettings().setConfigXml (*config.toXml());
    EXPECT_EQ (stored.getConfig().helpUrl, "/help");
}

TEST_F (StoredInformationTest, OldSchemaStaysUntilTheListChanges)
{
    Application app (folder.getFolder());
    // List text in the old layout, without a version attribute.
    const juce::String oldList = R"(<Plugins><PluginInformation><PluginDescription name="A" format="VST3" uniqueId="1" version="1" file="/a"/></PluginInformation></Plugins>)";
    app.properties.getUserSettings()->setValue ("pluginList", oldList);
    app.properties.saveIfNeeded();
    // Saved and closed so that StoredInformation reads the value back from disk.
    app.properties.closeFiles();

    StoredInformation stored (app.properties, folder.getFolder());
    pumpMessages();
    // The old layout reads as version 0 with no entries taken, and its stored text stays
    // untouched.
    EXPECT_EQ (stored.getPluginList().getVersion(), 0);
    EXPECT_EQ (stored.getPluginList().size(), 0);
    EXPECT_EQ (stored.getProperties().getValue ("pluginList"), oldList);

    // Clearing counts as a change, so the next save rewrites the list in the new layout.
    stored.getPluginList().clear();
    pumpMessages();
    // The list's text is made when the settings are saved.
    ASSERT_TRUE (stored.saveIfNeeded());
    EXPECT_EQ (stored.getProperties().getValue ("pluginList"), R"(<Plugins version="1"/>)");
}

TEST_F (StoredInformationTest, ScanApplySyncAndReloadEndToEnd)
{
    // Two VST3 files, one of which holds two descriptions, plus one CLAP file, for four plugins in
    // total.
    const std::vector batch {
        ScanResult { 0, juce::Time::getCurrentTime(), Type::VST3, {
            scannedFile ("/v/a.vst3", { makeDescription (0xa1, "VST3", "1.0", "/v/a.vst3"), makeDescription (0xa2, "VST3", "2.0", "/v/a.vst3") }),
            scannedFile ("/v/b.vst3", { makeDescription (0xb1, "VST3", "0.9", "/v/b.vst3") }) } },
        ScanResult { 0, juce::Time::getCurrentTime(), Type::CLAP, {
            scannedFile ("/c/c.clap", { makeDescription (0xc1, "CLAP", "3.1", "/c/c.clap") }) } },
    };

    std::vector<PluginInformation> expectedPlugins;
    std::map<int32_t, BrandEntry> expectedBrands;

    {
        Application app (folder.getFolder());
        StoredInformation stored (app.properties, folder.getFolder());
        auto& list = stored.getPluginList();

        // The report compares the batch with the current list, which is empty, so all four plugins
        // count as added.
        const ScanReport report (list, batch);
        EXPECT_EQ (report.getNumAdded(), 4);
        list.applyChanges (report.getChanges());
        // Marks one entry hidden and another excluded from sync, so that both flags are covered by
        // the reload check.
        list.setHidden (0xa2, true);
        list.setExcludedFromSync (0xc1, true);
        pumpMessages();

        // The response updates a1 as up to date under brand 7 and b1 as pdbNewer under brand 8,
        // and lists brands 7 "Acme" and 8 "Bolt".
        ReportResponse answer (juce::JSON::parse (R"({"status":"ok",
            "products":[{"uid":"a1","status":"upToDate","brand":"Acme","pdbVersion":"1.0","pdbDevId":7},
                        {"uid":"b1","status":"pdbNewer","pdbVersion":"1.0","pdbDevId":8}],
            "brands":{"x":{"pdbDevId":7,"brand":"Acme","logo50":"acme.png"},"y":{"pdbDevId":8,"brand":"Bolt"}}})"));
        const auto result = applySyncResponse (stored, answer);
        // Only the two products named in the response change, and the first sync reports no
        // updated brand IDs.
        EXPECT_EQ (result.updatedPluginIds, (std::vector<int32_t> { 0xa1, 0xb1 }));
        EXPECT_TRUE (result.updatedBrandIds.empty());
        pumpMessages();

        // A second sync that changes no entry still moves the sync times, and they are stored.
        juce::Thread::sleep (20);
        const auto again = applySyncResponse (stored, answer);
        EXPECT_TRUE (again.updatedPluginIds.empty());
        // Repeating the same response changes no plugin entry, yet both brand IDs are reported as
        // updated.
        EXPECT_EQ (again.updatedBrandIds.size(), 2u);
        pumpMessages();

        // Snapshots are taken inside the scope, before Application saves on leaving it.
        expectedPlugins = list.getPlugins (true);
        expectedBrands = stored.getBrandList().getBrands();
        EXPECT_GT (list.find (0xa1)->getLastSyncedTime(), juce::Time());
    }

    ASSERT_TRUE ((folder / "Plivenna.settings").existsAsFile());

    Application app (folder.getFolder());
    StoredInformation reloaded (app.properties, folder.getFolder());
    auto& list = reloaded.getPluginList();
    // The reloaded list is in the new layout, version 1.
    EXPECT_EQ (list.getVersion(), 1);
    ASSERT_EQ (list.size(), (int) expectedPlugins.size());

    // Entries are compared by index, so the reload must keep the saved order as well as each
    // stored field.
    for (int i = 0; i < list.size(); ++i)
    {
        const auto& read = list.getPluginAt (i);
        const auto& expected = expectedPlugins[(size_t) i];
        EXPECT_EQ (read.getDescription().uniqueId, expected.getDescription().uniqueId);
        EXPECT_EQ (read.getDescription().name, expected.getDescription().name);
        EXPECT_EQ (read.getDescription().version, expected.getDescription().version);
        EXPECT_EQ (read.getDescription().fileOrIdentifier, expected.getDescription().fileOrIdentifier);
        EXPECT_EQ (read.getDescription().pluginFormatName, expected.getDescription().pluginFormatName);
        EXPECT_EQ (read.getProductEntry().status, expected.getProductEntry().status);
        EXPECT_EQ (read.getProductEntry().pdbVersion, expected.getProductEntry().pdbVersion);
        EXPECT_EQ (read.getProductEntry().pdbDevId, expected.getProductEntry().pdbDevId);
        EXPECT_EQ (read.getLastSyncedTime(), expected.getLastSyncedTime()) << i;
        EXPECT_EQ (read.isHidden(), expected.isHidden());
        EXPECT_EQ (read.isExcludedFromSync(), expected.isExcludedFromSync());
    }

    EXPECT_TRUE (list.find (0xa2)->isHidden());
    EXPECT_TRUE (list.find (0xc1)->isExcludedFromSync());
    EXPECT_EQ (list.find (0xb1)->getProductEntry().status, ProductEntry::Status::pdbNewer);

    const auto& brands = reloaded.getBrandList().getBrands();
    ASSERT_EQ (brands.size(), expectedBrands.size());
    for (const auto& [id, brand] : expectedBrands)
    {
        // The brand name is cleared before comparing, because it is not written to the file.
        auto withoutName = brand;
        withoutName.pdbDevName = {};       // kept in memory only
        EXPECT_EQ (brands.at (id), withoutName);
    }
}

// The list read at a start is saved as it was read: a save after a start leaves the file in the
// layout that the next start reads without writing it again.
TEST_F (StoredInformationTest, SavesAfterAStartKeepTheLayoutThatTheNextStartReadsAsItIs)
{
    const auto file = folder / "Plivenna.settings";

    {
        // The first start adds one plugin and saves, which leaves the file in the layout that
        // later starts read.
        Application app (folder.getFolder());
        StoredInformation stored (app.properties, folder.getFolder());
        std::vector<ScanReport::Change> changes { ScanReport::AddedPlugin { makeDescription (1, "VST3", "1.0") } };
        stored.getPluginList().applyChanges (changes);
        pumpMessages();
        ASSERT_TRUE (stored.saveIfNeeded());
    }

    // Two more starts are run, so that a file written by a save after a start is itself read back
    // unchanged.
    for (int start = 0; start < 2; ++start)
    {
        const auto saved = file.loadFileAsString();
        Application app (folder.getFolder());
        StoredInformation stored (app.properties, folder.getFolder());
        // Constructing StoredInformation must not rewrite the file.
        EXPECT_EQ (file.loadFileAsString(), saved) << "start " << start;
        EXPECT_EQ (stored.getPluginList().size(), 1);

        // A different timeout on each start gives the save something new to write.
        stored.getSettings().setScanTimeoutMs (20000 + start * 1000);
        pumpMessages();
        ASSERT_TRUE (stored.saveIfNeeded());

        const auto written = file.loadFileAsString();
        // An empty string from checkFile marks a file that reads back without problems, and the
        // check leaves the file unchanged.
        EXPECT_EQ (Settings::checkFile (file), juce::String());
        EXPECT_EQ (file.loadFileAsString(), written) << "start " << start;
    }
}
