// The options menu and the table's context menus of the main view, through their items.

#include "ViewTestHelpers.h"

#include "support/ChangeCounter.h"
#include "support/PluginRecords.h"

#include "zarvo/ui/view/LeftSideComponent.h"
#include "zarvo/ui/widgets/LookAndFeel.h"
#include "zarvo/ui/table/PluginListComponent.h"
#include "zarvo/ui/settings/SettingsComponent.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#undef Status
#undef KeyPress

using namespace zarvo;
using namespace zarvo::test;

namespace
{

// Every described plug-in shares this maker and version; the maker's name turns up in the website
// item of the item menus. The default file is a path that the tests never create.
juce::PluginDescription describePlugin (int uid, const juce::String& format, const juce::String& name,
                                        const juce::String& file = "/nowhere/Plugin.vst3")
{
    juce::PluginDescription description;
    description.name = name;
    description.manufacturerName = "Fixture Audio Works";
    description.pluginFormatName = format;
    description.uniqueId = uid;
    description.version = "1.0.0";
    description.fileOrIdentifier = file;
    return description;
}

// Puts a product entry into a plug-in by going through its stored form: it serialises the plug-in,
// replaces its `PdbEntry` child or adds a new one, and parses the result back.
PluginInformation withEntry (juce::PluginDescription description, ProductEntry entry)
{
    PluginInformation plugin (std::move (description));
    auto element = plugin.toXml();
    auto* stored = element->getChildByName ("PdbEntry");

    // Entries reach a plug-in through the list's merge of answers; here the stored form
    // carries it.
    if (stored != nullptr)
        element->replaceChildElement (stored, entry.toXml().release());
    else
        element->addChildElement (entry.toXml().release());

    PluginInformation result;
    // If parsing fails, the test records a failure and the caller gets a default-constructed
    // plug-in.
    EXPECT_TRUE (result.fromXml (*element));
    return result;
}

// Waits for a modal alert, notes its title and message as "title: message", answers with the named
// button and waits for the box to close. It returns "(no box)" when no alert comes, so that the
// caller's string comparison fails with a readable value.
juce::String answerAlert (const juce::String& button)
{
    auto* alert = waitForModal<juce::AlertWindow>();

    if (alert == nullptr)
        return "(no box)";

    const auto text = alert->getName() + ": " + getAlertMessage (*alert);
    clickButton (*alert, button);
    // A SafePointer because the click may delete the alert; a null pointer then counts as closed,
    // just like a hidden box.
    runMessagesUntil ([alert = juce::Component::SafePointer<juce::Component> (alert)] { return alert == nullptr || ! alert->isVisible(); });
    return text;
}

class PluginViewMenuTest : public PluginViewTest
{
protected:
    // Stores the plug-ins, tells the list's listeners about them and lets the message loop run for
    // 50 ms so the view can pick up the change.
    void fillList (std::initializer_list<PluginInformation> plugins)
    {
        addStored (getPluginList(), plugins);

        getPluginList().sendChangeMessage();
        runMessagesFor (50);
    }

    // Fetches the list's current copy of the plug-in by its key, so the caller sees the state
    // after any menu action. When the plug-in is missing, it records a failure and returns a
    // default plug-in.
    PluginInformation listed (const juce::PluginDescription& description)
    {
        auto found = getPluginList().find (PluginKey::of (description));
        EXPECT_TRUE (found.has_value());
        return found.value_or (PluginInformation());
    }
};

} // namespace

