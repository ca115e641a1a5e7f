/*
 * The window is a component stack that starts with the login screen. Its callback keeps the first
 * client it gets and, after viewDelayMs, puts the view built by the factory on top. The
 * configuration is fetched at construction and again whenever the settings' local-development
 * switch flips. The local server is tried first when the switch is on, then the web site; each
 * result is cached after its first success, and both fetches share one time-out. A newer version
 * in a freshly fetched web-site configuration, at an allowed address, is offered once the window
 * shows. A finished download is shown in the file manager, and the program then quits.
 */
#include "MainComponent.h"

#include "zarvo/data/ProgramVersion.h"
#include "zarvo/data/Version.h"
#include "zarvo/ui/dialogs/Launcher.h"
#include "zarvo/ui/login/LoginComponent.h"
#include "zarvo/ui/widgets/LookAndFeel.h"
#include "zarvo/ui/browser/NavigationAllowList.h"
#include "zarvo/ui/view/PluginViewComponent.h"

namespace
{
/** The maker's hosts: the domain and every host under it. */
constexpr const char* makerDomain = "zarvo.example";
} // namespace

MainComponent::MainComponent (zarvo::StoredInformation* stored, ViewFactory viewFactory)
    : zarvo::ComponentStack (std::make_unique<zarvo::LoginComponent> (
          [this] (std::unique_ptr<zarvo::MyZarvoApi> client)
          {
              // The login screen hands over one client at most; a second would replace the
              // one that the view is about to be built with.
              if (api != nullptr || client == nullptr)
                  return;

              api = std::move (client);
              // onLogin sets the client's time-out from the settings and schedules the view.
              onLogin();
          },
          stored->getSettings())),
      makeView (std::move (viewFactory)),
      storedInformation (stored)
{
    auto& settings = storedInformation->getSettings();
    settings.addChangeListener (this);
    DBG ("MainComponent: Settings file: " << settings.getSettingsFile().getFullPathName());

    // Kept so that settingsChanged fetches again only when this switch flips, not on every change
    // to the settings.
    localDevelopment = settings.isLocalDevelopment();
    updateConfig();

    setSize (1200, 800);
}

MainComponent::~MainComponent()
{
    // The listener is removed first, so no settings change reaches a component that is being
    // destroyed.
    storedInformation->getSettings().removeChangeListener (this);

    // The view uses the client to its end: it goes first, while the client still exists.
    destroyAll();
}

void MainComponent::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &storedInformation->getSettings())
        settingsChanged();
}

void MainComponent::settingsChanged()
{
    const auto now = storedInformation->getSettings().isLocalDevelopment();

    // Any other change to the settings leaves the configuration as it is.
    if (now == localDevelopment)
        return;

    localDevelopment = now;
    updateConfig();
}

bool MainComponent::isOfferableUpdateUrl (const juce::URL& url, bool localDevelopmentOn)
{
    const auto text = url.toString (true);
    const auto host = zarvo::NavigationAllowList::getComparableHost (text);

    // An address without a host that can be compared is never offered.
    if (host.isEmpty())
        return false;

    if (text.startsWithIgnoreCase ("https://")
        && (host == makerDomain || zarvo::NavigationAllowList::hostMatchesEntry (host, juce::String (".") + makerDomain)))
        return true;

    if (! localDevelopmentOn)
        return false;

    const juce::URL localRoot (zarvo::MyZarvoApi::getLocalDevelopmentRoot());
    // The local server must match the root in scheme, host and port, so the same host on another
    // port is refused.
    return url.getScheme().equalsIgnoreCase (localRoot.getScheme())
        && host == zarvo::NavigationAllowList::getComparableHost (localRoot.toString (false))
        && url.getPort() == localRoot.getPort();
}

std::optional<juce::URL> MainComponent::getUpdateOffer (const FetchedConfig& fetched, bool localDevelopmentOn)
{
    // An empty version or a malformed address makes no offer.
    if (fetched.appVersion.isEmpty() || ! fetched.appUrl.isWellFormed())
        return std::nullopt;

    // Only a strictly newer version is offered; an equal one offers nothing.
    if (zarvo::Version (fetched.appVersion) <= zarvo::Version (zarvo::ProgramVersion::text))
        return std::nullopt;

    if (! isOfferableUpdateUrl (fetched.appUrl, localDevelopmentOn))
        return std::nullopt;

    return fetched.appUrl;
}

