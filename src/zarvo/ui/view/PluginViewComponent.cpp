/*
 * Runs the main view: a header of scan, sync and options buttons with a search box and portal
 * buttons, then the left pane with the plug-in table and an embedded browser, split by a draggable
 * bar. Scans go through a queue whose worker thread asks this view for search paths and progress
 * callbacks. The results become a scan report pushed on the component stack, and closing that
 * report applies it to the stored plug-in list. Syncs and database updates wait in the API
 * dialog's modal loop, so each guards the view with a safe pointer before the list and the table's
 * marks take the answer. Changes of the stored list and of the settings come back through one
 * change listener.
 */
#include "zarvo/ui/view/PluginViewComponent.h"

#include "zarvo/scanner/ZarvoPluginScannerProxy.h"
#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/dialogs/Launcher.h"
#include "zarvo/ui/view/LeftSideComponent.h"
#include "zarvo/ui/table/PluginListComponent.h"
#include "zarvo/ui/settings/SettingsComponent.h"
#include "zarvo/ui/widgets/TwoColumnLayout.h"

#include "zarvo/ui/entryform/CreateProductEntryComponent.h"
#include "zarvo/ui/view/DeveloperModeComponent.h"
#include "zarvo/ui/browser/LeavingZarvoWebsiteDialog.h"
#include "zarvo/ui/browser/PortalNavigation.h"
#include "zarvo/ui/view/ReportSystemInformation.h"

#include <atomic>

namespace zarvo
{

namespace
{
    /** A format's name as the menus and the strip's title say it. */
    juce::String formatName (PluginFormat::Type format)
    {
        return PluginFormat::toString (format);
    }