TEST_F (PluginViewMenuTest, OptionsMenuOffersDeveloperModeOnlyToDevelopers)
{
    // "---" stands for a separator. Only the two developer accounts get Developer Mode, between
    // its own separators.
    const struct { const char* user; const char* password; juce::StringArray items; } cases[] = {
        { "user", "user-pass", { "Clear Plugin List", "---", "Settings", "---", "Show Log File", "Show Config File", "About..." } },
        { "dev1", "dev1-pass", { "Clear Plugin List", "---", "Developer Mode", "---", "Settings", "---", "Show Log File",
                                 "Show Config File", "About..." } },
        { "all", "all-pass", { "Clear Plugin List", "---", "Developer Mode", "---", "Settings", "---", "Show Log File",
                               "Show Config File", "About..." } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.user);
        prepare (c.user, c.password);
        auto& shown = openView();
        // Each case logs in as a different user, so the fixture is rebuilt after every one.
        EXPECT_EQ (describeMenu (shown.createOptionsMenu()).joinIntoString ("|"), c.items.joinIntoString ("|"));
        TearDown();
        SetUp();
    }
}

TEST_F (PluginViewMenuTest, ClearPluginListAsksFirst)
{
    prepare();
    fillList ({ PluginInformation (describePlugin (1, "VST3", "One")), PluginInformation (describePlugin (2, "CLAP", "Two")) });
    auto& shown = openView();
    auto& panel = shown.getLeftSide().getInitialScanComponent();
    EXPECT_FALSE (panel.isVisible());

    ASSERT_TRUE (invokeMenuItem (shown.createOptionsMenu(), "Clear Plugin List"));
    // Cancel must leave both plug-ins in place; the count is checked after the message loop has
    // run.
    EXPECT_EQ (answerAlert ("Cancel"), "Clear Plugin List?: Clear the plugin list? Plugins will need to be rescanned.");
    runMessagesFor (100);
    EXPECT_EQ (getPluginList().size(), 2);

    ASSERT_TRUE (invokeMenuItem (shown.createOptionsMenu(), "Clear Plugin List"));
    answerAlert ("OK");
    // Answering OK empties the list, which brings back the first-scan panel and disables syncing.
    ASSERT_TRUE (runMessagesUntil ([&] { return getPluginList().size() == 0 && panel.isVisible(); }));
    EXPECT_FALSE (find<juce::TextButton> (shown, "Sync With Zarvo")->isEnabled());

    // The empty list is what the settings keep.
    EXPECT_EQ (getPluginList().getVersion(), 1);
}

namespace
{
/** The pop-up menu's own window on the desktop, if one is open. */
juce::Component* findMenuWindow()
{
    // Scans the desktop's top-level components and picks the menu window by its runtime type name,
    // since the menu classes are not reachable from here.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* c = desktop.getComponent (i); c != nullptr && juce::String (typeid (*c).name()).contains ("MenuWindow"))
            return c;

    return nullptr;
}

bool isAlertOnDesktop()
{
    auto& desktop = juce::Desktop::getInstance();

    // True when any top-level component is an alert window, whether or not it is visible yet.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr)
            return true;

    return false;
}

/** A real click through the X server, the pointer resting on the spot first. */
void clickOnScreen (juce::Point<int> position)
{
    // Opens a display connection of its own for each click and closes it afterwards. Screen −1
    // means the current screen, so the position is in absolute root coordinates.
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    XTestFakeMotionEvent (display, -1, position.x, position.y, CurrentTime);
    XSync (display, False);
    // The pointer rests on the spot for 300 ms before the press, so the component under it notices
    // the hover before it gets the click.
    runMessagesFor (300);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    XCloseDisplay (display);
}

/** What the X server shows in the area, as a PNG for a person to look at. */
void writeScreenPicture (juce::Rectangle<int> area, const juce::String& fileName)
{
    auto* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    // Reads the root window, that is, exactly what is on the screen, menus of other windows
    // included.
    auto* shot = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                            (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    ASSERT_NE (shot, nullptr);
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);

    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            const auto pixel = XGetPixel (shot, x, y);
            // Takes red, green and blue from bits 16–23, 8–15 and 0–7 of each pixel value.
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel));
        }

    XDestroyImage (shot);
    XCloseDisplay (display);

    const auto file = juce::File (ZARVO_UIVIEW_PICTURE_FOLDER).getChildFile (fileName);
    // Deletes the old picture first, because a juce::FileOutputStream on an existing file writes
    // on after its old contents.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    EXPECT_TRUE (out.openedOk() && png.writeImageToStream (image, out));
}

