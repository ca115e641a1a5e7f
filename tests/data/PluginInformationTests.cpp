/*
 * Tests PluginInformation, which joins a JUCE plug-in description with a product entry, a last
 * sync time and hidden and excluded-from-sync flags. The tests write an entry to XML and read it
 * back, and they check how fromXml handles missing or loosely spelt attributes. They also check
 * that a new description version resets the sync status, and that statistics from separate
 * plug-ins add up.
 */
#include "DataTestHelpers.h"

#include "zarvo/data/PluginInformation.h"

#include "support/Printers.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

TEST (PluginInformation, XmlRoundTrip)
{
    setTimeZone ("EST5EDT,M3.2.0,M11.1.0");   // New York rules, no time-zone database needed

    auto description = makeDescription (0x1234abcd, "VST3", "1.2.3", "/plugins/A.vst3", "Alpha");
    description.category = "Fx|Delay";
    description.isInstrument = true;

    PluginInformation plugin (description);
    ProductEntry entry;
    entry.brand = "Acme";
    entry.pdbVersion = "1.3";
    entry.status = ProductEntry::Status::pdbNewer;
    plugin.updateProductEntry (entry);
    plugin.setLastSyncedTime (juce::Time (2024, 2, 29, 23, 59, 58, 123));
    plugin.setHidden (true);

    const auto xml = plugin.toXml();
    // juce::Time counts months from zero, so the time set above is 29 March 2024. That date falls
    // after the switch to daylight time on the second Sunday of March, which gives an offset of
    // -0400 instead of -0500.
    EXPECT_EQ (xml->getStringAttribute ("lastSyncedTime"), "20240329T235958.123-0400");
    EXPECT_EQ (xml->getChildElement (0)->getTagName(), "PluginDescription");
    EXPECT_EQ (xml->getChildElement (1)->getTagName(), "PdbEntry");
    // The third child holds the two flags, written as "1" and "0".
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("hidden"), "1");
    EXPECT_EQ (xml->getChildElement (2)->getStringAttribute ("excludedFromSync"), "0");

    // The element is read back through its text form, so writing the element out as text is
    // covered as well.
    auto parsed = juce::parseXML (xml->toString());
    PluginInformation read;
    ASSERT_TRUE (read.fromXml (*parsed));
    // isDuplicateOf checks the identifying fields; the lines after it check the other description
    // fields one at a time.
    EXPECT_TRUE (read.getDescription().isDuplicateOf (description));
    EXPECT_EQ (read.getDescription().name, "Alpha");
    EXPECT_EQ (read.getDescription().version, "1.2.3");
    EXPECT_EQ (read.getDescription().category, "Fx|Delay");
    EXPECT_TRUE (read.getDescription().isInstrument);
    EXPECT_EQ (read.getProductEntry(), plugin.getProductEntry());
    EXPECT_EQ (read.getLastSyncedTime(), plugin.getLastSyncedTime());
    EXPECT_TRUE (read.isHidden());
    EXPECT_FALSE (read.isExcludedFromSync());
    EXPECT_EQ (read.getFormat(), PluginFormat::Type::VST3);
    EXPECT_EQ (parsed->getChildElement (0)->getTagName(), "PluginDescription");   // the element is left as it was
}