    // True as soon as any file of any scan described at least one plug-in; files that only failed
    // count as none.
    bool holdsAnyPlugin (std::span<const ScanResult> results)
    {
        for (const auto& result : results)
            for (const auto& fileResult : result.fileResults)
                if (! fileResult.descriptionsRef().empty())
                    return true;

        return false;
    }
} // namespace

//==============================================================================
PluginViewComponent::PluginViewComponent (ComponentStack* stack, MyZarvoApi* api, StoredInformation& stored)
{
    // The queue is built first because settingsChangedCallback below sets its timeout. Its three
    // callbacks reach back into this view: the search path per format, a progress callback per
    // format, and the finished results.
    JUCE_ASSERT_MESSAGE_THREAD
    scanQueue = std::make_unique<ScanQueue> ([this] (PluginFormat::Type format) { return getScanSearchPath (format); },
                                             [this] (PluginFormat::Type format) { return createProgressCallback (format); },
                                             [this] (std::span<const ScanResult> results) { scansFinishedCallback (results); });
    componentStack = stack;

    // The left side takes ownership of this raw table pointer.
    leftSide = std::make_unique<LeftSideComponent> (new PluginListComponent (stored));
    // getApi reads the API back through this dialog, so later code checks that result for null
    // instead of keeping the api argument.
    apiDialog = std::make_unique<MyZarvoApiDialog> (api, this);
    settings = &stored.getSettings();
    storedInformation = &stored;

    // Links that the page wants opened outside the embedded browser come back through
    // openExternalUrl.
    browser = std::make_unique<WebBrowserComponent> (getBrowserDataFolder(),
                                                     [this] (const juce::String& url) { openExternalUrl (url); });

    // Every navigation to the login's server carries its credential, and no other request,
    // also when a page of the server redirects elsewhere.
    if (api != nullptr)
        browser->setCredentialHeader (api->getServer(), PortalNavigation::getCredentialHeader (api->getBasicAuth()));

    auto& table = getPluginListComponent();
    // The table reports activated rows and asks for context menus; each menu is built afresh from
    // the rows' state at that moment.
    table.setItemCallback ([this] (const PluginInformation& plugin) { onPluginActivated (plugin); });
    table.setItemMenuFactory ([this] (const PluginInformation& plugin) { return createItemMenu (plugin); });
    table.setMultiItemMenuFactory ([this] (const std::vector<PluginInformation>& plugins) { return createMultiItemMenu (plugins); });

    auto& developerBar = leftSide->getDeveloperModeComponent();
    // The bar hands over the shown, ticked plug-ins and the chosen operating system; syncPlugins
    // sends them.
    developerBar.setUpdateCallback ([this] (std::vector<PluginInformation> plugins, MyZarvoApi::UpdateOs os)
                                    {
                                        syncPlugins (std::move (plugins), os);
                                    });
    // Cancel goes through this view's setDeveloperMode, so the dashboard button, the manufacturer
    // filter and the header layout follow too.
    developerBar.setCancelCallback ([this] { setDeveloperMode (false); });
    leftSide->getInitialScanComponent().onScan = [this] (std::optional<PluginFormat::Type> format) { queueScan (format); };

    addAndMakeVisible (*leftSide);
    addAndMakeVisible (*browser);
    addAndMakeVisible (resizerBar);

    scanButton.setButtonText ("Scan Plugins");
    scanButton.onClick = [this] { showScanMenu(); };
    addAndMakeVisible (scanButton);

    syncButton.setButtonText ("Sync With Zarvo");
    syncButton.onClick = [this] { syncAll(); };
    addAndMakeVisible (syncButton);

    optionsButton.setButtonText ("Options");
    optionsButton.onClick = [this] { showOptionsMenu(); };
    addAndMakeVisible (optionsButton);

    searchBox.applyFontToAllText (searchBox.getFont().withHeight (18.0f), true);
    searchBox.setTextToShowWhenEmpty ("Search...", juce::Colours::lightgrey);
    searchBox.setJustification (juce::Justification::centredLeft);
    searchBox.setIndents (10, 2);
    // Every keystroke refilters the table with the whole search text.
    searchBox.onTextChange = [this] { getPluginListComponent().setSearchText (searchBox.getText()); };
    searchBox.onEscapeKey = [this]
    {
        // Setting the text with a notification runs onTextChange, so the table's search is cleared
        // as well.
        searchBox.setText ({}, true);
        searchBox.giveAwayKeyboardFocus();
    };
    addAndMakeVisible (searchBox);

    homeButton.setButtonText ("MyZarvo Home");
    homeButton.onClick = [this] { showHome(); };
    developerDashboardButton.setButtonText ("Developer Dashboard");
    developerDashboardButton.onClick = [this] { showDeveloperDashboard(); };
    helpButton.setButtonText ("Help");
    helpButton.onClick = [this] { showHelp(); };
    addAndMakeVisible (homeButton);
    addChildComponent (developerDashboardButton);
    addAndMakeVisible (helpButton);

    // The reporter's cancel button cancels every running and waiting scan. The reporter starts
    // hidden; the timer shows it while a scan runs.
    progressReporter = std::make_shared<StatusBarProgressReporter> ("Scanning for plugins", [this] { cancelScans(); });
    addChildComponent (*progressReporter);

    // Both listeners are removed in the destructor. Both callbacks are run once by hand below, so
    // the first state matches the stored data.
    settings->addChangeListener (this);
    stored.getPluginList().addChangeListener (this);

    const auto& pluginList = stored.getPluginList();

    // Version 0: a list of an older format was found and dropped at start. A list that was
    // never stored has version -1 and needs no word.
    if (pluginList.size() == 0 && pluginList.getVersion() == 0)
        juce::MessageManager::callAsync ([]
        {
            // Runs later from the message loop, after construction has finished.
            Dialogs::showInfoMessage ("Incompatible plugin schema loaded",
                                      "Due to configuration changes in this new beta version of PLV the plugin list "
                                      "has been cleared and a full rescan is required");
        });

    // About asks this program for its version; setScannerProgram can replace it.
    scannerProgram = ZarvoPluginScannerProxy::getExecutable();

    // The settings set the queue's timeout and the API's logger and HTTP timeout. The list decides
    // the first-scan panel and the sync button.
    settingsChangedCallback();
    pluginListChangedCallback();

    // The browser opens on the page the API names.
    if (auto* client = getApi())
        navigateWithToken (client->getGoToUrl());

    // Negative sizes are proportions: the left pane takes 30 to 90 percent and prefers 60, item 1
    // is the fixed 8-pixel resizer, and the browser takes 10 to 70 percent and prefers 40.
    layoutManager.setItemLayout (0, -0.3, -0.9, -0.6);
    layoutManager.setItemLayout (1, 8, 8, 8);
    layoutManager.setItemLayout (2, -0.1, -0.7, -0.4);
}

PluginViewComponent::~PluginViewComponent()
{
    // The listeners go first, so no change message arrives while the view is torn down.
    settings->removeChangeListener (this);
    storedInformation->getPluginList().removeChangeListener (this);
    // The polling timer started in resized stops before the queue goes.
    stopTimer();

    // The queue's thread calls back into this view (search paths, progress titles): it is
    // cancelled and joined while everything those callbacks reach still exists. What it had
    // posted already finds the queue gone and does nothing.
    scanQueue.reset();
}

//==============================================================================
PluginListComponent& PluginViewComponent::getPluginListComponent() noexcept
{
    JUCE_ASSERT_MESSAGE_THREAD
    return leftSide->getPluginListComponent();
}

MyZarvoApi* PluginViewComponent::getApi() const noexcept
{
    // Null without a dialog. Every portal action below checks the result and does nothing when it
    // is null.
    return apiDialog != nullptr ? apiDialog->getApi() : nullptr;
}

juce::File PluginViewComponent::getBrowserDataFolder()
{
    // The browser's user data is kept in a folder under the default data folder of the stored
    // information.
    return StoredInformation::getDefaultDataFolder().getChildFile ("webUserDataDirectory");
}

void PluginViewComponent::resized()
{
    // A 2-pixel margin. The status strip takes the bottom 30 pixels, less 5 on each side.
    auto r = getLocalBounds().reduced (2);

    progressReporter->setBounds (r.removeFromBottom (30).reduced (5));

    TwoColumnLayout buttonLayout;
    buttonLayout.addToFirstBox (scanButton);
    buttonLayout.addToFirstBox (syncButton);
    buttonLayout.addToFirstBox (optionsButton);
    buttonLayout.addFixedWidth (searchBox, 200.0f);
    buttonLayout.addToSecondBox (homeButton);
    buttonLayout.addToSecondBox (developerDashboardButton);
    buttonLayout.addToSecondBox (helpButton);
    // The header's height comes from the layout itself, once all of its items are added.
    buttonLayout.performLayout (r.removeFromTop (static_cast<int> (buttonLayout.getHeaderHeight())));

    juce::Component* panes[] = { leftSide.get(), &resizerBar, browser.get() };
    // false lays the three panes out from left to right, and true stretches each one to the full
    // height.
    layoutManager.layOutComponents (panes, 3, r.getX(), r.getY(), r.getWidth(), r.getHeight(), false, true);

    // Restarts the 10 ms poll of the scan state. Calling startTimer on a running timer resets its
    // interval instead of adding a second timer.
    startTimer (10);
}

void PluginViewComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // One listener serves both the stored list and the settings; the source tells which one
    // changed.
    if (source == &storedInformation->getPluginList())
        pluginListChangedCallback();

