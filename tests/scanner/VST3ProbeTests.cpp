/*
 * Tests the in-process VST3 probe by scanning fixture bundles and checking the descriptions it
 * returns. Results are compared with expected names, categories and ids, with JUCE's own VST3
 * host, and between the loaded factory and module-info JSON. Helpers copy fixture bundles and
 * write moduleinfo.json files into temporary folders, so module information can be tested with or
 * without a loadable module. Expected unique ids are built from a fixture's four 32-bit words:
 * idText turns them into 32 hex digits, and VST3ClassId parses and hashes that text. Some tests
 * change bundle layouts or folder permissions on disk and restore them before the checks that
 * follow.
 */
#include "zarvo/scanner/VST3ClassId.h"
#include "zarvo/scanner/VST3Probe.h"
#include "support/TemporaryFolder.h"
#include "support/WithoutAccessOverride.h"

#include "FixtureClassIds.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using namespace zarvo;
namespace fx = zarvo::fixtures;

// Every fixture bundle is looked up by name under the folder named by the ZARVO_VST3_FIXTURES_DIR
// macro.
const juce::File fixtures { ZARVO_VST3_FIXTURES_DIR };

juce::File bundle (const juce::String& name) { return fixtures.getChildFile (name + ".vst3"); }

// Renders a fixture id as the 32-digit text that VST3ClassId::fromString accepts.
juce::String idText (const fx::FixtureClassId& id)
{
    // Each word is padded to 8 digits so the four always join to exactly 32. For example, a word
    // of 1 becomes "00000001" instead of "1", which would make the text too short to parse.
    return juce::String::toHexString ((int) id.l1).paddedLeft ('0', 8) + juce::String::toHexString ((int) id.l2).paddedLeft ('0', 8)
         + juce::String::toHexString ((int) id.l3).paddedLeft ('0', 8) + juce::String::toHexString ((int) id.l4).paddedLeft ('0', 8);
}

// Computes the uniqueId a description should carry, using the same text form and hash the
// scanner's output is compared against.
int32_t uniqueIdOf (const fx::FixtureClassId& id)
{
    return VST3ClassId::getUniqueIdHash (*VST3ClassId::fromString (idText (id)));
}

/** A copy of a fixture bundle under another folder, to add or change files in it. */
juce::File copyBundle (const juce::String& name, const juce::File& into, const juce::String& newName = {})
{
    // An empty newName keeps the fixture's name.
    const auto copyName = newName.isNotEmpty() ? newName : name;
    const auto target = into.getChildFile (copyName + ".vst3");
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void. A failed copy is reported and the target is still returned.
    EXPECT_TRUE (bundle (name).copyDirectoryTo (target));

    // When the copy is renamed, the library inside is renamed to match, so it is still the library
    // named after its bundle.
    if (copyName != name)
    {
        const auto arch = target.getChildFile ("Contents").getChildFile (getVST3ModuleArchitectureFolder());
        EXPECT_TRUE (arch.getChildFile (name + ".so").moveFileTo (arch.getChildFile (copyName + ".so")));
    }

    return target;
}

// Builds a minimal moduleinfo.json with a factory vendor and the given class objects joined by
// commas. Values are spliced in without escaping, so callers pass plain text.
juce::String moduleInfoJson (std::initializer_list<juce::String> classes, const juce::String& vendor = "Json Vendor")
{
    return "{ \"Name\": \"X\", \"Version\": \"1.0\", \"Factory Info\": { \"Vendor\": \"" + vendor + "\" }, \"Classes\": [ "
         + juce::StringArray (classes).joinIntoString (", ") + " ] }";
}

// subCategories is the raw content of a JSON array. For example, "\"Fx\", \"Delay\"" gives two
// entries, and "" gives an empty array.
juce::String classJson (const juce::String& cid, const juce::String& name, const juce::String& subCategories,
                        const juce::String& category = "Audio Module Class", const juce::String& version = "2.5")
{
    return "{ \"CID\": \"" + cid + "\", \"Category\": \"" + category + "\", \"Name\": \"" + name
         + "\", \"Vendor\": \"Class Vendor\", \"Version\": \"" + version + "\", \"Sub Categories\": [ " + subCategories + " ] }";
}

