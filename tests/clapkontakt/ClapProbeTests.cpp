// These tests load CLAP modules into the test process: only the modules that
// return, crash-free, from every call. The crashing and hanging ones are scanned
// through the scanner program (ClapProgramTests.cpp).

#include "ClapFixtures.h"
#include "support/TemporaryFolder.h"

#include "zarvo/scanner/ClapProbe.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

using zarvo::test::clapFixture;

namespace
{
/** The calls a fixture module has received since the last reset; the module must be loaded. */
struct FixtureCalls
{
    // Opening the same file the probe opens gives a handle to the same loaded library, so the call
    // log read here is the one the probe's calls write to; holding the handle keeps the module and
    // its log loaded after the probe closes its own, and reset clears calls left from earlier
    // tests.
    explicit FixtureCalls (const juce::File& module)
    {
        handle = dlopen (module.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE (handle, nullptr) << dlerror();
        reset();
    }

    ~FixtureCalls() { if (handle != nullptr) dlclose (handle); }

    juce::String get() const
    {
        using Events = const char* (*)();
        // Gives an empty string when the module could not be opened, so the comparison then fails
        // as a mismatch.
        return handle == nullptr ? juce::String() : juce::String (reinterpret_cast<Events> (dlsym (handle, "zarvo_clap_fixture_events")) ());
    }

    void reset() const
    {
        using Reset = void (*)();

        if (handle != nullptr)
            reinterpret_cast<Reset> (dlsym (handle, "zarvo_clap_fixture_reset")) ();
    }

    void* handle = nullptr;
};

// One row per descriptor, in the factory's order.
struct Expected
{
    const char* name;
    const char* descriptiveName;
    const char* manufacturer;
    const char* version;
    const char* category;
    bool isInstrument;
    int uniqueId; // worked out by hand from the id text, so a changed hash shows
};
} // namespace

TEST (ClapProbe, ListsEveryDescriptorOfAModuleInFactoryOrder)
{
    const auto module = clapFixture ("multi");
    FixtureCalls calls (module);

    const auto probed = zarvo::probeClapFile (module);
    EXPECT_FALSE (probed.failed()) << probed.error;
    const auto& descriptions = probed.descriptions;

    // The last descriptor has only empty texts yet still becomes a description; its uniqueId is
    // the same as the first row's.
    const Expected expected[] = {
        { "Zarvo Clap Synth", "A test instrument", "Clap Fixture Works", "1.2.3", "Instrument", true, 658136048 },
        { "Zarvo Clap Delay", "", "Clap Fixture Works", "0.9.1", "Effect", false, -923398291 },
        { "Effect Synth", "Effect with a synthesizer inside", "Clap Fixture Works", "2.0", "Instrument", true, -814733138 },
        { "\xc3\x9c" "ber <Klang> & \"\xce\xa9\" \xe9\x9f\xb3", "Tab\tand <b>bold</b> & 'quotes'", "", "", "Effect", false, -306070099 },
        { "Case Check", "", "Clap Fixture Works", "3", "Effect", false, -860701526 },
        { "", "", "", "", "Instrument", true, 658136048 },
    };

    // ASSERT stops the test here, so the loop never indexes expected past its end.
    ASSERT_EQ (descriptions.size(), std::size (expected));

    for (size_t i = 0; i < descriptions.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& d = descriptions[i];
        EXPECT_EQ (d.name, juce::String::fromUTF8 (expected[i].name));
        EXPECT_EQ (d.descriptiveName, juce::String::fromUTF8 (expected[i].descriptiveName));
        EXPECT_EQ (d.manufacturerName, expected[i].manufacturer);
        EXPECT_EQ (d.version, expected[i].version);
        EXPECT_EQ (d.category, expected[i].category);
        EXPECT_EQ (d.isInstrument, expected[i].isInstrument);
        EXPECT_EQ (d.uniqueId, expected[i].uniqueId);
        EXPECT_EQ (d.pluginFormatName, "CLAP");
        // Every description points at the module file itself, whichever descriptor it came from.
        EXPECT_EQ (d.fileOrIdentifier, module.getFullPathName());
        EXPECT_EQ (d.numInputChannels, 0);
        // The probe leaves the modification time at the default Time.
        EXPECT_EQ (d.lastFileModTime, juce::Time());
    }

    // The entry is initialised with the module's path, asked for the plug-in factory
    // only, and de-initialised; no plug-in is created.
    EXPECT_EQ (calls.get(), "init:" + module.getFullPathName()
                                + ";factory:clap.plugin-factory;count;descriptor0;descriptor1;descriptor2;"
                                  "descriptor3;descriptor4;descriptor5;deinit;");
}

TEST (ClapProbe, ModulesThatListLittleOrNothingAreStillScanned)
{
    struct Case
    {
        const char* module;
        size_t count;
        const char* calls;
    };

    // empty lists no descriptor; for nullsecond the probe asks for descriptor 1, keeps only one
    // description, asks for nothing more and still de-initialises.
    const Case cases[] = {
        { "empty", 0, ";factory:clap.plugin-factory;count;deinit;" },
        { "nullsecond", 1, ";factory:clap.plugin-factory;count;descriptor0;descriptor1;deinit;" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.module);
        const auto module = clapFixture (c.module);
        FixtureCalls calls (module);

        const auto probed = zarvo::probeClapFile (module);
        EXPECT_FALSE (probed.failed()) << probed.error;
        EXPECT_EQ (probed.descriptions.size(), c.count);
        // Every call log starts with init and the module's path, so only the rest differs between
        // the cases.
        EXPECT_EQ (calls.get(), "init:" + module.getFullPathName() + c.calls);
    }
}

TEST (ClapProbe, ModulesThatCannotBeListedFailWithTheReason)
{
    zarvo::test::TemporaryFolder temp;
    const auto notAModule = temp / "NotAModule.clap";
    ASSERT_TRUE (notAModule.replaceWithText ("this is text, not a shared object"));

    struct Case
    {
        juce::File module;
        juce::String reason;
        const char* calls; // after "init:<path>"; null when the module is never entered
    };

    // The last three are not fixture modules: a text file, a path that does not exist and a
    // folder; none of them has a call log.
    const Case cases[] = {
        { clapFixture ("initfalse"), "CLAP module refused to initialise: ", ";" }, // neither factory nor deinit
        { clapFixture ("nofactory"), "No CLAP plug-in factory in ", ";factory:clap.plugin-factory;deinit;" },
        { clapFixture ("noentry"), "No clap_entry exported by ", nullptr },
        { notAModule, "Failed to load CLAP module ", nullptr },
        { temp / "Missing.clap", "Not a CLAP module file: ", nullptr },
        { temp.getFolder(), "Not a CLAP module file: ", nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.module.getFullPathName());
        // Only files in the fixture folder export the log functions, so only they get a
        // FixtureCalls; the temporary files would not load.
        const auto isFixture = c.module.getParentDirectory() == clapFixture ("multi").getParentDirectory();
        std::unique_ptr<FixtureCalls> calls (isFixture ? new FixtureCalls (c.module) : nullptr);

        const auto probed = zarvo::probeClapFile (c.module);
        EXPECT_TRUE (probed.failed());
        EXPECT_TRUE (probed.descriptions.empty());
        EXPECT_TRUE (probed.error.startsWith (c.reason)) << probed.error;
        EXPECT_TRUE (probed.error.contains (c.module.getFullPathName())) << probed.error;

        if (calls != nullptr)
        {
            // A null calls entry means the module is loaded but never entered, so its log stays
            // empty after the reset.
            EXPECT_EQ (calls->get(), c.calls == nullptr ? juce::String() : "init:" + c.module.getFullPathName() + c.calls);
        }

        // scanClapFile also gives no descriptions for each of these files.
        EXPECT_TRUE (zarvo::scanClapFile (c.module).empty());
    }
}

TEST (ClapProbe, DescriptorTextsAreTrimmedAndFeaturesMatchedExactly)
{
    // A repeated feature and a padded one: the set holds each feature once, after trimming.
    const char* const features[] = { "audio-effect", " synth ", "audio-effect", nullptr };
    // Only the exact lowercase feature text counts; these variants in case and wording do not make
    // an instrument.
    const char* const wrongCase[] = { "Synthesizer", "INSTRUMENT", nullptr };
    // Vendor and the three url fields are null and version is blank; the checks below show that
    // each comes out as an empty string.
    zarvo::clap::clap_plugin_descriptor descriptor { { 1, 0, 0 }, " com.example.x ", "\n Name\t", nullptr, nullptr,
                                                     nullptr, nullptr, "  ", " Desc ", features };

    const zarvo::CLAPPluginInfo info (&descriptor);
    EXPECT_EQ (info.id, "com.example.x");
    EXPECT_EQ (info.name, "Name");
    EXPECT_EQ (info.vendor, "");
    EXPECT_EQ (info.version, "");
    EXPECT_EQ (info.description, "Desc");
    EXPECT_EQ (info.features, (std::unordered_set<juce::String> { "audio-effect", "synth" }));
    // With the trimmed synth feature present the description is an instrument.
    EXPECT_TRUE (info.toPluginDescription().isInstrument);

    descriptor.features = wrongCase;
    EXPECT_FALSE (zarvo::CLAPPluginInfo (&descriptor).toPluginDescription().isInstrument);
    // Without any matching instrument feature the category is Effect.
    EXPECT_EQ (zarvo::CLAPPluginInfo (&descriptor).toPluginDescription().category, "Effect");
}