    if (source == settings)
        settingsChangedCallback();
}

void PluginViewComponent::pluginListChangedCallback()
{
    // An empty list shows the first-scan panel over the table and disables syncing; any plug-in
    // enables it again.
    const auto isEmpty = storedInformation->getPluginList().size() == 0;

    leftSide->getInitialScanComponent().setVisible (isEmpty);
    syncButton.setEnabled (! isEmpty);
}

void PluginViewComponent::settingsChangedCallback()
{
    auto* client = getApi();

    // Logging goes to the current logger only while HTTP logging is on; otherwise null is passed.
    if (client != nullptr)
        client->setLogger (settings->isHttpLogging() ? juce::Logger::getCurrentLogger() : nullptr);

    // The queue always exists here, so its timeout is set even when there is no API.
    scanQueue->setScanTimeoutMs (settings->getScanTimeoutMs());

    if (client != nullptr)
        client->setTimeoutMs (settings->getHttpTimeoutMs());
}

void PluginViewComponent::timerCallback()
{
    updateProgressVisibility();
}

void PluginViewComponent::updateProgressVisibility()
{
    // The reporter is visible exactly while the queue has a current scan; the timer polls this.
    progressReporter->setVisible (scanQueue->getCurrentScan().has_value());
}

//==============================================================================
// Scanning

void PluginViewComponent::showScanMenu()
{
    // withDeletionCheck dismisses the menu if the view is deleted while it is open, so its actions
    // never reach a dead view.
    createScanMenu().showMenuAsync (juce::PopupMenu::Options().withDeletionCheck (*this).withTargetComponent (&scanButton));
}

juce::PopupMenu PluginViewComponent::createScanMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu menu;

    // Makes one click action per format, each capturing its own format by value.
    const auto queue = [this] (PluginFormat::Type format)
    {
        return [this, format] { queueScan (format); };
    };

    using Type = PluginFormat::Type;
    menu.addItem ("Scan for new or updated " + formatName (Type::CLAP) + " plugins", queue (Type::CLAP));
    menu.addItem ("Scan for new or updated " + formatName (Type::Kontakt) + " libraries", queue (Type::Kontakt));
    menu.addItem ("Scan for new or updated " + formatName (Type::VST3) + " plugins", queue (Type::VST3));
    menu.addSeparator();
    // No format: the queue queues every scan at once.
    menu.addItem ("Scan for all new or updated plugins and libraries", [this] { queueScan (std::nullopt); });

    return menu;
}

