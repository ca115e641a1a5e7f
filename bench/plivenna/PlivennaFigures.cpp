// Figures of the window program, each timed in one run (nothing here asserts a time):
//
//   startup   build/bin/Plivenna from its process start to a shown, painted window, with a
//             stored list of 10,000 plug-ins (the real program, the stand-in beside it in a
//             private network namespace, as the end-to-end tests start it);
//   login     the login call and the main view built and painted at 10,000 plug-ins, in this
//             process in a real window against the stand-in on a free port;
//   memory    the resident memory of the real program, logged in through its login screen with
//             real key and pointer events, with the table shown, at 10,000 and 100,000;
//   stall     the longest wait of a message posted to the message thread, in this process, in
//             a real window: during a scan of 200 VST3 bundles (10,000 stored), and during
//             ordinary use at 100,000 (keystrokes in the search box, sort changes, badge
//             clicks, a list change, a sync answer applied, the delayed settings save).
//
// Needs an X display (see bench/plivenna-figures.sh, which starts Xvfb) and runs from build/bin,
// where the scanner program and the browser's helper lie. Every home, settings folder and
// bundle copy it makes is a temporary one. Every figure is printed with the load average.

#include "PlivennaProcess.h"
#include "XSession.h"
#include "support/ServerProcess.h"

#include "../PluginCollection.h"

#include "support/Display.h"
#include "support/PeakMemory.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"

#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/widgets/ComponentStack.h"
#include "zarvo/ui/login/LoginComponent.h"
#include "zarvo/ui/table/PluginListComponent.h"
#include "zarvo/ui/view/PluginViewComponent.h"
#include "zarvo/ui/report/ScanReportComponent.h"
#include "zarvo/web/MyZarvoApi.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Xlib's names that would hide JUCE's and the system's own.
#undef Status
#undef KeyPress

#include <algorithm>
#include <clocale>
#include <ctime>
#include <fstream>
#include <iterator>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
juce::String readProcFile (const juce::String& path);

//==============================================================================
juce::String loadAverage()
{
    auto fields = juce::StringArray::fromTokens (readProcFile ("/proc/loadavg"), " ", "");
    return fields[0] + " " + fields[1] + " " + fields[2];
}

/** Set when a figure could not be measured: the program then ends with 1. */
bool anyFigureMissing = false;

void printFigure (const juce::String& name, const juce::String& value)
{
    std::cout << name.paddedRight (' ', 58) << " " << value << "   (load average " << loadAverage() << ")" << std::endl;
}

void printMissingFigure (const juce::String& name, const juce::String& reason)
{
    anyFigureMissing = true;
    printFigure (name, reason);
}

juce::String milliseconds (double ms)
{
    return juce::String (ms, 1) + " ms";
}

juce::String summary (std::vector<double> values)
{
    if (values.empty())
    {
        anyFigureMissing = true;
        return "no run succeeded";
    }

    std::sort (values.begin(), values.end());
    return "median " + milliseconds (values[values.size() / 2]) + " (min " + milliseconds (values.front())
         + ", max " + milliseconds (values.back()) + ", " + juce::String ((int) values.size()) + " runs)";
}

double nowMs()
{
    return juce::Time::getMillisecondCounterHiRes();
}

/** Writes settings with a stored list of `size` plug-ins into a data folder, as the program
    leaves them. */
void writeStoredList (const juce::File& dataFolder, int size, const juce::StringPairArray& extraSettings)
{
    juce::ApplicationProperties properties;
    properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (dataFolder));

    {
        StoredInformation stored (properties, dataFolder);
        bench::CollectionMaker maker (size);

        bench::addToList (stored.getPluginList(), maker, size);

        stored.getPluginList().setCurrentVersion();
        stored.getSettings().setPluginListXmlText (stored.getPluginList().toXmlText());

        for (auto& key : extraSettings.getAllKeys())
            stored.getProperties().setValue (key, extraSettings[key]);
    }

    properties.closeFiles();
}

//==============================================================================
// The real program

/** A file of /proc: they tell no size, so they are read to their end. */
juce::String readProcFile (const juce::String& path)
{
    std::ifstream in (path.toStdString(), std::ios::binary);
    const std::string data ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    return juce::String::fromUTF8 (data.data(), (int) data.size());
}

