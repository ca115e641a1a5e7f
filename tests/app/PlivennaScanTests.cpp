// Scanning through the real program: the test build of Plivenna (the program with a read-only
// remote that tells what it shows) in a private network namespace with the web service
// stand-in, driven through real pointer and key events under Xvfb. Its search paths point at
// copies of the fixture plug-ins in the test's own home, good ones and a crashing and a
// hanging one among them; its installed Kontakt libraries are recorded in the test's own
// shared documents folder.

#include "ProgramUnderTest.h"

#include "support/KontaktFixtures.h"

#include <csignal>
#include <map>
#include <set>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
/** The plug-ins the scans find, copied into the home's own folders, and the settings that
    point the program's search paths at them. */
struct ScanFixtures
{
    enum class Hang { none, vst3 };

    static juce::StringPairArray install (const PlivennaHome& home, Hang hang)
    {
        const auto vst3 = home.getHome().getChildFile ("plugins/vst3");
        const auto clap = home.getHome().getChildFile ("plugins/clap");
        vst3.createDirectory();
        clap.createDirectory();

        const juce::File vst3Fixtures (ZARVO_APP_VST3_FIXTURES_DIR);
        juce::StringArray vst3Bundles { "ZarvoSingle", "ZarvoCrash" };

        if (hang == Hang::vst3)
            vst3Bundles.add ("ZarvoHang");

        for (const auto& name : vst3Bundles)
            EXPECT_TRUE (vst3Fixtures.getChildFile (name + ".vst3").copyDirectoryTo (vst3.getChildFile (name + ".vst3"))) << name;

        const juce::File synth (ZARVO_APP_JUCE_SYNTH_BUNDLE);
        EXPECT_TRUE (synth.copyDirectoryTo (vst3.getChildFile (synth.getFileName())));

        const juce::File clapFixtures (ZARVO_APP_CLAP_FIXTURES_DIR);

        for (const auto* name : { "multi.clap", "crashinit.clap" })
            EXPECT_TRUE (clapFixtures.getChildFile (name).copyFileTo (clap.getChildFile (name))) << name;

        // One installed Kontakt library, recorded where Native Instruments' installer does.
        const auto library = home.getHome().getChildFile ("kontakt/Fixture Strings");
        library.createDirectory();
        EXPECT_TRUE (library.getChildFile ("Fixture Strings.nicnt")
                         .replaceWithData (makeKontaktLibrary (kontaktXml).getData(), makeKontaktLibrary (kontaktXml).getSize()));

        const auto records = home.getSharedDocumentsFolder().getChildFile ("Native Instruments/installed_products");
        records.createDirectory();
        EXPECT_TRUE (records.getChildFile ("Fixture Strings.json")
                         .replaceWithText ("{ \"ContentDir\": " + juce::JSON::toString (library.getFullPathName())
                                           + ", \"ContentVersion\": \"2.1.0\" }"));

        auto values = PlivennaHome::localDevelopmentSettings();
        values.set ("lastPluginScanPath_VST3", vst3.getFullPathName());
        values.set ("lastPluginScanPath_CLAP", clap.getFullPathName());
        // The shortest per-file time-out that the settings page offers.
        values.set ("scanTimeoutMs", "5000");
        return values;
    }

    /** What the good fixtures give: names in the table. */
    static juce::StringArray goodPluginNames()
    {
        return { "Zarvo Single", "Zarvo Fixture Synth", "Zarvo Clap Synth", "Effect Synth", "Case Check", "Fixture Strings" };
    }

    static constexpr const char* kontaktXml = "<ProductHints><Product version=\"1\">"
                                              "<Name>Fixture Strings</Name>"
                                              "<Company>Sample Works</Company>"
                                              "<UPID>NI-LIB-0042</UPID>"
                                              "</Product></ProductHints>";
};

