#include "ProgramUnderTest.h"

#include "zarvo/data/ProgramVersion.h"

namespace zarvo::test
{

void ProgramUnderTest::SetUp()
{
    WindowTest::SetUp();

    // A test that the base setup marked as skipped returns here, so the checks below cannot fail
    // it.
    if (IsSkipped())
        return;

    ASSERT_TRUE (PlivennaProcess::getProgram (PlivennaProcess::Program::underTest).existsAsFile());
    ASSERT_TRUE (x.isOpen());
}

void ProgramUnderTest::TearDown()
{
    // A skipped test started nothing, so there is nothing to wait for.
    if (! IsSkipped())
    {
        EXPECT_TRUE (waitUntil ([&] { return home.findProcessesOfThisHome().isEmpty(); }, 10000))
            << "left running: " << home.findProcessesOfThisHome().joinIntoString (", ");
    }
}

std::unique_ptr<PlivennaProcess> ProgramUnderTest::start (const juce::StringArray& standInArguments,
                                                          const juce::File& websiteFolder)
{
    auto process = std::make_unique<PlivennaProcess> (home, PlivennaProcess::WebService::standIn,
                                                      PlivennaProcess::Program::underTest,
                                                      standInArguments, websiteFolder);
    // Replaces any earlier driver, so the helpers always talk to the process that was started
    // last.
    driver = std::make_unique<PlivennaDriver> (x, process->getRemoteFolder());
    return process;
}

unsigned long ProgramUnderTest::waitForWindow (const ComponentQuery& shown)
{
    // Waits for `shown` through the remote first, so the window found below is one that already
    // shows it.
    if (! driver->waitFor (shown).isObject())
        return 0;

    unsigned long window = 0;
    // The assignment inside the lambda keeps the id it found; if nothing is found within 10
    // seconds, window stays 0.
    waitUntil ([&] { return (window = x.findWindow (getWindowTitle())) != 0; }, 10000);
    return window;
}

void ProgramUnderTest::logIn (const juce::String& user, const juce::String& password)
{
    for (const auto& [id, text] : { std::pair<juce::String, juce::String> { "username", user }, { "password", password } })
        ASSERT_TRUE (driver->typeInto (id, text)) << "no focus in " << id << " after one click: " << driver->describe();

    // Return goes to the password field, the last one typed into, which submits the login.
    x.pressReturn();
}

unsigned long ProgramUnderTest::startAndLogIn (PlivennaProcess& process, const juce::String& user,
                                               const juce::String& password, const ComponentQuery& mainView)
{
    const auto window = waitForWindow (ComponentQuery::withId ("username"));

    if (window == 0)
    {
        // ADD_FAILURE and not ASSERT, because a gtest ASSERT cannot return a value from a function
        // that isn't void; the caller gets 0 instead.
        ADD_FAILURE() << "no login screen: " << process.getStandardError() << driver->describe();
        return 0;
    }

    logIn (user, password);

    if (! driver->waitFor (mainView).isObject())
    {
        ADD_FAILURE() << "no main view: " << driver->describe() << home.getLogText();
        return 0;
    }

    return window;
}

void ProgramUnderTest::scanAll()
{
    // Two clicks: the button opens the menu, then the menu item starts the scan.
    ASSERT_TRUE (driver->click (scanButton())) << driver->describe();
    ASSERT_TRUE (driver->click (ComponentQuery::menuItem ("Scan for all new or updated plugins and libraries"))) << driver->describe();
}

std::optional<int> ProgramUnderTest::close (PlivennaProcess& process, unsigned long window)
{
    x.requestClose (window);
    // Empty when the program has not ended within waitMs.
    return process.waitForExit (waitMs);
}

juce::String ProgramUnderTest::findProgramPid() const
{
    // Searches by the test build's file name, among the processes of this home.
    return home.findProgramPid (PlivennaProcess::getProgram (PlivennaProcess::Program::underTest).getFileName());
}

juce::String ProgramUnderTest::getWindowTitle()
{
    return "Plivenna " + ProgramVersion::withBuildNumber() + " (Debug)";
}

juce::File ProgramUnderTest::getPictureFolder()
{
    return juce::File (ZARVO_APP_PICTURE_FOLDER);
}

} // namespace zarvo::test