/** The seconds since boot at which the process started (10 ms steps). */
std::optional<double> readProcessStartSeconds (int pid)
{
    const auto stat = readProcFile ("/proc/" + juce::String (pid) + "/stat");
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");

    // After the name: state is field 3 of the file, the start time field 22.
    if (fields.size() < 20)
        return std::nullopt;

    return (double) fields[19].getLargeIntValue() / (double) ::sysconf (_SC_CLK_TCK);
}

double bootClockSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_BOOTTIME, &now);
    return (double) now.tv_sec + (double) now.tv_nsec / 1.0e9;
}

/** The display's picture of an area is more than one colour: something has been drawn there. */
class PaintedCheck final
{
public:
    PaintedCheck() : display (XOpenDisplay (nullptr)) {}
    ~PaintedCheck()   { if (display != nullptr) XCloseDisplay (display); }

    bool isPainted (juce::Rectangle<int> area) const
    {
        if (display == nullptr || area.isEmpty())
            return false;

        auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                                 (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);

        if (image == nullptr)
            return false;

        const auto first = XGetPixel (image, 0, 0);
        bool varied = false;

        for (int y = 0; y < area.getHeight() && ! varied; y += 2)
            for (int x = 0; x < area.getWidth() && ! varied; x += 2)
                varied = XGetPixel (image, x, y) != first;

        XDestroyImage (image);
        return varied;
    }

private:
    ::Display* display;

    JUCE_DECLARE_NON_COPYABLE (PaintedCheck)
};

const juce::String windowTitlePrefix ("Plivenna ");

/** The program's window once shown; 0 when it did not come. */
unsigned long waitForWindow (const XSession& x)
{
    unsigned long window = 0;
    waitUntil ([&] { return (window = x.findWindow (windowTitlePrefix)) != 0; });
    return window;
}

void closeProgram (const XSession& x, PlivennaProcess& process, unsigned long window)
{
    if (window != 0)
        x.requestClose (window);

    process.waitForExit (waitMs);
}

void figureStartup (int size, int runs)
{
    PlivennaHome home;
    writeStoredList (home.getDataFolder(), size, PlivennaHome::localDevelopmentSettings());

    XSession x;
    PaintedCheck painted;
    std::vector<double> fromProcessStart;

    for (int run = 0; run < runs; ++run)
    {
        PlivennaProcess process (home, PlivennaProcess::WebService::standIn);
        unsigned long window = 0;

        // Polled often, so that the figure is the program's and not the polling's.
        const auto shown = waitUntil ([&]
        {
            if (window == 0)
                window = x.findWindow (windowTitlePrefix);

            if (window == 0)
                return false;

            const auto bounds = x.getBounds (window);
            return bounds.has_value() && painted.isPainted (*bounds);
        });

        const auto paintedAt = bootClockSeconds();
        int pid = 0;
        waitUntil ([&] { return (pid = home.findProgramPid ("Plivenna").getIntValue()) > 0; }, 5000);

        if (shown && pid > 0)
            if (const auto started = readProcessStartSeconds (pid))
                fromProcessStart.push_back ((paintedAt - *started) * 1000.0);

        closeProgram (x, process, window);
    }

    printFigure ("start-up to a painted window, " + juce::String (size) + " stored", summary (fromProcessStart));
}

/** Where the login screen's editors lie in the program's 1200 x 800 window: the same screen,
    laid out here. */
std::pair<juce::Point<int>, juce::Point<int>> layOutLoginEditors()
{
    TemporaryFolder folder;
    juce::PropertiesFile file (StoredInformation::getPropertiesFileOptions (folder.getFolder()));
    file.setValue ("localDevelopmentAvailable", true);
    Settings settings (file);

    LoginComponent login ([] (auto) {}, settings);
    login.setBounds (0, 0, 1200, 800);

    juce::Point<int> username, password;

    for (auto* editor : findAll<juce::TextEditor> (login))
        (editor->getComponentID() == LoginComponent::passwordId ? password : username) = editor->getBounds().getCentre();

    return { username, password };
}