// Writes moduleinfo.json under Contents/Resources, or directly under Contents when inResources is
// false, so both places can be tested.
void writeModuleInfo (const juce::File& bundleFolder, const juce::String& json, bool inResources = true)
{
    auto target = bundleFolder.getChildFile ("Contents");

    if (inResources)
        target = target.getChildFile ("Resources");

    // A fatal assertion here leaves only this helper, but gtest still marks the calling test as
    // failed.
    ASSERT_TRUE (target.createDirectory());
    ASSERT_TRUE (target.getChildFile ("moduleinfo.json").replaceWithText (json));
}
} // namespace

// Ids are accepted only as exactly 32 hex digits in either letter case. One digit short, one digit
// too many, a non-hex digit or empty text all give no value.
TEST (VST3ClassId, ReadsOnlyThirtyTwoHexDigits)
{
    EXPECT_TRUE (VST3ClassId::fromString ("5A4152564F44454C4159000100000001").has_value());
    EXPECT_TRUE (VST3ClassId::fromString ("5a4152564f44454c4159000100000001").has_value());
    EXPECT_FALSE (VST3ClassId::fromString ("5A4152564F44454C415900010000000").has_value());
    EXPECT_FALSE (VST3ClassId::fromString ("5A4152564F44454C41590001000000011").has_value());
    EXPECT_FALSE (VST3ClassId::fromString ("5A4152564F44454C41590001000000G1").has_value());
    EXPECT_FALSE (VST3ClassId::fromString ("").has_value());

    EXPECT_EQ (VST3ClassId::getUniqueIdHash (*VST3ClassId::fromString (juce::String::repeatedString ("0", 32))), 0);

    // ((1 * 31 + 2) * 31 + 3) * 31 + 4
    EXPECT_EQ (VST3ClassId::getUniqueIdHash (*VST3ClassId::fromString ("00000001000000020000000300000004")), 31810);
}

TEST (VST3Probe, FactoryListsItsAudioClasses)
{
    // Scanning the multi-class fixture without copying it, so every path checked below is the
    // fixture's own.
    const auto descriptions = scanVST3FileInProcess (bundle ("ZarvoMulti").getFullPathName());

    // The controller, the second "Zarvo Synth" by letter case and the class whose id hashes to 0 are left out.
    ASSERT_EQ (descriptions.size(), 3u);

    // Rows in the order the scan is expected to return the audio classes.
    struct Expected { juce::String name, category, version; bool instrument; fx::FixtureClassId id; };
    const Expected expected[] = {
        { "Zarvo Delay", "Effect|Delay", "1.2.3", false, fx::delayId },
        { "Zarvo Synth", "Instrument|Synth", "2.0.0.7", true, fx::synthId },
        { juce::String::fromUTF8 ("Zarvo Filt\xc3\xa9r"), "Filter|Effect", "0.1", false, fx::filterId },
    };

    for (size_t i = 0; i < 3; ++i)
    {
        const auto& d = descriptions[i];
        EXPECT_EQ (d.name, expected[i].name);
        EXPECT_EQ (d.descriptiveName, expected[i].name);
        EXPECT_EQ (d.category, expected[i].category);
        EXPECT_EQ (d.version, expected[i].version);
        EXPECT_EQ (d.isInstrument, expected[i].instrument);
        EXPECT_EQ (d.manufacturerName, "Zarvo Fixtures");
        EXPECT_EQ (d.pluginFormatName, "VST3");
        // Each id is derived through uniqueIdOf, so a change in the hash or the text form shows up
        // here and in the scanner alike.
        EXPECT_EQ (d.uniqueId, uniqueIdOf (expected[i].id));
        // The file is the bundle that was asked about, not the module loaded from inside it.
        EXPECT_EQ (d.fileOrIdentifier, bundle ("ZarvoMulti").getFullPathName());
        // The probe leaves channel counts at zero for these classes.
        EXPECT_EQ (d.numInputChannels, 0);
    }
}