void PluginViewComponent::queueScan (std::optional<PluginFormat::Type> format)
{
    // A refusal (the format is running or waiting already) needs no answer: that scan goes on.
    if (format.has_value())
        scanQueue->queueScan (*format, {});
    else
        scanQueue->queueAllScans();
}

juce::FileSearchPath PluginViewComponent::getScanSearchPath (PluginFormat::Type format)
{
    // Queue thread: only reads the settings, whose every read JUCE locks.
    switch (format)
    {
        // Each format reads its own last-used path from the settings.
        case PluginFormat::Type::CLAP:      return settings->getLastPluginScanPathClap();
        case PluginFormat::Type::Kontakt:   return settings->getLastPluginScanPathKontakt();
        case PluginFormat::Type::VST3:      return settings->getLastPluginScanPathVst3();
        // These formats have no stored path here and fall through to an empty search path.
        case PluginFormat::Type::AAX:
        case PluginFormat::Type::AudioUnit:
        default:                            break;
    }

    return {};
}

ProgressCallback PluginViewComponent::createProgressCallback (PluginFormat::Type format)
{
    // Queue thread: the reporter is touched on the message thread only, and only while the
    // view still exists. The queue posts the progress steps after this, in order.
    juce::MessageManager::callAsync ([view = safeThis, title = "Scanning for " + formatName (format) + " plugins: "]
    {
        // safeThis is null once the view is deleted, so a late post does nothing.
        if (view != nullptr)
        {
            view->progressReporter->setTitle (title);
            // Each format's scan starts its bar at zero, under its own title.
            view->progressReporter->setProgress (0.0);
        }
    });

    // The queue delivers each step on the message thread, and never once it has gone; it
    // goes before anything else of the view.
    return [view = safeThis] (const juce::String& item, double fraction)
    {
        // The view may be gone when a step arrives; the step is then dropped.
        if (auto* target = view.getComponent())
            target->onScanProgress (item, fraction);
    };
}

void PluginViewComponent::onScanProgress (const juce::String& item, double fraction)
{
    // The queue posts each step to the message thread; it is not posted a second time here.
    JUCE_ASSERT_MESSAGE_THREAD
    progressReporter->setStatus (item);
    progressReporter->setProgress (fraction);
}

void PluginViewComponent::cancelScans()
{
    // Cancels the running scan and every waiting one; the status strip's cancel button calls this.
    scanQueue->cancelAll();
}

void PluginViewComponent::scansFinishedCallback (std::span<const ScanResult> results)
{
    auto& pluginList = storedInformation->getPluginList();

    if (! holdsAnyPlugin (results))
    {
        // Files that failed or timed out still deserve their report, so that the user can
        // read and save the errors. Measured against an empty list, the report holds those
        // errors alone and removes nothing from the real list.
        const PluginList noPlugins;
        // For example, a scan in which two files timed out and none held a plug-in gives a report
        // with those two errors and no removals.
        ScanReport errorsOnly (noPlugins, results);

        // Without errors either, the scan found nothing at all: a box says so and no report opens.
        if (errorsOnly.getErrors().empty())
            Dialogs::showInfoMessage ("No plugins found", {});
        else
            showScanReport (std::move (errorsOnly));

        return;
    }

    // Measured against the real stored list this time, so the report can add to the list, change
    // it and remove from it.
    ScanReport scanReport (pluginList, results);

    if (scanReport.changesRef().empty() && scanReport.errorsRef().empty())
    {
        // Plug-ins found at another place or read with another category are no change to
        // show, but the list takes them.
        if (! scanReport.refreshedRef().empty())
            pluginList.applyScanReport (scanReport);

        Dialogs::showInfoMessage ("No changes found during scan", {});
        return;
    }

    showScanReport (std::move (scanReport));
}

void PluginViewComponent::showScanReport (ScanReport report)
{
    // The report component takes the report by move, so a shared copy travels in the callback and
    // is applied from there.
    auto reportCopy = std::make_shared<const ScanReport> (report);

    auto reportView = std::make_unique<ScanReportComponent> (std::move (report),
        [view = safeThis, reportCopy] (ScanReportComponent::Result result)
        {
            // The main view may be gone by the time the report closes.
            if (view != nullptr)
                view->onScanReportDone (result, *reportCopy);
        });

    // The stack owns the report view until onScanReportDone pops it.
    componentStack->push (std::move (reportView));
}

