#pragma once

#include "zarvo/data/PluginInformation.h"
#include "zarvo/data/ReportResponse.h"
#include "zarvo/data/ScanReport.h"
#include "zarvo/data/ScanResult.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/scanner/ScanQueue.h"
#include "zarvo/ui/widgets/ClearableTextEditor.h"
#include "zarvo/ui/widgets/ComponentStack.h"
#include "zarvo/ui/report/ScanReportComponent.h"
#include "zarvo/ui/widgets/StatusBarProgressReporter.h"
#include "zarvo/ui/browser/WebBrowserComponent.h"
#include "zarvo/web/CreateProductResponse.h"
#include "zarvo/web/MyZarvoApi.h"
#include "zarvo/ui/dialogs/MyZarvoApiDialog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace zarvo
{

class LeftSideComponent;
class PluginListComponent;

/** The main screen after login: the toolbar, the plug-in table (with the first-scan panel
    and the developer bar) beside the embedded browser, and the scan strip along the bottom.
    Behind it the scan queue and the web calls of the login.

    Message thread. The scan queue calls `getScanSearchPath` and `createProgressCallback`
    on its own thread; everything they hand on reaches the view through posted calls that
    check that the view still exists.
*/
class PluginViewComponent final : public juce::Component,
                                  public juce::ChangeListener,
                                  public juce::Timer
{
public:
    /** The stack and the web client belong to the main component, the stored information
        to the application; the stored information outlives the view. */
    PluginViewComponent (ComponentStack* componentStack, MyZarvoApi* api, StoredInformation& storedInformation);
    ~PluginViewComponent() override;

    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void timerCallback() override;

    MyZarvoApi* getApi() const noexcept;

    //==============================================================================
    // Scanning

    juce::PopupMenu createScanMenu();

    //==============================================================================
    // Menus

    juce::PopupMenu createOptionsMenu();
    juce::PopupMenu createItemMenu (const PluginInformation& plugin);
    juce::PopupMenu createMultiItemMenu (const std::vector<PluginInformation>& plugins);

    /** How long "About..." waits for the scanner program to print its version. */
    static constexpr int scannerVersionTimeoutMs = 5000;

    /** The scanner program that "About..." asks; by default the one beside this program. */
    void setScannerProgram (const juce::String& program);

    //==============================================================================
    // Sync and portal navigation

    void syncAll();
    void syncWithSystemInfo (const std::vector<PluginInformation>& plugins);
    void applySyncResult (const ReportResponse& response);
    void navigateWithToken (const juce::URL& url);
    void showDeveloperDashboard();
    void onPluginActivated (const PluginInformation& plugin);
    /** A link that the launcher opens (`Launcher::canOpenLink`) goes through the leaving
        question, unless the user said not to ask; any other link only gets a box that
        says it cannot be opened. */
    void openExternalUrl (const juce::String& url);

    static constexpr const char* cannotOpenLinkTitle = "This link cannot be opened";
    static juce::String getCannotOpenLinkMessage (const juce::String& url);

    //==============================================================================
    // Developer mode and product entries

    void setDeveloperMode (bool shouldBeOn);
    void updateProductEntry (const PluginInformation& plugin);
    void createProductEntry (const PluginInformation& plugin);
    void onProductEntryCreated (const CreateProductResponse& response);

    //==============================================================================
    LeftSideComponent& getLeftSide() noexcept                       { return *leftSide; }
    PluginListComponent& getPluginListComponent() noexcept;
    ScanQueue& getScanQueue() noexcept                              { return *scanQueue; }
    StatusBarProgressReporter& getProgressReporter() noexcept       { return *progressReporter; }
    WebBrowserComponent& getBrowser() noexcept                      { return *browser; }

    /** The folder of the browser's cookies and website data. */
    static juce::File getBrowserDataFolder();

private:
    void pluginListChangedCallback();
    void settingsChangedCallback();
    void updateProgressVisibility();

    // Scanning
    void queueScan (std::optional<PluginFormat::Type> format);
    juce::FileSearchPath getScanSearchPath (PluginFormat::Type format);
    ProgressCallback createProgressCallback (PluginFormat::Type format);
    void onScanProgress (const juce::String& item, double fraction);
    void scansFinishedCallback (std::span<const ScanResult> results);
    void cancelScans();
    void onScanReportDone (ScanReportComponent::Result result, const ScanReport& report);

    // Menus
    void confirmClearPluginList();
    void showSettings();
    void showLogFile();
    void showConfigFile();
    void showAbout();
    void showInExplorer (const PluginInformation& plugin);

    // Portal navigation
    void showHome();
    void showHelp();
    void viewInProductDatabase (const PluginInformation& plugin);

    // Developer mode
    void syncPlugins (std::vector<PluginInformation> plugins, MyZarvoApi::UpdateOs os);

    static void addMenuItem (juce::PopupMenu& menu, const juce::String& text, std::function<void()> action, bool ticked);
    void showScanMenu();
    void showOptionsMenu();
    void showScanReport (ScanReport report);

    std::unique_ptr<ScanQueue> scanQueue;
    ComponentStack* componentStack = nullptr;
    std::unique_ptr<LeftSideComponent> leftSide;
    std::unique_ptr<MyZarvoApiDialog> apiDialog;
    std::shared_ptr<StatusBarProgressReporter> progressReporter;
    Settings* settings = nullptr;
    StoredInformation* storedInformation = nullptr;
    std::unique_ptr<WebBrowserComponent> browser;
    juce::StretchableLayoutManager layoutManager;
    juce::StretchableLayoutResizerBar resizerBar { &layoutManager, 1, true };
    juce::TextButton scanButton;
    juce::TextButton syncButton;
    juce::TextButton optionsButton;
    ClearableTextEditor searchBox;
    juce::TextButton homeButton;
    juce::TextButton developerDashboardButton;
    juce::TextButton helpButton;

    juce::String scannerProgram;

    // Made on the message thread with the view, so that the scan threads only copy it.
    const juce::Component::SafePointer<PluginViewComponent> safeThis { this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginViewComponent)
};

} // namespace zarvo