TEST (VST3Probe, UniqueIdsMatchJuceAndModuleInfo)
{
    // Sets up JUCE's GUI and message system for JUCE's VST3 host for this test only, and shuts it
    // down when the test ends.
    const juce::ScopedJuceInitialiser_GUI juce;

    juce::OwnedArray<juce::PluginDescription> fromJuce;
    juce::VST3PluginFormat().findAllTypesForFile (fromJuce, bundle ("ZarvoMulti").getFullPathName());
    const auto fromFactory = scanVST3FileInProcess (bundle ("ZarvoMulti").getFullPathName());

    ASSERT_EQ (fromJuce.size(), 3);
    ASSERT_EQ (fromFactory.size(), 3u);

    // Compared index by index, so JUCE and the factory scan must list the classes in the same
    // order.
    for (size_t i = 0; i < fromFactory.size(); ++i)
    {
        const auto& juceDescription = *fromJuce[(int) i];
        EXPECT_EQ (fromFactory[i].uniqueId, juceDescription.uniqueId) << fromFactory[i].name;
        EXPECT_EQ (fromFactory[i].deprecatedUid, juceDescription.deprecatedUid) << fromFactory[i].name;
        EXPECT_EQ (fromFactory[i].name, juceDescription.name);
        // JUCE's host keeps the SDK's "Fx"; here it reads "Effect".
        EXPECT_EQ (fromFactory[i].category, juceDescription.category.replace ("Fx", "Effect")) << fromFactory[i].name;
        EXPECT_EQ (fromFactory[i].isInstrument, juceDescription.isInstrument) << fromFactory[i].name;
        EXPECT_EQ (fromFactory[i].version, juceDescription.version) << fromFactory[i].name;
        EXPECT_EQ (fromFactory[i].manufacturerName, juceDescription.manufacturerName) << fromFactory[i].name;
    }

    // The same classes described by module information, ids written in either letter case.
    zarvo::test::TemporaryFolder temp;
    const auto described = temp / "Described.vst3";
    // Same three ids as the factory classes but with different names and sub-categories, so only
    // the ids should agree. The synth id is written in lower case to show letter case does not
    // change the hash.
    writeModuleInfo (described, moduleInfoJson ({ classJson (idText (fx::delayId), "A", "\"Fx\""),
                                                  classJson (idText (fx::synthId).toLowerCase(), "B", "\"Fx\""),
                                                  classJson (idText (fx::filterId), "C", "\"Fx\"") }));

    const auto fromInfo = readModuleInfo (described);
    ASSERT_EQ (fromInfo.size(), 3u);

    // Both ids must match, so module info and the loaded factory derive uniqueId and deprecatedUid
    // in the same way.
    for (size_t i = 0; i < fromInfo.size(); ++i)
    {
        EXPECT_EQ (fromInfo[i].uniqueId, fromFactory[i].uniqueId);
        EXPECT_EQ (fromInfo[i].deprecatedUid, fromFactory[i].deprecatedUid);
    }
}

TEST (VST3Probe, FactoryDetailsByInterfaceLevel)
{
    // Without the detail interfaces the category is the class category itself.
    const auto basic = scanVST3FileInProcess (bundle ("ZarvoBasicFactory").getFullPathName());
    // The basic fixture has no sub-categories or version to report, so the class category stands
    // in for the category, and the instrument flag stays false.
    ASSERT_EQ (basic.size(), 3u);
    EXPECT_EQ (basic[0].category, "Audio Module Class");
    EXPECT_TRUE (basic[0].version.isEmpty());
    EXPECT_FALSE (basic[1].isInstrument);

    // The level-2 fixture supplies sub-categories and a version, giving the same values ZarvoMulti
    // reports.
    const auto level2 = scanVST3FileInProcess (bundle ("ZarvoFactory2").getFullPathName());
    ASSERT_EQ (level2.size(), 3u);
    EXPECT_EQ (level2[0].category, "Effect|Delay");
    EXPECT_EQ (level2[1].version, "2.0.0.7");
    EXPECT_TRUE (level2[1].isInstrument);

    // An empty factory vendor gives way to the class's own.
    const auto single = scanVST3FileInProcess (bundle ("ZarvoSingle").getFullPathName());
    ASSERT_EQ (single.size(), 1u);
    EXPECT_EQ (single[0].manufacturerName, "Single Vendor");
    EXPECT_EQ (single[0].category, "Effect");
    // The single class's id goes through the same hash as the multi-class fixture's.
    EXPECT_EQ (single[0].uniqueId, uniqueIdOf (fx::singleId));
}