void PluginViewComponent::onScanReportDone (ScanReportComponent::Result result, const ScanReport& report)
{
    switch (result)
    {
        case ScanReportComponent::Result::close:
            // Closing the report applies it: the list takes its changes.
            storedInformation->getPluginList().applyScanReport (report);
            break;

        case ScanReportComponent::Result::sync:
        {
            // The list takes the report before the sync, so the sync sends the plug-ins just
            // found.
            storedInformation->getPluginList().applyScanReport (report);

            // The sync waits in a modal loop, in which the window may be closed.
            const auto view = safeThis;
            syncAll();

            // Once the view is gone, none of its members, the stack pointer included, is touched,
            // and nothing is popped.
            if (view == nullptr)
                return;

            break;
        }

        // Any other result drops the report, and the list stays as it was.
        default:
            break;
    }

    // The report goes with the pop; nothing of it is used after this.
    componentStack->pop();
}

//==============================================================================
// Menus

void PluginViewComponent::addMenuItem (juce::PopupMenu& menu, const juce::String& text,
                                       std::function<void()> action, bool ticked)
{
    // Every item added this way is enabled; only the tick varies.
    menu.addItem (text, true, ticked, std::move (action));
}

void PluginViewComponent::showOptionsMenu()
{
    createOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withDeletionCheck (*this).withTargetComponent (&optionsButton));
}

juce::PopupMenu PluginViewComponent::createOptionsMenu()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu menu;
    auto* client = getApi();

    addMenuItem (menu, "Clear Plugin List", [this] { confirmClearPluginList(); }, false);
    menu.addSeparator();

    // Developer mode is offered only to a login that has developers of its own or counts for all
    // of them.
    if (client != nullptr && (! client->getDevelopers().empty() || client->isDeveloperForAll()))
    {
        const auto isOn = leftSide->isDeveloperMode();
        // isOn is read when the menu is built, so the item flips developer mode from the state the
        // menu showed.
        addMenuItem (menu, "Developer Mode", [this, isOn] { setDeveloperMode (! isOn); }, isOn);
        menu.addSeparator();
    }

    addMenuItem (menu, "Settings", [this] { showSettings(); }, false);
    menu.addSeparator();
    addMenuItem (menu, "Show Log File", [this] { showLogFile(); }, false);
    addMenuItem (menu, "Show Config File", [this] { showConfigFile(); }, false);
    addMenuItem (menu, "About...", [this] { showAbout(); }, false);

    return menu;
}

void PluginViewComponent::confirmClearPluginList()
{
    // The list is cleared only on confirmation, and only if the view still exists by then.
    Dialogs::showConfirmationDialog (this, "Clear Plugin List?", "Clear the plugin list? Plugins will need to be rescanned.",
                                     [view = safeThis]
                                     {
                                         if (view != nullptr)
                                             view->getPluginListComponent().clearPluginList();
                                     });
}

void PluginViewComponent::showSettings()
{
    auto* settingsComponent = new SettingsComponent (*settings);
    settingsComponent->setSize (700, 400);
    Dialogs::showDialog (getTopLevelComponent(), settingsComponent, "Settings", false);
}

void PluginViewComponent::showLogFile()
{
    // Only a file logger has a file to show; any other logger, or none, gives the error box
    // instead.
    if (auto* fileLogger = dynamic_cast<juce::FileLogger*> (juce::Logger::getCurrentLogger()))
    {
        const auto shown = Launcher::showInFileManager (fileLogger->getLogFile());

        if (shown.failed())
            Dialogs::showErrorMessage (shown.getErrorMessage());

        return;
    }

    Dialogs::showErrorMessage ("Logging is not enabled");
}

void PluginViewComponent::showConfigFile()
{
    const auto shown = Launcher::showInFileManager (settings->getSettingsFile());

    if (shown.failed())
        Dialogs::showErrorMessage (shown.getErrorMessage());
}

void PluginViewComponent::setScannerProgram (const juce::String& program)
{
    JUCE_ASSERT_MESSAGE_THREAD
    scannerProgram = program;
}

void PluginViewComponent::showAbout()
{
    // Asks the scanner program for its version, with scannerVersionTimeoutMs as the limit.
    const auto version = ZarvoPluginScannerProxy::getVersion (scannerProgram, scannerVersionTimeoutMs);

    // Asynchronous and with no callback: nothing follows the box.
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, "About Plivenna",
                                            "ZarvoPluginScanner version: " + version, "OK", nullptr, nullptr);
}

void PluginViewComponent::showInExplorer (const PluginInformation& plugin)
{
    const auto& path = plugin.getDescription().fileOrIdentifier;

    // A relative text (a hand-edited list) would be taken against the working folder.
    const auto file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();

    // An empty or relative path becomes the default File and is reported as the stored text. A
    // missing absolute file is reported by its full path.
    if (file == juce::File() || ! file.exists())
    {
        Dialogs::showErrorMessage ("File not found: " + (file == juce::File() ? path : file.getFullPathName()));
        return;
    }

    const auto shown = Launcher::showInFileManager (file);

    if (shown.failed())
        Dialogs::showErrorMessage (shown.getErrorMessage());
}