void figureMemory (int size)
{
    PlivennaHome home;
    writeStoredList (home.getDataFolder(), size, PlivennaHome::localDevelopmentSettings());

    XSession x;
    PlivennaProcess process (home, PlivennaProcess::WebService::standIn);
    const auto window = waitForWindow (x);
    const auto name = "resident memory, logged in, table shown, " + juce::String (size);

    if (window == 0)
    {
        printMissingFigure (name, "the window did not come: " + process.getStandardError());
        return;
    }

    const auto [username, password] = layOutLoginEditors();
    const auto origin = x.getBounds (window)->getPosition();
    x.click (origin + username);
    x.type ("demo");
    x.click (origin + password);
    x.type ("demo-password");
    x.pressReturn();

    // The view starts the browser's helper; then the resident size is read once it has
    // stopped growing for two seconds.
    const auto viewShown = waitUntil ([&] { return home.findProgramPid ("PlivennaWebView").getIntValue() > 0; });
    const auto pid = home.findProgramPid ("Plivenna").getIntValue();
    long long rss = 0;
    int steadyFor = 0;

    while (viewShown && pid > 0 && steadyFor < 8)
    {
        juce::Thread::sleep (250);
        const auto now = readStatusKilobytes (std::to_string (pid), "VmRSS").value_or (0);
        steadyFor = std::abs (now - rss) < 512 ? steadyFor + 1 : 0;
        rss = now;
    }

    if (! viewShown || rss == 0)
    {
        printMissingFigure (name, "the view did not come: " + home.getLogText().getLastCharacters (400));
    }
    else
    {
        const auto peak = readStatusKilobytes (std::to_string (pid), "VmHWM").value_or (0);
        const auto helper = readStatusKilobytes (home.findProgramPid ("PlivennaWebView").toStdString(), "VmRSS").value_or (0);
        printFigure (name, juce::String (rss / 1024.0, 1) + " MiB (peak " + juce::String (peak / 1024.0, 1)
                               + " MiB; browser helper beside it " + juce::String (helper / 1024.0, 1) + " MiB)");
    }

    closeProgram (x, process, window);
}

//==============================================================================
// The view in this process

/** Posts a message to the message thread every 2 ms and keeps, for each phase that the
    message thread names, the longest that one of them waited: the longest stall, to within
    the posting interval. */
class MessageThreadWatch final : private juce::Thread
{
public:
    MessageThreadWatch() : juce::Thread ("message thread watch")
    {
        startThread();
    }

    ~MessageThreadWatch() override
    {
        stopThread (2000);
        // The messages still queued refer to the shared record only.
        runMessagesFor (50);
    }

    /** Message thread. Nothing is kept while the phase has no name. */
    void setPhase (const juce::String& name)
    {
        state->phase = name;
        state->phaseStart = nowMs();

        if (name.isNotEmpty() && ! state->longest.contains (name))
        {
            state->order.add (name);
            state->longest.set (name, {});
        }
    }

    struct Longest
    {
        double waitMs = 0, atMs = 0;
    };

    Longest getLongest (const juce::String& phase) const    { return state->longest[phase]; }
    juce::StringArray getPhases() const                     { return state->order; }

private:
    struct State
    {
        juce::String phase;
        double phaseStart = 0;
        juce::HashMap<juce::String, Longest> longest;
        juce::StringArray order;
    };

    void run() override
    {
        while (! threadShouldExit())
        {
            const auto posted = nowMs();

            juce::MessageManager::callAsync ([record = state, posted]
            {
                const auto delivered = nowMs();

                if (record->phase.isEmpty())
                    return;

                auto entry = record->longest[record->phase];

                if (delivered - posted > entry.waitMs)
                {
                    entry.waitMs = delivered - posted;
                    entry.atMs = posted - record->phaseStart;
                    record->longest.set (record->phase, entry);
                }
            });

            wait (2);
        }
    }

    std::shared_ptr<State> state = std::make_shared<State>();
};

/** Runs `action` as a message of its own, as user input arrives, then lets the message loop
    run for `afterMs` so that what it set going happens too. */
void actThenRun (std::function<void()> action, int afterMs)
{
    juce::MessageManager::callAsync (std::move (action));
    runMessagesFor (afterMs);
}