TEST (VST3Probe, OneCategoryRuleForFactoryAndModuleInfo)
{
    // The sub-categories as written, with each that is exactly "Fx" read as "Effect"; the
    // class category when there are none; an instrument when "Instrument" appears in any
    // letter case.
    struct Case { juce::StringArray subCategories; const char* category; bool instrument; };

    // Traced with the last two real rows. "  Fx" is trimmed to "Fx" and so becomes "Effect". In
    // the Fxx row only the final exact "Fx" changes, while "FX" and "Fx Delay" stay as written,
    // and the empty entry stays an empty field between two bars.
    const Case cases[] = {
        { { "Spatial", "Fx", "Up-Downmix", "Instrument" }, "Spatial|Effect|Up-Downmix|Instrument", true },
        { { "Fx", "Delay" }, "Effect|Delay", false },
        { { "Fx" }, "Effect", false },
        { { "Instrument", "Fx" }, "Instrument|Effect", true },
        { { "fx", "Delay" }, "fx|Delay", false },
        { { "Synth", "instrument" }, "Synth|instrument", true },
        { { "Delay", "Fx" }, "Delay|Effect", false },
        { { "  Fx", "Reverb  " }, "Effect|Reverb", false },
        { { "Fxx", "Fx Delay", "FX", "", "Fx" }, "Fxx|Fx Delay|FX||Effect", false },
        { {}, "Audio Module Class", false },
    };

    // A fixed id: only category, instrument flag and vendor are checked here, not uniqueId.
    Steinberg::TUID id {};
    id[3] = 1;
    // The class category given here is what the category falls back to when a case has no
    // sub-categories.
    const Steinberg::PClassInfo info (id, 0, "Audio Module Class", "Name");

    for (const auto& c : cases)
    {
        const auto text = c.subCategories.joinIntoString ("|");

        // The factory form carries sub-categories as one bar-joined string, while module info
        // below holds them as a list. The same case therefore exercises both input shapes.
        const Steinberg::PClassInfo2 info2 (id, 0, "Audio Module Class", "Name", 0, text.toRawUTF8(), "Vendor", "1.0", "VST 3");
        juce::PluginDescription fromFactory;
        // The manufacturer checked below comes from the vendor in info2.
        classInfoToPluginDescription (fromFactory, juce::File ("/m.so"), "", "Name", info, &info2, nullptr);

        VST3ModuleInfo moduleInfo;
        moduleInfo.classes.push_back ({ idText (fx::delayId), "Audio Module Class", "Name", "Vendor", "1.0", c.subCategories });
        const auto fromModuleInfo = moduleInfoToPluginDescriptions (juce::File ("/m.vst3"), moduleInfo);
        ASSERT_EQ (fromModuleInfo.size(), 1u);

        // Both descriptions must give the same category and instrument flag for every case, so the
        // two paths share one rule.
        for (const auto* description : { static_cast<const juce::PluginDescription*> (&fromFactory), &fromModuleInfo[0] })
        {
            EXPECT_EQ (description->category, c.category) << text;
            EXPECT_EQ (description->isInstrument, c.instrument) << text;
        }

        EXPECT_EQ (fromFactory.manufacturerName, "Vendor");
    }
}

TEST (VST3Probe, ClassesWhoseBasicInfoFailsAreReadFromTheNewerCalls)
{
    // ZarvoMulti's scan is the reference; each fixture below must reproduce it field by field.
    const auto expected = scanVST3FileInProcess (bundle ("ZarvoMulti").getFullPathName());
    ASSERT_EQ (expected.size(), 3u);

    for (const auto* name : { "ZarvoNoClassInfo", "ZarvoNoClassInfo2" })
    {
        // probeVST3File reports an error alongside the descriptions, so a silent partial result
        // would still be caught by failed().
        const auto found = probeVST3File (bundle (name));
        EXPECT_FALSE (found.failed()) << found.error;
        ASSERT_EQ (found.descriptions.size(), expected.size()) << name;

        for (size_t i = 0; i < expected.size(); ++i)
        {
            const auto& d = found.descriptions[i];
            EXPECT_EQ (d.name, expected[i].name) << name;
            EXPECT_EQ (d.uniqueId, expected[i].uniqueId) << name;
            EXPECT_EQ (d.category, expected[i].category) << name;
            EXPECT_EQ (d.version, expected[i].version) << name;
            EXPECT_EQ (d.isInstrument, expected[i].isInstrument) << name;
        }
    }
}

