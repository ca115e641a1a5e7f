// The program on a disk that is full, and the files it keeps in its folder: a save that does
// not fit never costs the user the file they had, and they are told in a box (a delayed save's
// failure once, the quit's every time); a save goes where the next start reads, through links
// as the system follows them, and into a folder that is still the one program's when it was
// removed meanwhile.

#include "InstanceActivation.h"
#include "ProgramUnderTest.h"
#include "support/TemporaryFolder.h"

#include "zarvo/data/SettingsSaver.h"

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
int modeOf (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

class PlivennaFiles : public ProgramUnderTest
{
protected:
    std::unique_ptr<PlivennaProcess> startOn (PlivennaProcess::WebService service)
    {
        auto process = std::make_unique<PlivennaProcess> (home, service, PlivennaProcess::Program::underTest);
        driver = std::make_unique<PlivennaDriver> (x, process->getRemoteFolder());
        return process;
    }

    static ComponentQuery errorBox()
    {
        return ComponentQuery::ofTypeOnly ("AlertWindow").where ([] (const juce::var& node)
        {
            return ComponentQuery::getTexts (node).contains ("Error") || node["name"].toString() == "Error";
        });
    }

    juce::File settingsFile() const   { return home.getDataFolder().getChildFile ("Plivenna.settings"); }

    /** On the login screen with local development offered: one click is a change to save. */
    static ComponentQuery localDevelopmentToggle()
    {
        return ComponentQuery::withText ("Enable local development").ofType ("ToggleButton");
    }
};
} // namespace

TEST_F (PlivennaFiles, ASaveThatDoesNotFitLeavesTheSettingsFileWholeAndTellsTheUserOnce)
{
    constexpr size_t paddingBytes = 256 * 1024;
    const auto settings = settingsFile();
    const auto kept = settings.getSiblingFile ("Plivenna.settings.unreadable");

    enum class Quit { closeButton, signal };

    struct Case
    {
        const char* what;
        bool handWritten;                       // not in the saver's layout: the start writes it again
        PlivennaProcess::WebService service;    // the stand-in's configuration is a change to save
        Quit quit;
        bool toldAtQuit;                        // the first failure is the quit's
        juce::String told;
    };

    const auto reason = "\"" + settings.getFullPathName() + "\" could not be saved: No space left on device";
    const auto toldAtQuit = reason + ". The program quits without the changes since the last save; the settings file is left "
                                     "as it was.";
    const auto toldDelayed = reason + ". The program keeps the settings and tries again at the next change and at quit; until "
                                      "then the settings file is left as it was.";

    const Case cases[] {
        { "the start's rewrite", true, PlivennaProcess::WebService::none, Quit::closeButton, false,
          reason + ". The settings file is read but not written again in its own form: the program goes on with the "
                   "settings it read, and the file is left as it was." },
        { "a delayed save", false, PlivennaProcess::WebService::standIn, Quit::closeButton, false, toldDelayed },
        { "a delayed save, then a quit signal", false, PlivennaProcess::WebService::standIn, Quit::signal, false, toldDelayed },
        { "the save at quit", false, PlivennaProcess::WebService::none, Quit::closeButton, true, toldAtQuit },
    };

    const auto quitAs = [&] (Quit quit, unsigned long window)
    {
        if (quit == Quit::closeButton)
        {
            x.requestClose (window);
            return;
        }

        const auto pid = findProgramPid();
        ASSERT_TRUE (pid.isNotEmpty()) << home.findProcessesOfThisHome().joinIntoString (", ");
        ASSERT_EQ (::kill ((pid_t) pid.getIntValue(), SIGTERM), 0);
    };

    const auto expectBox = [&] (const juce::String& told)
    {
        const auto box = driver->waitFor (errorBox());
        ASSERT_TRUE (box.isObject()) << driver->describe() << home.getLogText();
        EXPECT_TRUE (ComponentQuery::getTexts (box).contains ("Error. " + told)) << ComponentQuery::getTexts (box).joinIntoString ("\n");
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (home.getDataFolder().deleteRecursively() && home.getDataFolder().createDirectory());

        // In the layout that the program writes, which the start leaves as it is, or not.
        auto values = PlivennaHome::localDevelopmentSettings();
        values.set ("padding", juce::String::repeatedString ("p", (int) paddingBytes));
        juce::MemoryOutputStream text;
        ASSERT_TRUE (SettingsSaver::writeXml (values, text).wasOk());
        auto before = text.toString().toStdString();

        if (c.handWritten)
            before = juce::String (before).replace ("\r\n", "\n").toStdString();

        ASSERT_TRUE (settings.replaceWithData (before.data(), before.size()));

        // Room for the settings once, not twice.
        home.setDiskSize (paddingBytes + 128 * 1024);
        const auto process = startOn (c.service);
        const auto window = waitForWindow (ComponentQuery::withId ("username"));
        ASSERT_NE (window, 0u) << process->getStandardError() << driver->describe();

        if (c.toldAtQuit)
        {
            ASSERT_NO_FATAL_FAILURE (quitAs (c.quit, window));
        }

        ASSERT_NO_FATAL_FAILURE (expectBox (c.told));
        x.saveScreenshot (getPictureFolder().getChildFile (juce::String ("full-disk-") + juce::String (c.what).replaceCharacter (' ', '-')
                                                           .removeCharacters ("',") + ".png"));

        // The program goes on until the user quits. The disk is still full: the window's place
        // and the changes cannot be saved at quit either, and that loss is told in a box of its
        // own, whatever was told before.
        ASSERT_TRUE (driver->click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver->describe();

        if (! c.toldAtQuit)
        {
            ASSERT_TRUE (driver->waitUntilGone (errorBox())) << driver->describe();
            ASSERT_NO_FATAL_FAILURE (quitAs (c.quit, window));
            ASSERT_NO_FATAL_FAILURE (expectBox (toldAtQuit));
            ASSERT_TRUE (driver->click (ComponentQuery::withText ("OK").ofType ("TextButton"))) << driver->describe();
        }

        // The quit was what the user asked for, and it is done.
        EXPECT_EQ (process->waitForExit (waitMs), std::optional<int> (0)) << process->getStandardError();

        EXPECT_TRUE (home.getLogText().contains (reason)) << home.getLogText();
        EXPECT_EQ (readBytes (settings), before) << "the file is the user's, byte for byte";
        EXPECT_FALSE (kept.exists());
    }
}

TEST_F (PlivennaFiles, TheSettingsFolderIsTheUsersAlone)
{
    // As an earlier version left it, with the umask's modes.
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    const auto folder = home.getDataFolder();
    const auto images = folder.getChildFile ("images");
    ASSERT_TRUE (images.createDirectory());

    for (const auto& [file, mode] : { std::pair (folder, 0755), std::pair (images, 0755), std::pair (settingsFile(), 0644) })
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode), 0);

    const auto process = startOn (PlivennaProcess::WebService::standIn);
    const auto window = waitForWindow (ComponentQuery::withId ("username"));
    ASSERT_NE (window, 0u) << process->getStandardError() << driver->describe();
    EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();

    const auto logs = folder.findChildFiles (juce::File::findFiles, false, "Plivenna_*.log");
    ASSERT_EQ (logs.size(), 1);

    EXPECT_EQ (modeOf (folder), 0700);
    EXPECT_EQ (modeOf (images), 0700);
    EXPECT_EQ (modeOf (settingsFile()), 0600);
    EXPECT_EQ (modeOf (logs[0]), 0600);
}