/** Whether a scanner program of this home runs on a file whose path holds the text. */
bool isScanning (const PlivennaHome& home, const juce::String& file)
{
    for (const auto& process : home.findProcessesOfThisHome())
    {
        if (! process.endsWith (" ZarvoPluginScanner"))
            continue;

        const auto commandLine = PlivennaHome::getCommandLine (process.upToFirstOccurrenceOf (" ", false, false));

        if (commandLine.joinIntoString (" ").contains (file))
            return true;
    }

    return false;
}

juce::StringArray namesOf (const juce::var& list)
{
    juce::StringArray names;

    if (const auto* rows = list["rows"].getArray())
        for (const auto& row : *rows)
            names.add (row["name"].toString().trim());

    return names;
}

class PlivennaScan : public ProgramUnderTest
{
protected:
    /** Logs in with the demo account and waits for the main view. */
    unsigned long startAndLogIn (PlivennaProcess& process)
    {
        return ProgramUnderTest::startAndLogIn (process, "demo", "demo-password", scanButton());
    }

    juce::var pluginTable() const
    {
        return driver->find (ComponentQuery::ofTypeOnly ("zarvo::PluginListComponent"));
    }

    static ComponentQuery scanStrip()       { return ComponentQuery::ofTypeOnly ("zarvo::StatusBarProgressReporter"); }
    static ComponentQuery firstScanPanel()  { return ComponentQuery::ofTypeOnly ("zarvo::InitialScanComponent"); }

};
} // namespace

TEST_F (PlivennaScan, ScansAllFormatsShowsTheReportWithItsErrorsAndListsTheGoodPlugins)
{
    home.writeSettings (ScanFixtures::install (home, ScanFixtures::Hang::vst3));
    auto process = start();
    const auto window = startAndLogIn (*process);
    ASSERT_NE (window, 0u);

    // A first start: the first-scan panel stands over the empty table.
    ASSERT_TRUE (driver->waitFor (firstScanPanel()).isObject()) << driver->describe();
    EXPECT_EQ ((int) pluginTable()["numRows"], 0);

    // The page of the browser is a window of its helper inside ours.
    const auto page = driver->waitFor (ComponentQuery::ofTypeOnly ("juce::XEmbedComponent"));
    ASSERT_TRUE (page.isObject()) << driver->describe();
    const auto inPage = ComponentQuery::getBounds (page).getCentre();
    ASSERT_TRUE (waitUntil ([&] { return x.getInnermostWindowAt (inPage) != window; }, 10000)) << x.describePointer();

    scanAll();

    ASSERT_TRUE (driver->waitFor (scanStrip()).isObject()) << driver->describe();
    x.saveScreenshot (getPictureFolder().getChildFile ("scanning-strip.png"));

    const auto report = driver->waitFor (scanReport());
    ASSERT_TRUE (report.isObject()) << driver->describe() << home.getLogText();

    // The report covers the whole window: the browser's page is not left on top of it.
    EXPECT_TRUE (waitUntil ([&] { return x.getInnermostWindowAt (inPage) == window; }, 10000));
    x.saveScreenshot (getPictureFolder().getChildFile ("scan-report.png"));

    // The errors: the crashing modules failed, the hanging one timed out, and the CLAP module
    // that names one plug-in twice has its duplicate; nothing else.
    std::map<juce::String, juce::String> errors;

    const auto errorsTable = ComponentQuery::find (report, ComponentQuery::ofTypeOnly ("zarvo::PluginErrorsComponent"));

    if (const auto* rows = errorsTable["rows"].getArray())
        for (const auto& row : *rows)
            errors[juce::File (row["file"].toString()).getFileName()] = row["error"].toString();

    const std::map<juce::String, juce::String> expectedErrors {
        { "ZarvoCrash.vst3", "File failed to scan." },
        { "ZarvoHang.vst3",  "File scan timed out." },
        { "crashinit.clap",  "File failed to scan." },
        { "multi.clap",      errors.count ("multi.clap") > 0 && errors["multi.clap"].startsWith ("Plugin Zarvo Clap Synth with version ")
                                 ? errors["multi.clap"] : "the duplicate of Zarvo Clap Synth" }
    };

    EXPECT_EQ (errors, expectedErrors) << driver->describe();

    ASSERT_TRUE (driver->click (ComponentQuery::withText ("Close").ofType ("TextButton"))) << driver->describe();
    ASSERT_TRUE (driver->waitUntilGone (scanReport())) << driver->describe();

    // The table shows the good plug-ins of all three formats, and the panel has gone.
    const auto table = pluginTable();
    const auto names = namesOf (table);

    for (const auto& name : ScanFixtures::goodPluginNames())
        EXPECT_TRUE (names.contains (name)) << name << " not in " << names.joinIntoString (", ");

    std::set<juce::String> formats;

    if (const auto* rows = table["rows"].getArray())
        for (const auto& row : *rows)
            formats.insert (row["format"].toString());

    EXPECT_EQ (formats, (std::set<juce::String> { "VST3", "CLAP", "Kontakt" }));
    EXPECT_FALSE (driver->find (firstScanPanel()).isObject());
    EXPECT_FALSE (driver->find (scanStrip()).isObject());

    // And the page is back beside the table.
    EXPECT_TRUE (waitUntil ([&] { return x.getInnermostWindowAt (inPage) != window; }, 10000));

    EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();

    // The list was written with the window's state.
    const auto settings = home.readSettings();
    EXPECT_TRUE (settings->getValue ("pluginList").contains ("Zarvo Clap Synth")) << settings->getAllProperties().getAllKeys().joinIntoString (", ");
    EXPECT_TRUE (settings->getValue ("windowSettings").isNotEmpty());
}