TEST (PluginInformation, FromXmlReadsWhatIsThere)
{
    PluginInformation plugin (makeDescription (7, "CLAP", "1.0"));
    plugin.setHidden (true);
    plugin.setLastSyncedTime (juce::Time (1000));

    // An element with the right tag and no children leaves the description and the hidden flag as
    // they were, but the sync time returns to the default Time. Only a wrong tag makes fromXml
    // return false.
    juce::XmlElement empty ("PluginInformation");
    ASSERT_TRUE (plugin.fromXml (empty));
    EXPECT_EQ (plugin.getDescription().uniqueId, 7);
    EXPECT_TRUE (plugin.isHidden());
    EXPECT_EQ (plugin.getLastSyncedTime(), juce::Time());

    juce::XmlElement other ("Plugin");
    EXPECT_FALSE (plugin.fromXml (other));

    // Flags are read loosely: "yes", "True", " 1" and "y" all count as set, while "0" and "no"
    // count as clear. Each plug-in starts with hidden set opposite to the expected value, so the
    // case with no hidden attribute shows that an options element without it clears the flag.
    const struct { const char* options; bool excluded, hidden; } cases[] = {
        { R"(<options excludedFromSync="yes" hidden="0"/>)", true, false },
        { R"(<options excludedFromSync="True"/>)", true, false },
        { R"(<options excludedFromSync=" 1" hidden="no"/>)", true, false },
        { R"(<options hidden="y"/>)", false, true },
    };

    for (const auto& c : cases)
    {
        auto xml = juce::parseXML (juce::String ("<PluginInformation>") + c.options + "</PluginInformation>");
        PluginInformation p;
        p.setHidden (! c.hidden);
        ASSERT_TRUE (p.fromXml (*xml));
        EXPECT_EQ (p.isExcludedFromSync(), c.excluded) << c.options;
        EXPECT_EQ (p.isHidden(), c.hidden) << c.options;
    }
}

TEST (PluginInformation, SetDescriptionResetsStatusOnNewVersion)
{
    PluginInformation plugin (makeDescription (1, "VST3", "1.0"));
    ProductEntry entry;
    entry.pdbVersion = "1.1";
    entry.pdbPath = "p";
    entry.url = "https://u.example";
    entry.status = ProductEntry::Status::pdbNewer;
    plugin.updateProductEntry (entry);

    // A new path with the same version keeps the status. Only a change of version drops the status
    // back to unsynced, and even then the pdb version, path and URL are kept while the local
    // version follows the new description.
    plugin.setDescription (makeDescription (1, "VST3", "1.0", "/moved.vst3"));
    EXPECT_EQ (plugin.getProductEntry().status, ProductEntry::Status::pdbNewer);

    plugin.setDescription (makeDescription (1, "VST3", "1.0.1"));
    EXPECT_EQ (plugin.getProductEntry().status, ProductEntry::Status::unsynced);
    EXPECT_EQ (plugin.getPdbVersion(), Version ("1.1"));
    EXPECT_EQ (plugin.getPdbPath(), "p");
    EXPECT_EQ (plugin.getPdbUrl().toString (true), "https://u.example");
    EXPECT_EQ (plugin.getLocalVersion(), Version ("1.0.1"));
}

TEST (PluginStatistics, SumOfTwoPlugins)
{
    PluginInformation vst (makeDescription (1, "VST3", "1"));
    ProductEntry upToDate;
    upToDate.status = ProductEntry::Status::upToDate;
    vst.updateProductEntry (upToDate);
    vst.setHidden (true);

    PluginInformation clap (makeDescription (2, "CLAP", "1"));
    ProductEntry notFound;
    notFound.status = ProductEntry::Status::notFound;
    clap.updateProductEntry (notFound);

    // Statistics add field by field. The status map gets a key only for a status that some plug-in
    // has, so unsynced is missing from it rather than zero.
    auto sum = vst.getStatistics();
    sum += clap.getStatistics();

    EXPECT_EQ (sum.numPlugins, 2);
    EXPECT_EQ (sum.numHidden, 1);
    EXPECT_EQ (sum.numExcludedFromSync, 0);
    EXPECT_EQ (sum.numByStatus[ProductEntry::Status::upToDate], 1);
    EXPECT_EQ (sum.numByStatus[ProductEntry::Status::notFound], 1);
    EXPECT_FALSE (sum.numByStatus.contains (ProductEntry::Status::unsynced));
    EXPECT_EQ (sum.numByFormat[PluginFormat::Type::VST3], 1);
    EXPECT_EQ (sum.numByFormat[PluginFormat::Type::CLAP], 1);
}