TEST (VST3Probe, ModuleInfoIsUsedWithoutLoadingTheModule)
{
    // The module of this bundle crashes when loaded: the answer must come from its json.
    const auto descriptions = scanVST3FileInProcess (bundle ("ZarvoJsonOnly").getFullPathName());

    // Both classes come from the JSON, with the factory vendor and each class's own version.
    ASSERT_EQ (descriptions.size(), 2u);
    EXPECT_EQ (descriptions[0].name, "Json Delay");
    EXPECT_EQ (descriptions[0].category, "Effect|Delay");
    EXPECT_EQ (descriptions[0].manufacturerName, "Zarvo Json Vendor");
    EXPECT_EQ (descriptions[0].version, "3.1.4");
    EXPECT_FALSE (descriptions[0].isInstrument);
    EXPECT_EQ (descriptions[0].uniqueId, uniqueIdOf (fx::delayId));
    EXPECT_EQ (descriptions[0].fileOrIdentifier, bundle ("ZarvoJsonOnly").getFullPathName());
    EXPECT_EQ (descriptions[1].name, "Json Synth");
    EXPECT_EQ (descriptions[1].category, "Instrument|Synth");
    EXPECT_TRUE (descriptions[1].isInstrument);
    EXPECT_EQ (descriptions[1].version, "3.1.5");
}

TEST (VST3Probe, ModuleInfoPlacesAndRules)
{
    zarvo::test::TemporaryFolder temp;

    // Five classes in: the controller class is expected to be dropped, leaving four. A lowercase
    // "instrument" sub-category still marks an instrument, and a class with no sub-categories
    // takes the class category.
    const auto json = moduleInfoJson ({
        classJson (idText (fx::delayId), "One", "\"Fx\", \"Delay\""),
        classJson (idText (fx::controllerId), "Controller", "", "Component Controller Class"),
        classJson (idText (fx::synthId), "Two", "\"Instrument\", \"Synth\""),
        classJson (idText (fx::filterId), "Three", "\"instrument\""),
        classJson (idText (fx::singleId), "Four", ""),
    });

    // Each placement gets its own bundle folder, so a file in one place cannot satisfy the other
    // case.
    for (const auto inResources : { true, false })
    {
        const auto folder = temp / (inResources ? "InResources.vst3" : "InContents.vst3");
        writeModuleInfo (folder, json, inResources);

        const auto descriptions = scanVST3FileInProcess (folder.getFullPathName());
        ASSERT_EQ (descriptions.size(), 4u);
        EXPECT_EQ (descriptions[0].category, "Effect|Delay");
        EXPECT_FALSE (descriptions[0].isInstrument);
        EXPECT_EQ (descriptions[1].category, "Instrument|Synth");
        EXPECT_TRUE (descriptions[1].isInstrument);
        EXPECT_EQ (descriptions[2].category, "instrument");
        EXPECT_TRUE (descriptions[2].isInstrument);
        EXPECT_EQ (descriptions[3].category, "Audio Module Class");
        // The factory vendor from the JSON is reported rather than the class's "Class Vendor". The
        // version comes from the class itself.
        EXPECT_EQ (descriptions[3].manufacturerName, "Json Vendor");
        EXPECT_EQ (descriptions[3].version, "2.5");
    }
}

TEST (VST3Probe, ModuleInfoWithoutUsableClassesFallsBackToTheModule)
{
    zarvo::test::TemporaryFolder temp;

    // Four ways module info is unusable: a 31-digit id, only a controller class, text that is not
    // JSON, and JSON that is not an object.
    const juce::String unusable[] = {
        moduleInfoJson ({ classJson (idText (fx::delayId).dropLastCharacters (1), "Short Id", "\"Fx\"") }),
        moduleInfoJson ({ classJson (idText (fx::delayId), "Controller Only", "", "Component Controller Class") }),
        "{ this is not json",
        "[ 1, 2, 3 ]",
    };

    for (const auto& json : unusable)
    {
        // A fresh, unused folder per case, so each copy holds only its own moduleinfo.json.
        const auto copy = copyBundle ("ZarvoSingle", temp.getFolder().getNonexistentChildFile ("case", "", false));
        writeModuleInfo (copy, json);

        const auto descriptions = scanVST3FileInProcess (copy.getFullPathName());
        ASSERT_EQ (descriptions.size(), 1u) << json;
        // This name comes from loading the module, showing the scan fell back from the JSON.
        EXPECT_EQ (descriptions[0].name, "Zarvo Single");
    }
}