TEST_F (PlivennaFiles, SettingsInALinkedDotfilesFolderAreSavedWhereTheNextStartReadsThem)
{
    // As dotfile managers lay them: the settings folder is a link to the dotfiles' folder, whose
    // settings file leads up from there into a folder that other programs share.
    const auto config = home.getDataFolder().getParentDirectory();
    const auto shared = config.getChildFile ("dotfiles/shared/Plivenna.settings");
    ASSERT_TRUE (home.getDataFolder().deleteRecursively());
    ASSERT_TRUE (config.getChildFile ("dotfiles/plivenna").createDirectory() && shared.getParentDirectory().createDirectory());
    ASSERT_EQ (::symlink ("dotfiles/plivenna", home.getDataFolder().getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink ("../shared/Plivenna.settings", settingsFile().getFullPathName().toRawUTF8()), 0);

    juce::MemoryOutputStream text;
    ASSERT_TRUE (SettingsSaver::writeXml (PlivennaHome::localDevelopmentSettings(), text).wasOk());
    ASSERT_TRUE (shared.replaceWithData (text.getData(), text.getDataSize()));

    // One start turns local development off; the next shows what it saved.
    const auto toggle = localDevelopmentToggle();

    for (const bool on : { true, false })
    {
        SCOPED_TRACE (on ? "the first start" : "the next start");
        const auto process = startOn (PlivennaProcess::WebService::none);
        const auto window = waitForWindow (toggle);
        ASSERT_NE (window, 0u) << process->getStandardError() << driver->describe();
        EXPECT_EQ ((bool) driver->waitFor (toggle)["toggled"], on) << driver->describe();

        if (on)
        {
            ASSERT_TRUE (driver->click (toggle)) << driver->describe();
        }

        EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();
    }

    EXPECT_TRUE (settingsFile().isSymbolicLink());
    EXPECT_EQ (home.readSettings()->getValue ("localDevelopment"), "0");
    EXPECT_FALSE (config.getChildFile ("shared").exists()) << "nothing is made where cutting the link's text leads";
}

TEST_F (PlivennaFiles, ASettingsFolderRemovedWhileTheProgramRunsStaysTheOneProgramsFolder)
{
    home.writeSettings (PlivennaHome::localDevelopmentSettings());
    const auto toggle = localDevelopmentToggle();
    const auto process = startOn (PlivennaProcess::WebService::none);
    const auto window = waitForWindow (toggle);
    ASSERT_NE (window, 0u) << process->getStandardError() << driver->describe();

    // Cleared by hand while the program runs, its lock and its socket with it (as `rm -rf` does:
    // JUCE takes the socket file for a folder); then a change, which the program saves after
    // its delay.
    std::error_code removeError;
    ASSERT_GT (std::filesystem::remove_all (home.getDataFolder().getFullPathName().toStdString(), removeError), 0u);
    ASSERT_TRUE (driver->click (toggle)) << driver->describe();

    const auto socket = home.getDataFolder().getChildFile (InstanceActivation::fileName);
    ASSERT_TRUE (waitUntil ([&] { return settingsFile().existsAsFile() && socket.exists(); }))
        << home.getDataFolder().findChildFiles (juce::File::findFilesAndDirectories, false).size();
    EXPECT_EQ (home.readSettings()->getValue ("localDevelopment"), "0");

    // The program still runs on the folder: a second start brings its window to the front and ends.
    PlivennaProcess second (home, PlivennaProcess::WebService::none);
    EXPECT_EQ (second.waitForExit (waitMs), std::optional<int> (0)) << second.getStandardError();
    EXPECT_TRUE (second.getStandardError().contains ("already running")) << second.getStandardError();

    EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();
    EXPECT_EQ (home.readSettings()->getValue ("localDevelopment"), "0");
    EXPECT_TRUE (home.readSettings()->getValue ("windowSettings").isNotEmpty());
}
