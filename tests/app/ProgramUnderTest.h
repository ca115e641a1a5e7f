#pragma once

#include "PlivennaDriver.h"
#include "PlivennaProcess.h"
#include "XSession.h"

#include "support/ScopedEnvironment.h"
#include "support/WindowTest.h"

namespace zarvo::test
{

/** The test build of the program in a home of its own with the stand-in beside it, its
    remote, and the user's steps that every end-to-end test takes: start, log in, close. */
class ProgramUnderTest : public WindowTest
{
protected:
    void SetUp() override;

    /** Nothing of the run may be left: no program, scanner or browser of this home. */
    void TearDown() override;

    /** The test build with its remote, in local development against the stand-in. */
    std::unique_ptr<PlivennaProcess> start (const juce::StringArray& standInArguments = {},
                                            const juce::File& websiteFolder = {});

    /** The program's window once it answers its remote and shows `shown`; 0 when it does not. */
    unsigned long waitForWindow (const ComponentQuery& shown);

    /** Types the account into the login screen and presses Return. */
    void logIn (const juce::String& user, const juce::String& password);

    /** Logs in once the login screen shows and waits until `mainView` shows; the window, or 0
        after a failure. */
    unsigned long startAndLogIn (PlivennaProcess& process, const juce::String& user,
                                 const juce::String& password, const ComponentQuery& mainView);

    /** Chooses the scan of all formats in the "Scan Plugins" menu, one click each. */
    void scanAll();

    static ComponentQuery scanButton()  { return ComponentQuery::withText ("Scan Plugins").ofType ("TextButton"); }
    static ComponentQuery scanReport()  { return ComponentQuery::ofTypeOnly ("zarvo::ScanReportComponent"); }

    /** Closes the window as its close button does and waits for the program's end. */
    std::optional<int> close (PlivennaProcess& process, unsigned long window);

    static juce::String getWindowTitle();

    /** Where the tests put pictures of the screen for a person to look at. */
    static juce::File getPictureFolder();

    ScopedEnvironment noSessionBus { "DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zarvo-no-bus" };
    PlivennaHome home;
    XSession x;
    std::unique_ptr<PlivennaDriver> driver;
};

} // namespace zarvo::test