/** A temporary home (settings, log, browser data), the stored information read from a
    settings file with the list, the stand-in on a free port, and the view in a 1200 x 800
    window as the program shows it after the login. */
class ViewInProcess final
{
public:
    explicit ViewInProcess (int size)
    {
        dataFolder = StoredInformation::getDefaultDataFolder();
        dataFolder.createDirectory();
        writeStoredList (dataFolder, size, {});

        properties.setStorageParameters (StoredInformation::getPropertiesFileOptions (dataFolder));
        stored = std::make_unique<StoredInformation> (properties, dataFolder);
        server = ServerProcess::startStandIn();
    }

    ~ViewInProcess()
    {
        closeView();
        runMessagesUntil ([] { return DialogTask::getNumAbandonedTasks() == 0; });
        api.reset();
        server.reset();
        stored.reset();
        properties.closeFiles();
    }

    bool logIn()
    {
        auto result = MyZarvoApi::login (server->getRoot(), "user", "user-pass", nullptr);

        if (! result.hasValue())
        {
            printMissingFigure ("login", "failed: " + result.getErrorMessage());
            return false;
        }

        api = std::move (result).getValue();
        return true;
    }

    /** Shows the view and paints it once its table has rows. */
    PluginViewComponent& openView()
    {
        window = std::make_unique<juce::DocumentWindow> ("Plivenna", juce::Colours::darkgrey, 0, true);
        auto stackComponent = std::make_unique<ComponentStack> (std::make_unique<juce::Component>());
        stack = stackComponent.get();
        auto viewComponent = std::make_unique<PluginViewComponent> (stack, api.get(), *stored);
        view = viewComponent.get();
        stack->push (std::move (viewComponent));
        window->setContentOwned (stackComponent.release(), false);
        window->setContentComponentSize (1200, 800);
        window->setTopLeftPosition (0, 0);
        window->setVisible (true);

        runMessagesUntil ([this]
        {
            return view != nullptr && view->isShowing()
                && (stored->getPluginList().size() == 0 || view->getPluginListComponent().getTableModel().getNumRows() > 0);
        });

        if (auto* peer = window->getPeer())
            peer->performAnyPendingRepaintsNow();

        return *view;
    }

    void closeView()
    {
        if (window != nullptr)
            window->clearContentComponent();

        window.reset();
        stack = nullptr;
    }

    bool isReportShown() const
    {
        return stack != nullptr && dynamic_cast<ScanReportComponent*> (stack->getTop()) != nullptr;
    }

    TemporaryFolder home;
    ScopedEnvironment homeVariable { "HOME", home.getFolder().getFullPathName() };
    ScopedEnvironment configVariable { "XDG_CONFIG_HOME", (home / ".config").getFullPathName() };
    // No session bus: nothing of the user's session is reached.
    ScopedEnvironment noSessionBus { "DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-session-bus").getFullPathName() };
    juce::File dataFolder;
    juce::ApplicationProperties properties;
    std::unique_ptr<StoredInformation> stored;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<MyZarvoApi> api;
    std::unique_ptr<juce::DocumentWindow> window;
    ComponentStack* stack = nullptr;
    juce::Component::SafePointer<PluginViewComponent> view;
};

void figureLogin (int size, int runs)
{
    ViewInProcess fixture (size);
    std::vector<double> call, view, total;

    for (int run = 0; run < runs; ++run)
    {
        const auto start = nowMs();

        if (! fixture.logIn())
            break;

        const auto loggedIn = nowMs();
        fixture.openView();
        const auto painted = nowMs();

        call.push_back (loggedIn - start);
        view.push_back (painted - loggedIn);
        total.push_back (painted - start);

        fixture.closeView();
        runMessagesUntil ([] { return DialogTask::getNumAbandonedTasks() == 0; });
        fixture.api.reset();
    }

    const auto suffix = ", " + juce::String (size) + " stored (in process)";
    printFigure ("login call" + suffix, summary (call));
    printFigure ("view built, table painted" + suffix, summary (view));
    printFigure ("login to a painted table" + suffix, summary (total));
}