/** Notes whether a question was already on the screen when the watched window went. */
struct MenuGoneWatcher final : public juce::ComponentListener
{
    // Starts listening as soon as it is built, so it must be created before the click that closes
    // the menu.
    explicit MenuGoneWatcher (juce::Component& menu) { menu.addComponentListener (this); }

    void componentBeingDeleted (juce::Component& menu) override
    {
        gone = true;
        // Records whether an alert already existed at the moment the menu window was being
        // deleted, then stops listening to that window.
        questionAlreadyShown = isAlertOnDesktop();
        menu.removeComponentListener (this);
    }

    void componentVisibilityChanged (juce::Component& menu) override
    {
        // Only the first hiding is recorded, so later visibility changes cannot overwrite the
        // result.
        if (! menu.isVisible() && ! hidden)
        {
            hidden = true;
            questionShownWhileVisible = isAlertOnDesktop();
        }
    }

    bool gone = false, hidden = false, questionAlreadyShown = false, questionShownWhileVisible = false;
};

/** A see-through layer over the window that notes, in screen coordinates, what the window
    paints again once `recording` holds. */
struct PaintWatcher final : public juce::Component
{
    PaintWatcher()
    {
        // Lets every click through to the view below and keeps the view visible under it.
        setInterceptsMouseClicks (false, false);
        setOpaque (false);
    }

    void paint (juce::Graphics& g) override
    {
        // Records only the paints that happen after the flag it points to turns true. Each clip
        // area is kept separate and in screen coordinates, so it can be compared with the menu's
        // screen area.
        if (recording != nullptr && *recording)
            painted.addWithoutMerging (localAreaToGlobal (g.getClipBounds()));
    }

    const bool* recording = nullptr;
    juce::RectangleList<int> painted;
};
} // namespace

TEST_F (PluginViewMenuTest, TheOptionsMenuIsGoneBeforeItsQuestionShows)
{
    // The program's look and feel, which prepares every menu's window.
    zarvo::LookAndFeel lookAndFeel;
    // The ScopeGuard puts the default look and feel back when the test ends, before `lookAndFeel`
    // is destroyed.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    const juce::ScopeGuard restoreLook { [] { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); } };

    prepare ("dev1", "dev1-pass");
    fillList ({ PluginInformation (describePlugin (1, "VST3", "One")) });
    auto& shown = openView();
    // Brings the window to the front so that the clicks made through the X server land on it.
    window->toFront (true);
    runMessagesFor (300);

    for (const auto* item : { "Clear Plugin List", "Developer Mode" })
    {
        SCOPED_TRACE (item);
        auto* options = find<juce::TextButton> (shown, "Options");
        ASSERT_NE (options, nullptr);
        // A real click through the X server, so the menu opens and closes as it would for a user.
        clickOnScreen (options->getScreenBounds().getCentre());

        juce::Component* menu = nullptr;
        ASSERT_TRUE (runMessagesUntil ([&] { menu = findMenuWindow(); return menu != nullptr && menu->isShowing(); }));
        // Gives the menu time to finish appearing before its area is measured.
        runMessagesFor (300);
        const auto menuArea = menu->getScreenBounds();

        // The menu window holds one component per item, separators included, in order.
        const auto itemIndex = describeMenu (shown.createOptionsMenu()).indexOf (item);
        std::vector<juce::Component*> itemComponents;

        for (auto* child : menu->getChildren())
            if (juce::String (typeid (*child).name()).contains ("ItemComponent"))
                itemComponents.push_back (child);

        ASSERT_GE (itemIndex, 0);
        ASSERT_LT (itemIndex, (int) itemComponents.size());
        auto* itemComponent = itemComponents[(size_t) itemIndex];
        MenuGoneWatcher watcher (*menu);
        PaintWatcher painted;
        // Points the paint recorder at `gone`, so that only paints made after the menu window's
        // deletion are noted.
        painted.recording = &watcher.gone;
        stack->addAndMakeVisible (painted);
        // The layer is added last and so lies on top, covering the whole stack; every repaint of
        // the view beneath it also repaints it.
        painted.setBounds (stack->getLocalBounds());
        clickOnScreen (itemComponent->getScreenBounds().getCentre());

        ASSERT_TRUE (runMessagesUntil ([&] { return watcher.gone; }));
        EXPECT_FALSE (watcher.questionAlreadyShown) << "the menu window was still there when the question came";
        EXPECT_FALSE (watcher.questionShownWhileVisible);

        // Where the menu was, the window is drawn again once it has gone: no picture of the
        // closed menu stays behind.
        const auto uncovered = menuArea.getIntersection (stack->getScreenBounds());
        // Waits up to 3 s for the recorded paints, taken together, to cover the part of the window
        // that the menu had covered.
        EXPECT_TRUE (runMessagesUntil ([&] { return painted.painted.containsRectangle (uncovered); }, 3000))
            << "painted again: " << painted.painted.getBounds().toString() << ", menu: " << uncovered.toString();
        stack->removeChildComponent (&painted);

        runMessagesFor (500);
        writeScreenPicture (window->getScreenBounds().getUnion (menuArea),
                            juce::String ("options-menu-after-") + juce::String (item).replaceCharacter (' ', '-') + ".png");

        // Clear Plugin List asks a question; any box left open is dismissed so the next round
        // starts clean.
        if (isAlertOnDesktop())
            answerAlert ("Cancel");

        runMessagesFor (300);
    }
}