TEST_F (PlivennaScan, QuitDuringAScanEndsEverythingAndKeepsTheListScannedBefore)
{
    auto values = ScanFixtures::install (home, ScanFixtures::Hang::vst3);
    // The hanging module is still being scanned when the window closes.
    values.set ("scanTimeoutMs", "30000");
    home.writeSettings (values);

    auto process = start();
    const auto window = startAndLogIn (*process);
    ASSERT_NE (window, 0u);

    // A list to keep: the CLAP plug-ins, scanned and closed.
    ASSERT_TRUE (driver->click (scanButton())) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::menuItem ("Scan for new or updated CLAP plugins"))) << driver->describe();
    ASSERT_TRUE (driver->clickAndWaitFor (ComponentQuery::withText ("Close").ofType ("TextButton"), scanButton()).isObject())
        << driver->describe();
    ASSERT_TRUE (driver->waitUntilGone (scanReport())) << driver->describe();
    const auto listed = namesOf (pluginTable());
    ASSERT_TRUE (listed.contains ("Zarvo Clap Synth")) << listed.joinIntoString (", ");

    scanAll();

    // The VST3 scan, the last of the three, runs its scanner on the hanging module.
    ASSERT_TRUE (driver->waitFor (scanStrip().where ([] (const juce::var& strip)
    {
        return ComponentQuery::getTexts (strip).joinIntoString (" ").contains ("VST3");
    })).isObject()) << driver->describe();
    ASSERT_TRUE (waitUntil ([&] { return isScanning (home, "ZarvoHang"); })) << home.findProcessesOfThisHome().joinIntoString (", ");
    juce::Thread::sleep (500);

    // The quit ends the scanner at once rather than after the scan's time-out.
    x.requestClose (window);
    EXPECT_EQ (process->waitForExit (20000), std::optional<int> (0)) << process->getStandardError();
    EXPECT_EQ (home.findProcessesOfThisHome(), juce::StringArray());

    // The list of before the scan was written, untouched by the cancelled one.
    const auto settings = home.readSettings();
    const auto stored = settings->getValue ("pluginList");
    EXPECT_TRUE (stored.contains ("Zarvo Clap Synth"));
    EXPECT_FALSE (stored.contains ("Zarvo Single"));
    EXPECT_TRUE (settings->getValue ("windowSettings").isNotEmpty());
    EXPECT_FALSE (home.getLogText().contains ("JUCE Assertion")) << home.getLogText();
}