void printStalls (const MessageThreadWatch& watch, const juce::String& prefix)
{
    for (auto& phase : watch.getPhases())
    {
        const auto longest = watch.getLongest (phase);
        printFigure (prefix + phase, "longest stall " + milliseconds (longest.waitMs)
                                         + " (" + juce::String (longest.atMs / 1000.0, 2) + " s into it)");
    }
}

template <typename ComponentType>
ComponentType* findFirst (juce::Component& root)
{
    const auto found = findAll<ComponentType> (root);
    return found.empty() ? nullptr : found.front();
}

void figureStallInUse (int size)
{
    ViewInProcess fixture (size);

    if (! fixture.logIn())
        return;

    auto& view = fixture.openView();
    auto& list = view.getPluginListComponent();

    // The answer arrives parsed from the web call, which the Parts make synchronous: only
    // applying it is watched, twice (new statuses, then the same again).
    ReportResponse response;
    juce::Random random (7);

    for (const auto& plugin : fixture.stored->getPluginList().getPlugins (false))
    {
        ProductEntry entry;
        entry.uid = plugin.getDescription().uniqueId;
        entry.status = (ProductEntry::Status) (1 + random.nextInt (5));
        entry.pdbVersion = juce::String (random.nextInt (12)) + ".0";
        entry.brand = plugin.getDescription().manufacturerName;
        response.products.push_back (entry);
    }

    // Opening the view stores its layout: the settings are written 5 s later. The browser's
    // helper starts meanwhile.
    MessageThreadWatch watch;
    watch.setPhase ("after opening the view (its settings save included)");
    runMessagesFor (6500);

    watch.setPhase ("idle, view shown");
    runMessagesFor (1000);

    auto* search = findFirst<ClearableTextEditor> (view);
    watch.setPhase ("search keystrokes");

    for (auto key : juce::StringArray { "s", "y", "n", "t", "h", "<", "<", "<", "<", "<", "v", "e", "r", "b", "<", "<", "<", "<" })
    {
        actThenRun ([search, key]
        {
            if (key == "<")
                search->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
            else
                search->insertTextAtCaret (key);
        }, 150);
    }

    runMessagesFor (500);

    if (auto* header = findFirst<juce::TableHeaderComponent> (list))
    {
        watch.setPhase ("sort changes");

        for (int i = 0; i < header->getNumColumns (true); ++i)
            for (auto forwards : { true, false })
                actThenRun ([header, id = header->getColumnIdOfIndex (i, true), forwards]
                            { header->setSortColumnId (id, forwards); }, 200);

        runMessagesFor (500);
    }

    watch.setPhase ("status badge clicks");

    for (auto status : { ProductEntry::Status::upToDate, ProductEntry::Status::notFound, ProductEntry::Status::upToDate,
                         ProductEntry::Status::pdbNewer, ProductEntry::Status::notFound, ProductEntry::Status::pdbNewer })
        if (auto* badge = list.getStatusBadge (status))
            actThenRun ([badge] { badge->triggerClick(); }, 300);

    runMessagesFor (500);

    watch.setPhase ("list change and refilter");
    actThenRun ([&fixture, size]
    {
        bench::CollectionMaker maker (size + 1);
        auto& list = fixture.stored->getPluginList();

        // One change message for them all, as a scan's changes send.
        bench::addToList (list, maker, 100, size + 1);
    }, 1500);

    watch.setPhase ("sync answer applied");
    actThenRun ([&view, &response] { view.applySyncResult (response); }, 1500);
    actThenRun ([&view, &response] { view.applySyncResult (response); }, 1500);

    // Every change above is written to the settings file 5 s after the last one.
    watch.setPhase ("settings saved 5 s after the last change");
    runMessagesFor (6500);

    printStalls (watch, "message thread at " + juce::String (size) + ": ");
}

/** Copies a bundle under another name; its module carries the bundle's name. */
bool copyBundle (const juce::File& source, const juce::File& destination)
{
    destination.getParentDirectory().createDirectory();

    if (! source.copyDirectoryTo (destination))
        return false;

    for (const auto& entry : juce::RangedDirectoryIterator (destination.getChildFile ("Contents"), false, "*-linux",
                                                            juce::File::findDirectories))
        entry.getFile().getChildFile (source.getFileNameWithoutExtension() + ".so")
             .moveFileTo (entry.getFile().getChildFile (destination.getFileNameWithoutExtension() + ".so"));

    return true;
}