TEST_F (PluginViewMenuTest, MenuOfOnePluginFollowsItsEntry)
{
    ProductEntry synced;
    synced.status = ProductEntry::Status::upToDate;
    synced.pdbPath = "fixture-synth";
    synced.url = "https://fixture.example/synth";

    const struct
    {
        PluginInformation plugin;
        juce::StringArray items;
    } cases[] = {
        { PluginInformation (describePlugin (1, "VST3", "Never Synced")),
          { "Sync with Zarvo", "Show in Explorer", "---", "View in Zarvo Product Database [disabled]",
            "Visit Fixture Audio Works website [disabled]", "---", "Exclude from Sync", "Hide from List", "Remove from List", "---" } },
        { withEntry (describePlugin (2, "VST3", "Synced"), synced),
          { "Sync with Zarvo", "Show in Explorer", "---", "View in Zarvo Product Database",
            "Visit Fixture Audio Works website", "---", "Exclude from Sync", "Hide from List", "Remove from List", "---" } },
    };

    prepare();
    auto& shown = openView();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.plugin.getDescription().name);
        EXPECT_EQ (describeMenu (shown.createItemMenu (c.plugin)).joinIntoString ("|"), c.items.joinIntoString ("|"));
    }

    // The maker's site opens in the desktop's browser, without a shell.
    ASSERT_TRUE (invokeMenuItem (shown.createItemMenu (cases[1].plugin), "Visit Fixture Audio Works website"));
    ASSERT_TRUE (runMessagesUntil ([&] { return launches.started.size() == 1; }));
    // The address goes to `xdg-open` as a separate argument.
    EXPECT_EQ (launches.started[0].joinIntoString (" "), "xdg-open https://fixture.example/synth");

    // An address from the database that is no web page is not handed to the desktop.
    ProductEntry odd = synced;
    // A `file:` address gets an error box instead of a launch, so the launch count stays at 1.
    odd.url = "file:///etc/passwd";
    ASSERT_TRUE (invokeMenuItem (shown.createItemMenu (withEntry (describePlugin (3, "VST3", "Odd"), odd)),
                                 "Visit Fixture Audio Works website"));
    EXPECT_EQ (answerAlert ("OK"), "Error: Not a web address: file:///etc/passwd");
    EXPECT_EQ (launches.started.size(), 1u);
}