TEST_F (PlivennaScan, AfterARestartTheListTheWindowPositionAndTheFormatFilterAreBack)
{
    home.writeSettings (ScanFixtures::install (home, ScanFixtures::Hang::none));
    const juce::Point<int> placed (211, 47);
    juce::StringArray listed;

    {
        auto process = start();
        const auto window = startAndLogIn (*process);
        ASSERT_NE (window, 0u);

        scanAll();
        ASSERT_TRUE (driver->click (ComponentQuery::withText ("Close").ofType ("TextButton"))) << driver->describe();
        ASSERT_TRUE (driver->waitUntilGone (scanReport())) << driver->describe();
        listed = namesOf (pluginTable());
        ASSERT_TRUE (listed.contains ("Fixture Strings")) << listed.joinIntoString (", ");

        // Only CLAP plug-ins, chosen in the format filter's menu.
        ASSERT_TRUE (driver->click (ComponentQuery::withText ("All Formats").ofType ("TextButton"))) << driver->describe();
        ASSERT_TRUE (driver->click (ComponentQuery::menuItem ("CLAP"))) << driver->describe();
        ASSERT_TRUE (driver->waitFor (ComponentQuery::withText ("CLAP").ofType ("TextButton")).isObject()) << driver->describe();

        const auto filtered = pluginTable();
        EXPECT_EQ (filtered["formatFilter"].toString(), "CLAP");
        EXPECT_TRUE (namesOf (filtered).contains ("Zarvo Clap Synth"));
        EXPECT_FALSE (namesOf (filtered).contains ("Fixture Strings"));

        x.move (window, placed);
        ASSERT_TRUE (waitUntil ([&] { return x.getBounds (window)->getPosition() == placed; }));

        EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();
    }

    const auto settings = home.readSettings();
    EXPECT_EQ (settings->getValue ("pluginFormatFilter"), "CLAP");
    EXPECT_TRUE (settings->getValue ("pluginList").contains ("Fixture Strings"));

    auto again = start();
    const auto window = startAndLogIn (*again);
    ASSERT_NE (window, 0u);
    EXPECT_TRUE (waitUntil ([&] { return x.getBounds (window)->getPosition() == placed; }, 10000))
        << x.getBounds (window)->toString();

    // The filter is back on the table and its button; the whole list is behind it.
    const auto table = driver->waitFor (ComponentQuery::ofTypeOnly ("zarvo::PluginListComponent")
                                            .where ([] (const juce::var& list) { return (int) list["numRows"] > 0; }));
    ASSERT_TRUE (table.isObject()) << driver->describe();
    EXPECT_EQ (table["formatFilter"].toString(), "CLAP");
    EXPECT_TRUE (driver->find (ComponentQuery::withText ("CLAP").ofType ("TextButton")).isObject()) << driver->describe();
    EXPECT_FALSE (driver->find (firstScanPanel()).isObject());

    auto shown = namesOf (table);

    for (const auto& name : { "Zarvo Clap Synth", "Effect Synth", "Case Check" })
        EXPECT_TRUE (shown.contains (name)) << name << " not in " << shown.joinIntoString (", ");

    EXPECT_FALSE (shown.contains ("Zarvo Single"));

    ASSERT_TRUE (driver->click (ComponentQuery::withText ("CLAP").ofType ("TextButton"))) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::menuItem ("All Formats"))) << driver->describe();
    const auto all = driver->waitFor (ComponentQuery::ofTypeOnly ("zarvo::PluginListComponent")
                                          .where ([&] (const juce::var& list) { return (int) list["numRows"] == listed.size(); }));
    EXPECT_TRUE (all.isObject()) << driver->describe();

    EXPECT_EQ (close (*again, window), std::optional<int> (0)) << again->getStandardError();
}