void MainComponent::updateConfig()
{
    DBG ("MainComponent: updateConfig");

    auto& settings = storedInformation->getSettings();
    // A null logger means requests go unlogged unless HTTP logging is on in the settings.
    auto* logger = settings.isHttpLogging() ? juce::Logger::getCurrentLogger() : nullptr;
    std::optional<FetchedConfig> toUse;

    // Both fetches share one time-out: the window waits for this at start.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) zarvo::MyZarvoApi::configTimeoutMs;
    // Gives 0 once the deadline has passed, never the wrapped unsigned difference. For example,
    // with deadline 10000 and now 10500 it gives 0.
    const auto timeLeftMs = [deadline]
    {
        const auto now = juce::Time::getMillisecondCounter();
        return now < deadline ? (int32_t) (deadline - now) : 0;
    };

    if (localDevelopment)
    {
        // A cached local configuration is used without fetching again; only a failed fetch is
        // tried again on the next update.
        if (localConfig.has_value())
        {
            toUse = localConfig;
        }
        else if (auto fetched = zarvo::MyZarvoApi::getConfig (zarvo::MyZarvoApi::getLocalDevelopmentRoot(), logger, timeLeftMs());
                 fetched.hasValue())
        {
            localConfig = fetched.getValue();
            toUse = localConfig;
        }
        else
        {
            DBG ("MainComponent: " << fetched.getErrorMessage());
        }
    }

    // Falls back to the web site when local development is off or the local fetch failed.
    if (! toUse.has_value())
    {
        if (websiteConfig.has_value())
        {
            toUse = websiteConfig;
        }
        else if (timeLeftMs() == 0)
        {
            // The local fetch may have used up the whole shared time-out; the web site is then not
            // asked at all.
            DBG ("MainComponent: no time left to fetch the configuration of the web site");
        }
        else if (auto fetched = zarvo::MyZarvoApi::getConfig (zarvo::MyZarvoApi::getWebsiteRoot(), logger, timeLeftMs());
                 fetched.hasValue())
        {
            websiteConfig = fetched.getValue();
            toUse = websiteConfig;

            // Only a fresh fetch makes an offer, and a success is cached, so an update is offered
            // at most once per run.
            if (const auto offer = getUpdateOffer (*websiteConfig, localDevelopment))
            {
                // Asked once the window is on the screen: a box opened while the window is
                // still being built would lie hidden beneath it, holding the window modal.
                juce::MessageManager::callAsync ([safeThis = SafePointer<MainComponent> (this), url = *offer]
                {
                    if (auto* self = safeThis.getComponent())
                        self->offerUpdate (url);
                });
            }
        }
        else
        {
            DBG ("MainComponent: " << fetched.getErrorMessage());
        }
    }

    // When nothing was fetched, the settings keep whatever configuration they stored before.
    if (toUse.has_value())
        settings.setConfigXml (*toUse->config.toXml());

    // The theme is applied whenever some configuration is stored, even an older one, and only when
    // the default look-and-feel is zarvo's own.
    if (settings.getConfigXml() != nullptr)
        if (auto* lookAndFeel = dynamic_cast<zarvo::LookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
            lookAndFeel->setTheme (storedInformation->getConfig().theme);
}

void MainComponent::onLogin()
{
    // The time-out is set before the view exists, so every call the view makes uses it.
    api->setTimeoutMs (storedInformation->getSettings().getHttpTimeoutMs());

    // The SafePointer makes the call do nothing if the window is gone before the delay ends.
    juce::Timer::callAfterDelay (viewDelayMs, [safeThis = SafePointer<MainComponent> (this)]
    {
        auto* self = safeThis.getComponent();

        // Without a factory, or when the factory returns no view, the login screen stays on top.
        if (self == nullptr || self->makeView == nullptr)
            return;

        if (auto view = self->makeView (self, self->api.get(), *self->storedInformation))
            self->replaceTop (std::move (view));
    });
}

void MainComponent::offerUpdate (const juce::URL& url)
{
    zarvo::Dialogs::showConfirmationDialog (this, "Update Available",
                                            "An update is available. Would you like to download it now?",
                                            [safeThis = SafePointer<MainComponent> (this), url]
                                            {
                                                if (auto* self = safeThis.getComponent())
                                                    self->downloadUpdate (url);
                                            });
}

void MainComponent::downloadUpdate (const juce::URL& url)
{
    DBG ("MainComponent: Downloading update from " << url.toString (false));

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto downloads = home.getChildFile ("Downloads");
    // Saves to Downloads under the home folder when that folder exists, otherwise to the home
    // folder itself.
    const auto folder = downloads.isDirectory() ? downloads : home;

    zarvo::Dialogs::showDownloadDialog (url, folder,
                                        [safeThis = SafePointer<MainComponent> (this)] (const juce::File& file,
                                                                                         zarvo::Dialogs::DownloadResult result)
                                        {
                                            if (auto* self = safeThis.getComponent())
                                                self->onDownloadFinished (file, result);
                                        });
}

void MainComponent::onDownloadFinished (const juce::File& file, zarvo::Dialogs::DownloadResult result)
{
    switch (result)
    {
        case zarvo::Dialogs::DownloadResult::succeeded:
        {
            DBG ("MainComponent: Download succeeded");

            // Shown, never run: the user decides what to do with it.
            if (const auto shown = zarvo::Launcher::showInFileManager (file); shown.failed())
            {
                DBG ("MainComponent: " << shown.getErrorMessage());
            }

            // As the user's own quit, so the window's place is kept.
            juce::Timer::callAfterDelay (quitAfterDownloadDelayMs, []
            {
                // The quit goes through systemRequestedQuit after the delay, the same path as a
                // quit the user asks for.
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
            break;
        }

        case zarvo::Dialogs::DownloadResult::cancelled:
            DBG ("MainComponent: Download cancelled");
            break;

        case zarvo::Dialogs::DownloadResult::failed:
            DBG ("MainComponent: Download failed");
            // Only a failure is shown to the user; a cancel is just logged.
            zarvo::Dialogs::showErrorMessage ("The download failed");
            break;
    }
}

std::unique_ptr<juce::Component> MainComponent::makePluginView (zarvo::ComponentStack* stack, zarvo::MyZarvoApi* client,
                                                                zarvo::StoredInformation& stored)
{
    // The default view factory builds the plug-in view on this stack, client and stored
    // information.
    return std::make_unique<zarvo::PluginViewComponent> (stack, client, stored);
}
