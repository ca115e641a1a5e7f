// A user's clicks under a real window manager: the pointer rests on a button or a row for a
// few seconds, then clicks once without moving, and the click must arrive, also while a page
// of the portal loads in the browser.

#include "ProgramUnderTest.h"
#include "WindowManager.h"

#include "support/PluginRecords.h"

#include <iostream>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
/** What a user clicks after resting, and what the click must show. */
struct RestingClick
{
    const char* what;
    ComponentQuery target;
    bool rightButton;
    ComponentQuery expected;
};

// A pointer that rests this long has outlived every hover state of the program (the tooltip
// window looks for tips after 300 ms, JUCE's own hover timers after less).
constexpr int restingMs = 4000;
constexpr int clicksPerTarget = 10;

// Every page of the portal is answered this late, so that a page still loads during the
// rest and the click that follow a navigation.
constexpr int pageDelaySeconds = 6;
} // namespace

class PlivennaClicks : public ProgramUnderTest
{
protected:
    /** The number of pages of the portal that the stand-in has answered. */
    static int countAnsweredPages (const PlivennaProcess& process)
    {
        int count = 0;

        for (const auto& line : juce::StringArray::fromLines (process.getStandInLog()))
            if (line.contains ("\"GET /") && ! line.contains ("\"GET /myzarvo/api/") && ! line.contains ("\"GET /_standin/"))
                ++count;

        return count;
    }

    /** Rests the pointer on the target, clicks once, and tells whether the expected menu
        showed; then closes it. */
    bool restAndClick (const RestingClick& click, juce::Point<int> neutralPoint)
    {
        const auto target = driver->waitFor (click.target);

        if (! target.isObject())
        {
            ADD_FAILURE() << click.what << " is not shown: " << driver->describe();
            return false;
        }

        // On a row: on its name, where a user's right-click goes.
        const auto bounds = ComponentQuery::getBounds (target);
        const auto point = click.rightButton ? juce::Point<int> (bounds.getX() + 150, bounds.getCentreY()) : bounds.getCentre();

        x.moveMouse (point);
        juce::Thread::sleep (restingMs);

        if (click.rightButton)
            x.rightClick (point);
        else
            x.click (point);

        // Long enough for a loaded machine; a lost click waits in vain.
        const auto arrived = driver->waitFor (click.expected, 15000).isObject();

        if (! arrived)
            ADD_FAILURE() << "the click on " << click.what << " was lost: " << driver->describe();

        // The pointer leaves the menu before Escape closes it, so that nothing is chosen.
        x.moveMouse (neutralPoint);
        x.pressEscape();
        EXPECT_TRUE (driver->waitUntilGone (click.expected)) << driver->describe();
        return arrived;
    }
};

TEST_F (PlivennaClicks, EveryClickAfterThePointerRestedArrives)
{
    WindowManager windowManager;
    ASSERT_TRUE (windowManager.isRunning()) << windowManager.getFailure();

    auto values = PlivennaHome::localDevelopmentSettings();
    values.set ("pluginList", makeStoredList ({ makePlugin (0x41635631, "Space Verb", "Acme Audio", "1.0"),
                                                makePlugin (0x41635632, "Tape Echo", "Acme Audio", "1.0"),
                                                makePlugin (0x41635633, "Punch Comp", "Acme Audio", "1.0") }));
    home.writeSettings (values);

    const auto process = start ({ "--delay", "page=" + juce::String (pageDelaySeconds) });
    const auto window = startAndLogIn (*process, "demo", "demo-password",
                                       ComponentQuery::withText ("Sync With Zarvo").ofType ("TextButton"));
    ASSERT_NE (window, 0u);

    const RestingClick clicks[] {
        { "Options", ComponentQuery::withText ("Options").ofType ("TextButton"), false, ComponentQuery::menuItem ("Settings") },
        { "the format button", ComponentQuery::withText ("All Formats").ofType ("TextButton"), false,
          ComponentQuery::ofTypeOnly ("zarvo::MenuItemWithCount") },
        { "a row", ComponentQuery::ofTypeOnly ("RowComp").withRole ("row").where ([] (const juce::var& node)
                                                                                   { return node["title"].toString() == "Row 2"; }),
          true, ComponentQuery::menuItem ("Sync with Zarvo") },
    };

    // The first page is there before the clicks start.
    ASSERT_TRUE (waitUntil ([&] { return countAnsweredPages (*process) > 0; })) << process->getStandInLog();

    // Away from every button and row: the empty middle of the toolbar.
    const auto search = driver->waitFor (ComponentQuery::ofTypeOnly ("zarvo::ClearableTextEditor"));
    ASSERT_TRUE (search.isObject()) << driver->describe();
    const auto searchBounds = ComponentQuery::getBounds (search);
    const juce::Point<int> neutralPoint { searchBounds.getRight() + 40, searchBounds.getCentreY() };

    juce::StringArray figures;

    for (const auto& click : clicks)
    {
        int arrived = 0;

        for (int round = 0; round < clicksPerTarget; ++round)
        {
            // Every other click while a page loads: "Help" and "MyZarvo Home" in turn ask for
            // one (another than the page shown), which the stand-in answers only after the
            // rest and the click.
            const auto loadsPage = round % 2 == 1;
            const juce::String navigation (round % 4 == 1 ? "Help" : "MyZarvo Home");
            const auto answered = countAnsweredPages (*process);

            if (loadsPage)
            {
                ASSERT_TRUE (driver->click (ComponentQuery::withText (navigation).ofType ("TextButton"))) << driver->describe();
            }

            if (restAndClick (click, neutralPoint))
                ++arrived;

            if (loadsPage)
            {
                ASSERT_TRUE (waitUntil ([&] { return countAnsweredPages (*process) > answered; }, PlivennaDriver::waitMs))
                    << "the click on " << navigation.quoted() << " loaded no page: " << driver->describe()
                    << process->getStandInLog();
            }
        }

        figures.add (juce::String (click.what) + ": " + juce::String (arrived) + " of " + juce::String (clicksPerTarget));
    }

    RecordProperty ("clicks", figures.joinIntoString ("; ").toStdString());
    std::cout << "clicks that arrived: " << figures.joinIntoString ("; ") << std::endl;

    EXPECT_EQ (close (*process, window), std::optional<int> (0)) << process->getStandardError();
}