namespace
{
/** A signal by which a session, a terminal or the system asks the program to quit, and what
    runs when it comes. */
struct QuitSignalCase
{
    int signal;
    bool duringScan;
    const char* name;
};

class PlivennaQuitSignal : public PlivennaScan,
                           public testing::WithParamInterface<QuitSignalCase>
{
protected:
    /** The program itself, not the script that runs it in its private network. */
    juce::String findProgramPid() const
    {
        for (const auto& process : home.findProcessesOfThisHome())
            if (process.endsWith (" " + PlivennaProcess::getProgram (PlivennaProcess::Program::underTest).getFileName()))
                return process.upToFirstOccurrenceOf (" ", false, false);

        return {};
    }
};
} // namespace

TEST_P (PlivennaQuitSignal, StoresTheWindowAndTheListNotYetWrittenAndEndsEverything)
{
    auto values = ScanFixtures::install (home, ScanFixtures::Hang::vst3);
    // The hanging module is still being scanned when the signal comes.
    values.set ("scanTimeoutMs", "30000");
    home.writeSettings (values);

    auto process = start();
    const auto window = startAndLogIn (*process);
    ASSERT_NE (window, 0u);

    // A change of the list, which the settings file gets 5 s later unless the program ends first.
    ASSERT_TRUE (driver->click (scanButton())) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::menuItem ("Scan for new or updated CLAP plugins"))) << driver->describe();
    ASSERT_TRUE (driver->clickAndWaitFor (ComponentQuery::withText ("Close").ofType ("TextButton"), scanButton()).isObject())
        << driver->describe();
    ASSERT_TRUE (driver->waitUntilGone (scanReport())) << driver->describe();

    if (GetParam().duringScan)
    {
        ASSERT_TRUE (driver->click (scanButton())) << driver->describe();
        ASSERT_TRUE (driver->click (ComponentQuery::menuItem ("Scan for new or updated VST3 plugins"))) << driver->describe();
        ASSERT_TRUE (waitUntil ([&] { return isScanning (home, "ZarvoHang"); })) << home.findProcessesOfThisHome().joinIntoString (", ");
    }
    else
    {
        // The browser's helper runs beside the window.
        ASSERT_TRUE (waitUntil ([&] { return home.findProcessesOfThisHome().joinIntoString (" ").contains ("PlivennaWebView"); }))
            << home.findProcessesOfThisHome().joinIntoString (", ");
    }

    // Whether the list had been written already, for the message: only then could a program
    // that ignores the signal's request still pass the list's check.
    const auto writtenBefore = home.readSettings()->getValue ("pluginList").contains ("Zarvo Clap Synth");

    const auto pid = findProgramPid();
    ASSERT_TRUE (pid.isNotEmpty()) << home.findProcessesOfThisHome().joinIntoString (", ");
    ASSERT_EQ (::kill ((pid_t) pid.getIntValue(), GetParam().signal), 0);

    EXPECT_EQ (process->waitForExit (waitMs), std::optional<int> (0)) << process->getStandardError();
    EXPECT_EQ (home.findProcessesOfThisHome(), juce::StringArray());

    const auto settings = home.readSettings();
    EXPECT_TRUE (settings->getValue ("windowSettings").isNotEmpty());
    EXPECT_TRUE (settings->getValue ("pluginList").contains ("Zarvo Clap Synth")) << "written before the signal: " << writtenBefore;
    EXPECT_FALSE (settings->getValue ("pluginList").contains ("Zarvo Single"));
    EXPECT_TRUE (home.getLogText().contains ("Quit requested by signal " + juce::String (GetParam().signal))) << home.getLogText();
    EXPECT_FALSE (home.getLogText().contains ("JUCE Assertion")) << home.getLogText();
}

INSTANTIATE_TEST_SUITE_P (Signals, PlivennaQuitSignal,
                          testing::Values (QuitSignalCase { SIGTERM, false, "TERM" },
                                           QuitSignalCase { SIGINT, false, "INT" },
                                           QuitSignalCase { SIGHUP, false, "HUP" },
                                           QuitSignalCase { SIGTERM, true, "TERMDuringAScan" }),
                          [] (const testing::TestParamInfo<QuitSignalCase>& info) { return std::string (info.param.name); });