TEST_F (PluginViewMenuTest, DeveloperItemDependsOnTheEntry)
{
    ProductEntry withDeveloper;
    withDeveloper.status = ProductEntry::Status::upToDate;
    withDeveloper.pdbDevId = 7;
    withDeveloper.pdbPath = "known";

    ProductEntry withPath;
    withPath.status = ProductEntry::Status::notFound;
    withPath.pdbPath = "somewhere";

    // The last item depends on the entry: an entry with a developer id offers an update, no entry
    // offers a create, and a `notFound` entry with a path shows a disabled create. For a plain
    // user the menu ends with a separator.
    const struct { const char* user; const char* password; PluginInformation plugin; juce::String lastItem; } cases[] = {
        { "all", "all-pass", withEntry (describePlugin (1, "VST3", "Own"), withDeveloper), "Update Zarvo Product Database Entry" },
        { "all", "all-pass", PluginInformation (describePlugin (2, "VST3", "New")), "Create Zarvo Product Database Entry" },
        { "all", "all-pass", withEntry (describePlugin (3, "VST3", "Pathed"), withPath), "Create Zarvo Product Database Entry [disabled]" },
        { "user", "user-pass", withEntry (describePlugin (1, "VST3", "Own"), withDeveloper), "---" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.user) + " " + c.plugin.getDescription().name);
        prepare (c.user, c.password);
        auto& shown = openView();
        const auto items = describeMenu (shown.createItemMenu (c.plugin));
        EXPECT_EQ (items[items.size() - 1], c.lastItem);
        // "Remove from List" keeps index 8 in every case, so any developer item comes after it.
        EXPECT_EQ (items.indexOf ("Remove from List"), 8);
        TearDown();
        SetUp();
    }
}

TEST_F (PluginViewMenuTest, OnePluginMenuActsOnItsOwnFormat)
{
    // The same unique id in two formats: the menu of the CLAP row touches the CLAP entry alone.
    const auto vst3 = describePlugin (5, "VST3", "Twin");
    const auto clap = describePlugin (5, "CLAP", "Twin");

    prepare();
    fillList ({ PluginInformation (vst3), PluginInformation (clap) });
    auto& shown = openView();

    // Each menu is built from a fresh `listed` copy, so its ticks show the list's current state.
    ASSERT_TRUE (invokeMenuItem (shown.createItemMenu (listed (clap)), "Hide from List"));
    ASSERT_TRUE (runMessagesUntil ([&] { return listed (clap).isHidden(); }));
    EXPECT_FALSE (listed (vst3).isHidden());

    // The item toggles: on an already hidden plug-in it shows the plug-in again.
    ASSERT_TRUE (invokeMenuItem (shown.createItemMenu (listed (clap)), "Hide from List")) << "ticked now: shows it again";
    ASSERT_TRUE (runMessagesUntil ([&] { return ! listed (clap).isHidden(); }));

    ASSERT_TRUE (invokeMenuItem (shown.createItemMenu (listed (clap)), "Exclude from Sync"));
    ASSERT_TRUE (runMessagesUntil ([&] { return listed (clap).isExcludedFromSync(); }));
    EXPECT_FALSE (listed (vst3).isExcludedFromSync());

    ASSERT_TRUE (invokeMenuItem (shown.createItemMenu (listed (clap)), "Remove from List"));
    ASSERT_TRUE (runMessagesUntil ([&] { return getPluginList().size() == 1; }));
    EXPECT_TRUE (getPluginList().contains (PluginKey::of (vst3)));
}