juce::PopupMenu PluginViewComponent::createItemMenu (const PluginInformation& plugin)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::PopupMenu menu;
    const auto& description = plugin.getDescription();
    const auto& entry = plugin.getProductEntry();
    // The key is taken once, from the row as it was when the menu was built, and each list action
    // below uses it.
    const auto key = PluginKey::of (description);

    // Syncs only this row, with the gathered system information, as a one-element list.
    menu.addItem ("Sync with Zarvo", [this, plugin] { syncWithSystemInfo ({ plugin }); });
    menu.addItem ("Show in Explorer", [this, plugin] { showInExplorer (plugin); });
    menu.addSeparator();

    // The item is disabled while the plug-in has no database path.
    menu.addItem ("View in Zarvo Product Database", plugin.getPdbPath().isNotEmpty(), false,
                  [this, plugin] { viewInProductDatabase (plugin); });

    // The URL is copied into the action, so the click does not depend on the plugin record. The
    // item is disabled when the entry has no URL.
    menu.addItem ("Visit " + description.manufacturerName + " website", entry.url.isNotEmpty(), false,
                  [address = entry.url]
                  {
                      const auto opened = Launcher::openWebPage (address);

                      if (opened.failed())
                          Dialogs::showErrorMessage (opened.getErrorMessage());
                  });
    menu.addSeparator();

    // The row's own plug-in: its id together with its format, never another format's entry
    // that happens to share the id.
    auto& pluginList = storedInformation->getPluginList();
    // The current marks are captured, so each item flips its own mark from the state that the menu
    // showed.
    const auto excluded = plugin.isExcludedFromSync();
    const auto hidden = plugin.isHidden();

    menu.addItem ("Exclude from Sync", true, excluded, [&pluginList, key, excluded] { pluginList.setExcludedFromSync (key, ! excluded); });
    menu.addItem ("Hide from List", true, hidden, [&pluginList, key, hidden] { pluginList.setHidden (key, ! hidden); });
    menu.addItem ("Remove from List", [&pluginList, key] { pluginList.remove (key); });
    menu.addSeparator();

    // Database items appear only for a login that counts for all developers or whose developers
    // include this entry's.
    if (auto* client = getApi(); client != nullptr
                                 && (client->isDeveloperForAll() || entry.isFromDeveloper (client->getDevelopers())))
    {
        // A nonzero developer id offers an update of the existing entry. Otherwise creation is
        // offered, enabled only while the entry has no database path.
        if (entry.pdbDevId != 0)
            menu.addItem ("Update Zarvo Product Database Entry", [this, plugin] { updateProductEntry (plugin); });
        else
            menu.addItem ("Create Zarvo Product Database Entry", entry.pdbPath.isEmpty(), false,
                          [this, plugin] { createProductEntry (plugin); });
    }

    return menu;
}

juce::PopupMenu PluginViewComponent::createMultiItemMenu (const std::vector<PluginInformation>& plugins)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<PluginKey> keys;
    keys.reserve (plugins.size());
    auto isAnyExcludedFromSync = false;
    auto isAnyHidden = false;

    for (const auto& plugin : plugins)
    {
        keys.push_back (PluginKey::of (plugin.getDescription()));
        // If any selected plug-in is excluded, the item shows ticked and its action un-excludes
        // them all; if none is, it excludes them all.
        isAnyExcludedFromSync = isAnyExcludedFromSync || plugin.isExcludedFromSync();
        isAnyHidden = isAnyHidden || plugin.isHidden();
    }

    auto& pluginList = storedInformation->getPluginList();
    juce::PopupMenu menu;

    menu.addItem ("Sync with Zarvo", [this, plugins] { syncWithSystemInfo (plugins); });
    menu.addSeparator();

    // Each keyed call finds its entry through the list's index, and their change messages
    // coalesce into one: a selection of thousands is one store of the list, not thousands.
    menu.addItem ("Exclude from Sync", true, isAnyExcludedFromSync, [&pluginList, keys, isAnyExcludedFromSync]
    {
        for (const auto& key : keys)
            pluginList.setExcludedFromSync (key, ! isAnyExcludedFromSync);
    });

    // Hiding follows the same rule: one hidden plug-in in the selection makes the action show them
    // all.
    menu.addItem ("Hide", true, isAnyHidden, [&pluginList, keys, isAnyHidden]
    {
        for (const auto& key : keys)
            pluginList.setHidden (key, ! isAnyHidden);
    });

    // Removal is one call over the whole span of keys.
    menu.addItem ("Remove from List", [&pluginList, keys] { pluginList.remove (std::span<const PluginKey> (keys)); });

    return menu;
}