void figureStallDuringScan (int size, int numBundles)
{
    const juce::File synthBundle (juce::String (ZARVO_FIGURES_JUCE_SYNTH_BUNDLE));
    const auto name = "message thread, scan of " + juce::String (numBundles) + " VST3 bundles, " + juce::String (size) + " stored: ";

    if (! synthBundle.isDirectory())
    {
        printMissingFigure (name, "the fixture bundle has not been built");
        return;
    }

    TemporaryFolder bundles;

    for (int i = 0; i < numBundles; ++i)
        if (! copyBundle (synthBundle, (bundles / "vst3").getChildFile ("Synth" + juce::String (i).paddedLeft ('0', 3) + ".vst3")))
            return printMissingFigure (name, "could not copy the fixture bundle");

    (bundles / "clap").createDirectory();

    ViewInProcess fixture (size);

    if (! fixture.logIn())
        return;

    auto& view = fixture.openView();
    auto& settings = fixture.stored->getSettings();
    settings.setLastPluginScanPathVst3 (juce::FileSearchPath ((bundles / "vst3").getFullPathName()));
    settings.setLastPluginScanPathClap (juce::FileSearchPath ((bundles / "clap").getFullPathName()));

    // The search paths are written to the settings file 5 s later: that save is watched on
    // its own, before the scan.
    MessageThreadWatch watch;
    watch.setPhase ("settings saved 5 s after the search paths were set");
    runMessagesFor (6500);

    watch.setPhase ("scanning");
    const auto start = nowMs();

    const auto scanMenu = view.createScanMenu();

    for (juce::PopupMenu::MenuItemIterator it (scanMenu); it.next();)
        if (it.getItem().text.contains ("VST3"))
            juce::MessageManager::callAsync (it.getItem().action);

    // The scan ends with its report (or a message box when nothing was found).
    const auto started = runMessagesUntil ([&] { return view.getScanQueue().getCurrentScan().has_value(); });
    const auto ended = started && runMessagesUntil ([&]
    {
        return ! view.getScanQueue().getCurrentScan().has_value()
            && (fixture.isReportShown() || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0);
    }, 600000);

    const auto scanMs = nowMs() - start;
    // The scan's changes reach the settings file 5 s after the list changed.
    watch.setPhase ("after the scan, report shown, settings saved");
    runMessagesFor (6500);

    if (ended)
        printFigure (name + "scan time", milliseconds (scanMs));
    else
        printMissingFigure (name + "scan time", "the scan did not end");
    printStalls (watch, name);
}

class SilentLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

} // namespace

int main (int argc, char* argv[])
{
    zarvo::test::prepareXlib();

    // 77 tells CTest that the run was skipped. Asked of X before JUCE starts: without a
    // display JUCE's window system fails on its first window instead of reporting none.
    if (! zarvo::test::isDisplayReachable())
    {
        std::cerr << "PlivennaFigures skipped: it needs an X display and none is reachable"
                     " (run bench/plivenna-figures.sh, or the tests under xvfb-run)" << std::endl;
        return 77;
    }

    std::setlocale (LC_ALL, "C");

    juce::ScopedJuceInitialiser_GUI gui;

    // What the library logs (each scanned file, each login) would hide the figures.
    SilentLogger silentLogger;
    juce::Logger::setCurrentLogger (&silentLogger);

    juce::StringArray figures;

    for (int i = 1; i < argc; ++i)
        figures.add (argv[i]);

    if (figures.isEmpty())
        figures = { "startup", "login", "memory", "stall" };

    if (figures.contains ("startup"))
        figureStartup (10000, 5);

    if (figures.contains ("login"))
        figureLogin (10000, 5);

    if (figures.contains ("memory"))
    {
        figureMemory (10000);
        figureMemory (100000);
    }

    if (figures.contains ("stall") || figures.contains ("stall-scan"))
        figureStallDuringScan (10000, 200);

    if (figures.contains ("stall") || figures.contains ("stall-use"))
        figureStallInUse (100000);

    juce::Logger::setCurrentLogger (nullptr);
    return anyFigureMissing ? 1 : 0;
}