TEST_F (PluginViewMenuTest, ShowInExplorerOpensTheFoldersOfExistingFilesOnly)
{
    const auto bundle = home / "plugins/Real Plugin.vst3";
    // The bundle is a real directory under the test's home folder, so the existence check passes.
    ASSERT_TRUE (bundle.createDirectory().wasOk());
    const auto missing = home / "plugins/Gone.vst3";

    prepare();
    auto& shown = openView();

    ASSERT_TRUE (invokeMenuItem (shown.createItemMenu (PluginInformation (describePlugin (1, "VST3", "Real", bundle.getFullPathName()))),
                                 "Show in Explorer"));
    ASSERT_TRUE (runMessagesUntil ([&] { return launches.started.size() == 1; }));
    EXPECT_EQ (launches.started[0][0], "xdg-open");
    // For an existing file, the parent folder is opened, not the bundle itself.
    EXPECT_EQ (launches.started[0][1], bundle.getParentDirectory().getFullPathName());

    // Both a missing absolute path and a relative path get an error box and no launch.
    for (const auto& path : { missing.getFullPathName(), juce::String ("relative/Plugin.vst3") })
    {
        SCOPED_TRACE (path);
        ASSERT_TRUE (invokeMenuItem (shown.createItemMenu (PluginInformation (describePlugin (2, "VST3", "Gone", path))),
                                     "Show in Explorer"));
        EXPECT_EQ (answerAlert ("OK"), "Error: File not found: " + path);
    }

    EXPECT_EQ (launches.started.size(), 1u);
}

TEST_F (PluginViewMenuTest, MenuOfSeveralPluginsChangesThemInOneBatch)
{
    const auto one = describePlugin (1, "VST3", "One");
    const auto two = describePlugin (2, "VST3", "Two");
    const auto three = describePlugin (3, "CLAP", "Three");
    // Same unique id as "Three" but another format, so it tells apart a change by key from a
    // change by id.
    const auto other = describePlugin (3, "VST3", "Other format, same id");

    prepare();
    fillList ({ PluginInformation (one), PluginInformation (two), PluginInformation (three), PluginInformation (other) });
    getPluginList().setHidden (PluginKey::of (two), true);
    runMessagesFor (50);
    auto& shown = openView();

    const std::vector<PluginInformation> selection { listed (one), listed (two), listed (three) };
    const auto menu = shown.createMultiItemMenu (selection);
    // With one of the three hidden, "Hide" is shown ticked; choosing it below leaves all three
    // shown.
    EXPECT_EQ (describeMenu (menu).joinIntoString ("|"), "Sync with Zarvo|---|Exclude from Sync|Hide [ticked]|Remove from List");

    {
        // Each batch action must send exactly one change message, however many plug-ins it
        // touches.
        ChangeCounter changes (getPluginList());
        ASSERT_TRUE (invokeMenuItem (menu, "Hide"));
        ASSERT_TRUE (runMessagesUntil ([&] { return ! listed (two).isHidden(); }));
        runMessagesFor (100);
        EXPECT_FALSE (listed (one).isHidden());
        EXPECT_FALSE (listed (three).isHidden());
        EXPECT_EQ (changes.count, 1);
    }

    {
        ChangeCounter changes (getPluginList());
        // The first menu was built before the hide, so a fresh menu is made for each later action.
        ASSERT_TRUE (invokeMenuItem (shown.createMultiItemMenu (selection), "Exclude from Sync"));
        ASSERT_TRUE (runMessagesUntil ([&] { return listed (three).isExcludedFromSync(); }));
        runMessagesFor (100);
        EXPECT_TRUE (listed (one).isExcludedFromSync());
        // The VST3 plug-in that shares id 3 with the selected CLAP one is left untouched.
        EXPECT_FALSE (listed (other).isExcludedFromSync());
        EXPECT_EQ (changes.count, 1);
    }

    {
        ChangeCounter changes (getPluginList());
        ASSERT_TRUE (invokeMenuItem (shown.createMultiItemMenu (selection), "Remove from List"));
        ASSERT_TRUE (runMessagesUntil ([&] { return getPluginList().size() == 1; }));
        runMessagesFor (100);
        EXPECT_TRUE (getPluginList().contains (PluginKey::of (other)));
        EXPECT_EQ (changes.count, 1);
    }
}