TEST (VST3Probe, ModuleOfABundleForThisMachine)
{
    zarvo::test::TemporaryFolder temp;
    const auto arch = getVST3ModuleArchitectureFolder();

    // A renamed bundle keeps its module's old name: the only library there is the module.
    const auto renamed = temp / "Renamed.vst3";
    ASSERT_TRUE (bundle ("ZarvoSingle").copyDirectoryTo (renamed));
    const auto module = renamed.getChildFile ("Contents/" + arch + "/ZarvoSingle.so");
    EXPECT_EQ (findVST3ModuleFiles (renamed.getFullPathName()), juce::StringArray (module.getFullPathName()));
    EXPECT_EQ (scanVST3FileInProcess (renamed.getFullPathName()).size(), 1u);

    // With several libraries, only the one named after the bundle is the module.
    ASSERT_TRUE (module.copyFileTo (renamed.getChildFile ("Contents/" + arch + "/helper.so")));
    EXPECT_TRUE (findVST3ModuleFiles (renamed.getFullPathName()).isEmpty());
    // Adding a library named after the bundle makes that one the module, and the helper library is
    // ignored.
    ASSERT_TRUE (module.copyFileTo (renamed.getChildFile ("Contents/" + arch + "/Renamed.so")));
    EXPECT_EQ (findVST3ModuleFiles (renamed.getFullPathName()),
               juce::StringArray (renamed.getChildFile ("Contents/" + arch + "/Renamed.so").getFullPathName()));

    // Modules for other machines are not this machine's.
    const auto windowsOnly = temp / "WindowsOnly.vst3";
    // An architecture folder for another machine; its file is not this machine's module, so
    // nothing is found.
    ASSERT_TRUE (windowsOnly.getChildFile ("Contents/x86_64-win").createDirectory());
    ASSERT_TRUE (windowsOnly.getChildFile ("Contents/x86_64-win/WindowsOnly.vst3").replaceWithText ("MZ"));
    EXPECT_TRUE (findVST3ModuleFiles (windowsOnly.getFullPathName()).isEmpty());
}

TEST (VST3Probe, PlainModuleFileIsLoadedDirectly)
{
    zarvo::test::TemporaryFolder temp;
    const auto plain = temp / "Plain.vst3";
    // A single library file named with the .vst3 extension, not a bundle folder.
    ASSERT_TRUE (bundle ("ZarvoSingle").getChildFile ("Contents/" + getVST3ModuleArchitectureFolder() + "/ZarvoSingle.so").copyFileTo (plain));

    // Such a file is itself the module, and the description names it directly.
    EXPECT_EQ (findVST3ModuleFiles (plain.getFullPathName()), juce::StringArray (plain.getFullPathName()));

    const auto descriptions = scanVST3FileInProcess (plain.getFullPathName());
    ASSERT_EQ (descriptions.size(), 1u);
    EXPECT_EQ (descriptions[0].fileOrIdentifier, plain.getFullPathName());
}

TEST (VST3Probe, WhatCountsAsAVST3File)
{
    zarvo::test::TemporaryFolder temp;
    // A folder whose extension is in upper case still counts, so the extension check ignores
    // letter case.
    const auto upper = temp / "Upper.VST3";
    ASSERT_TRUE (upper.createDirectory());
    const auto other = temp / "Other.clap";
    ASSERT_TRUE (other.create());

    EXPECT_TRUE (isVST3File (bundle ("ZarvoMulti").getFullPathName()));
    EXPECT_TRUE (isVST3File (upper.getFullPathName()));
    // The extension alone is not enough: a path that does not exist is not a VST3 file.
    EXPECT_FALSE (isVST3File ((temp / "Missing.vst3").getFullPathName()));
    EXPECT_FALSE (isVST3File (other.getFullPathName()));

    // Not a VST3 file at all: an error that says so, and nothing found.
    for (const auto& path : { other.getFullPathName(), (temp / "Missing.vst3").getFullPathName() })
    {
        // The error gives the exact path, and scanVST3FileInProcess yields no descriptions for it.
        const auto notVst3 = probeVST3FileInProcess (path);
        EXPECT_EQ (notVst3.error, "Not a VST3 module: " + path);
        EXPECT_TRUE (notVst3.descriptions.empty());
        EXPECT_TRUE (scanVST3FileInProcess (path).empty());
    }
}