//==============================================================================
// Sync, portal navigation, developer mode and product entries.

namespace
{
const juce::String nothingToSyncTitle { "Nothing to sync" };
const juce::String nothingToSyncMessage { "There are no plugins to report to Zarvo." };
const juce::String nothingToUpdateTitle { "Nothing to update" };
const juce::String nothingToUpdateMessage { "There are no plugins to send to the Zarvo Product Database." };

/** The page that an answer names, when it names one. */
void showAnswerPage (PluginViewComponent& view, const juce::String& path)
{
    // Nothing opens without an API or when the answer names no page.
    if (auto* api = view.getApi(); api != nullptr && path.isNotEmpty())
        view.navigateWithToken (api->getZarvoUrl (path));
}

/** A cancelled call shows nothing; any other failure one error box. */
template <typename Value>
void showFailure (const MyZarvoApi::Result<Value>& result)
{
    if (! result.wasCancelled())
        Dialogs::showErrorMessage (result.getErrorMessage());
}

/** A sync's or an update's answer: the lists and marks take it, and its page is shown. */
void takeReportAnswer (PluginViewComponent& view, const MyZarvoApi::Result<ReportResponse>& answer)
{
    // A failed result tests false; its error is shown unless the call was cancelled.
    if (! answer)
    {
        showFailure (answer);
        return;
    }

    // The list and the table's marks take the answer first, then its page opens.
    view.applySyncResult (answer.getValue());
    showAnswerPage (view, answer.getValue().getGoToUrl());
}
} // namespace

void PluginViewComponent::syncAll()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto infos = storedInformation->getPluginList().getPlugins (false);
    const auto& formatFilters = getPluginListComponent().getFormatFilter();

    if (! formatFilters.empty())
    {
        std::erase_if (infos, [&] (const PluginInformation& info)
        {
            return std::find (formatFilters.begin(), formatFilters.end(), info.getFormat()) == formatFilters.end();
        });
    }

    syncWithSystemInfo (infos);
}

void PluginViewComponent::syncWithSystemInfo (const std::vector<PluginInformation>& plugins)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<PluginInformation> infosToSync;
    infosToSync.reserve (plugins.size());

    // Plug-ins of the system manufacturer are never reported; if nothing else remains, a box says
    // there is nothing to sync.
    for (const auto& info : plugins)
        if (info.getDescription().manufacturerName != PluginInformation::systemManufacturer)
            infosToSync.push_back (info);

    if (infosToSync.empty())
    {
        Dialogs::showInfoMessage (nothingToSyncTitle, nothingToSyncMessage);
        return;
    }

    // Every report names all the plug-ins kept above and carries the gathered system information.
    MyZarvoApi::ReportRequest request (infosToSync, MyZarvoApi::ReportFilter::all);
    request.systemInfo = ReportSystemInformation::gather();

    // The call waits in a modal loop, in which the window (and this view) may be closed.
    const juce::Component::SafePointer<PluginViewComponent> guard (this);
    const auto reportResponse = apiDialog->sendReport (request);

    // If the view went during the wait, the answer is dropped.
    if (guard != nullptr)
        takeReportAnswer (*this, reportResponse);
}

void PluginViewComponent::applySyncResult (const ReportResponse& response)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto updateResult = applySyncResponse (*storedInformation, response);
    getPluginListComponent().setMarkedPlugins (updateResult);
}

void PluginViewComponent::navigateWithToken (const juce::URL& url)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The browser adds the credential to the pages of the login's server by itself.
    browser->goToURL (url.toString (true));
}

void PluginViewComponent::showHome()
{
    if (auto* api = getApi())
        navigateWithToken (api->getHomeUrl());
}

void PluginViewComponent::showDeveloperDashboard()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* api = getApi())
        navigateWithToken (api->getZUrl());
}

void PluginViewComponent::showHelp()
{
    if (auto* api = getApi())
        navigateWithToken (api->getZarvoUrl (storedInformation->getConfig().helpUrl));
}

void PluginViewComponent::onPluginActivated (const PluginInformation& plugin)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (plugin.getProductEntry().status != ProductEntry::Status::unsynced)
        viewInProductDatabase (plugin);
}