TEST_F (PluginViewMenuTest, AboutNamesTheScannerVersionOrWhyThereIsNone)
{
    const auto hanging = home / "hanging-scanner";
    // A script that never answers, used to trigger the 5-second timeout of the version query.
    ASSERT_TRUE (hanging.replaceWithText ("#!/bin/sh\nexec sleep 120\n", false, false, "\n"));
    ASSERT_TRUE (hanging.setExecutePermission (true));

    prepare();
    auto& shown = openView();

    // The cases run in order on one view, and each `setScannerProgram` stays in effect for the
    // cases after it. The first case therefore uses the scanner program that the view finds on its
    // own.
    const struct { juce::String program; juce::String expected; } cases[] = {
        { {}, "About Plivenna: ZarvoPluginScanner version: " },
        { (home / "no-such-program").getFullPathName(), "About Plivenna: ZarvoPluginScanner version: Error" },
        { hanging.getFullPathName(), "About Plivenna: ZarvoPluginScanner version: no answer from the scanner program within 5.0 seconds" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.program);

        if (c.program.isNotEmpty())
            shown.setScannerProgram (c.program);

        ASSERT_TRUE (invokeMenuItem (shown.createOptionsMenu(), "About..."));
        const auto text = answerAlert ("OK");

        if (c.program.isEmpty())
        {
            // The real scanner program beside this one prints its version and build.
            EXPECT_TRUE (text.startsWith (c.expected)) << text;
            EXPECT_TRUE (text.contains ("0.3.0.1")) << text;
        }
        else
        {
            // Trailing whitespace is trimmed before the comparison.
            EXPECT_EQ (text.trimEnd(), c.expected);
        }
    }

    // The hanging script must have been stopped once the 5 seconds ran out.
    EXPECT_EQ (countProcessesMentioning (hanging.getFullPathName()), 0) << "the hanging program was left running";
}

TEST_F (PluginViewMenuTest, LogAndSettingsFilesShowInTheFileManager)
{
    prepare();
    auto& shown = openView();

    ASSERT_TRUE (invokeMenuItem (shown.createOptionsMenu(), "Show Log File"));
    // With no current logger there is no log file to show, so an error box comes up and nothing is
    // launched.
    EXPECT_EQ (answerAlert ("OK"), "Error: Logging is not enabled");
    EXPECT_TRUE (launches.started.empty());

    const auto logFile = dataFolder.getChildFile ("Plivenna_test.log");
    {
        juce::FileLogger logger (logFile, "test log");
        juce::Logger::setCurrentLogger (&logger);
        ASSERT_TRUE (invokeMenuItem (shown.createOptionsMenu(), "Show Log File"));
        ASSERT_TRUE (runMessagesUntil ([&] { return launches.started.size() == 1; }));
        // The logger is detached before it goes out of scope, so the global logger never points at
        // a destroyed object.
        juce::Logger::setCurrentLogger (nullptr);
    }
    EXPECT_EQ (launches.started[0].joinIntoString ("|"), "xdg-open|" + dataFolder.getFullPathName());

    // The settings file exists once the settings have been saved.
    getSettings().setHttpTimeoutMs (60000);
    // The settings file exists only after a save, so a change is made first to give the save
    // something to write.
    ASSERT_TRUE (stored->saveIfNeeded());
    ASSERT_TRUE (getSettings().getSettingsFile().existsAsFile());
    ASSERT_TRUE (invokeMenuItem (shown.createOptionsMenu(), "Show Config File"));
    ASSERT_TRUE (runMessagesUntil ([&] { return launches.started.size() == 2; }));
    EXPECT_EQ (launches.started[1].joinIntoString ("|"), "xdg-open|" + getSettings().getSettingsFile().getParentDirectory().getFullPathName());

    ASSERT_TRUE (invokeMenuItem (shown.createOptionsMenu(), "Settings"));
    auto* dialog = waitForModal<juce::DialogWindow>();
    ASSERT_NE (dialog, nullptr);
    EXPECT_EQ (dialog->getName(), "Settings");
    auto* pages = find<SettingsComponent> (*dialog);
    ASSERT_NE (pages, nullptr);
    EXPECT_EQ (pages->getWidth(), 700);
    EXPECT_EQ (pages->getHeight(), 400);
    // The Settings dialog has a fixed size of 700 x 400 for its pages and cannot be resized.
    EXPECT_FALSE (dialog->isResizable());
}