TEST (VST3Probe, FilesThatCannotBeLoadedSayWhy)
{
    zarvo::test::TemporaryFolder temp;
    // A bundle with only a folder for another architecture, so there is no module for this
    // machine.
    const auto noModule = temp / "NoModule.vst3";
    ASSERT_TRUE (noModule.getChildFile ("Contents/x86_64-win").createDirectory());
    // A plain text file with the right extension, which is taken as a module file but cannot be
    // loaded.
    const auto notALibrary = temp / "Text.vst3";
    ASSERT_TRUE (notALibrary.replaceWithText ("not a library"));

    struct Case { juce::File file; juce::String errorPart; };

    const Case cases[] = {
        { bundle ("ZarvoEntryFails"), "entry function" },
        { bundle ("ZarvoNoFactory"), "No plug-in factory" },
        { noModule, "No module for " + getVST3ModuleArchitectureFolder() },
        { notALibrary, "Could not load " + notALibrary.getFullPathName() },
    };

    for (const auto& c : cases)
    {
        const auto result = probeVST3File (c.file);
        EXPECT_TRUE (result.failed()) << c.file.getFullPathName();
        EXPECT_TRUE (result.error.contains (c.errorPart)) << result.error;
        EXPECT_TRUE (result.descriptions.empty());
        // The description-only scan drops the error and just returns nothing.
        EXPECT_TRUE (scanVST3FileForDescriptions (c.file).empty());
    }

    // A module that loads and declares nothing is an empty scan, not an error.
    const auto empty = probeVST3File (bundle ("ZarvoEmpty"));
    EXPECT_FALSE (empty.failed()) << empty.error;
    EXPECT_TRUE (empty.descriptions.empty());
}

TEST (VST3Probe, ABundleWhoseFoldersCannotBeReadSaysSo)
{
    zarvo::test::TemporaryFolder temp;
    const auto copy = temp / "Locked.vst3";
    ASSERT_TRUE (bundle ("ZarvoSingle").copyDirectoryTo (copy));
    const auto contents = copy.getChildFile ("Contents");

    // Each folder on the way to the module in turn; root reads any folder, so the probe runs
    // on a thread that the permissions hold.
    for (const auto& folder : { copy, contents, contents.getChildFile (getVST3ModuleArchitectureFolder()) })
    {
        SCOPED_TRACE (folder.getFullPathName());
        // Mode 0 removes read and search permission, so the probe can neither list nor enter the
        // folder.
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0), 0);

        ProbeResult result;
        // Permissions are restored right after the probe and before any assertion. A failed check
        // therefore cannot leave the folder locked for the next iteration or for removal of the
        // temporary folder.
        const auto dropped = zarvo::test::runWithoutAccessOverride ([&] { result = probeVST3FileInProcess (copy.getFullPathName()); });
        ::chmod (folder.getFullPathName().toRawUTF8(), 0755);

        ASSERT_EQ (dropped, "");
        EXPECT_TRUE (result.failed());
        // The message names the folder that was locked, with the same wording at every level.
        EXPECT_EQ (result.error, "Cannot read the folder " + folder.getFullPathName() + ": permission denied");
    }

    // Readable again, the same bundle loads.
    EXPECT_EQ (probeVST3FileInProcess (copy.getFullPathName()).descriptions.size(), 1u);
}

TEST (VST3Probe, DescriptionsTravelFlat)
{
    // The description-only scan is compared with the richer in-process scan.
    const auto descriptions = scanVST3FileForDescriptions (bundle ("ZarvoMulti"));
    ASSERT_EQ (descriptions.size(), 3u);

    for (const auto& d : descriptions)
    {
        EXPECT_EQ (d.pluginFormatName, "VST3");
        // Times stay default and deprecatedUid is zero here, while uniqueId is still set for every
        // class.
        EXPECT_EQ (d.lastFileModTime, juce::Time());
        EXPECT_EQ (d.lastInfoUpdateTime, juce::Time());
        EXPECT_EQ (d.deprecatedUid, 0);
        EXPECT_NE (d.uniqueId, 0);
    }

    // scanVST3File gives the same classes in the same order, with name, instrument flag and
    // uniqueId.
    const auto infos = scanVST3File (bundle ("ZarvoMulti"));
    ASSERT_EQ (infos.size(), 3u);
    EXPECT_EQ (infos[1].name, "Zarvo Synth");
    EXPECT_TRUE (infos[1].isInstrument);
    EXPECT_EQ (infos[1].uniqueId, uniqueIdOf (fx::synthId));
}