void PluginViewComponent::viewInProductDatabase (const PluginInformation& plugin)
{
    const auto& pdbPath = plugin.getProductEntry().pdbPath;

    // An entry without a database path has no page to show, so an error box opens instead.
    if (pdbPath.isEmpty())
    {
        Dialogs::showErrorMessage ("This plugin has no entry in the Zarvo Product Database");
        return;
    }

    if (auto* api = getApi())
        navigateWithToken (api->getProductUrl (pdbPath));
}

juce::String PluginViewComponent::getCannotOpenLinkMessage (const juce::String& url)
{
    // A page may make the link as long as it likes; the box shows its start.
    const auto shown = url.length() > 300 ? url.substring (0, 300) + "..." : url;
    return "Plivenna opens web pages and e-mail addresses only. This link cannot be opened:\n\n" + shown;
}

void PluginViewComponent::openExternalUrl (const juce::String& url)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A link that nothing here can open (tel:, file:, ...) is not offered to be opened.
    if (! Launcher::canOpenLink (url))
    {
        Dialogs::showInfoMessage (cannotOpenLinkTitle, getCannotOpenLinkMessage (url));
        return;
    }

    // While the setting asks, the dialog takes over the link and is given the settings; nothing is
    // opened here.
    if (settings->getAskToLeaveZarvoWebsite())
    {
        Dialogs::showDialog (this, new LeavingZarvoWebsiteDialog (url, settings), "Leaving Zarvo website", false);
        return;
    }

    // Not reported to the user: the page asked for it, not the user.
    const auto opened = Launcher::openLink (url);

    if (opened.failed())
    {
        // DBG traces only in debug builds; a release build drops the failure silently.
        DBG ("PluginViewComponent: could not open " << url << ": " << opened.getErrorMessage());
    }
}

//==============================================================================
void PluginViewComponent::setDeveloperMode (bool on)
{
    JUCE_ASSERT_MESSAGE_THREAD
    developerDashboardButton.setVisible (on);
    leftSide->setDeveloperMode (on);

    if (on)
        navigateWithToken (PortalNavigation::getDeveloperModeUrl());

    auto* api = getApi();
    // With developer mode off, or for a login that counts for all developers, the filter is empty.
    // Otherwise the table is filtered to the login's developers.
    getPluginListComponent().setManufacturerFilter (on && api != nullptr && ! api->isDeveloperForAll()
                                                        ? api->getDevelopers()
                                                        : std::vector<MyZarvoApi::Developer>());
    // The header holds the dashboard button, so the view is laid out again.
    resized();
}

void PluginViewComponent::syncPlugins (std::vector<PluginInformation> plugins, MyZarvoApi::UpdateOs os)
{
    // An empty list sends nothing; a box says there is nothing to update.
    if (plugins.empty())
    {
        Dialogs::showInfoMessage (nothingToUpdateTitle, nothingToUpdateMessage);
        return;
    }

    // The call waits in a modal loop, in which the window (and this view) may be closed.
    const juce::Component::SafePointer<PluginViewComponent> guard (this);
    // The update names the given operating system; it waits in the dialog like a sync.
    const auto reportResponse = apiDialog->sendZarvoUpdate (plugins, os);

    if (guard != nullptr)
        takeReportAnswer (*this, reportResponse);
}

void PluginViewComponent::updateProductEntry (const PluginInformation& plugin)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The running system, whatever the developer bar shows.
    syncPlugins ({ plugin }, MyZarvoApi::getRunningUpdateOs());
}

void PluginViewComponent::createProductEntry (const PluginInformation& plugin)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto createCallback = [safeThis = juce::Component::SafePointer<PluginViewComponent> (this)] (const CreateProductResponse& answer)
    {
        // The form may answer after the view is gone; the answer is then dropped.
        if (auto* view = safeThis.getComponent())
            view->onProductEntryCreated (answer);
    };

    // The form works through the API dialog and the settings and answers through the guarded
    // callback.
    auto* form = new CreateProductEntryComponent (*apiDialog, plugin, *settings, std::move (createCallback));
    form->setSize (740, 680);

    // The window is resizable, and its start size is the smallest it can take. When no window
    // comes back, no limits are set.
    if (auto* window = Dialogs::showDialog (this, form, "Create Zarvo Product Database Entry", true))
        window->setResizeLimits (740, 680, 10000, 10000);
}

void PluginViewComponent::onProductEntryCreated (const CreateProductResponse& answer)
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (const auto& result : answer.results)
        if (const auto* entry = std::get_if<ProductEntry> (&result))
            storedInformation->getPluginList().applyProductEntries (std::span<const ProductEntry> (entry, 1));

    // The answer's page opens even when no entry was applied, provided it names one.
    showAnswerPage (*this, answer.goToUrl);
}

} // namespace zarvo
