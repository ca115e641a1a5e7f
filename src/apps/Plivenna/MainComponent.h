#pragma once

#include "zarvo/data/StoredInformation.h"
#include "zarvo/ui/widgets/ComponentStack.h"
#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/web/MyZarvoApi.h"

#include <functional>
#include <memory>
#include <optional>

/** The content of the main window: a component stack that starts with the login screen
    and holds the main plug-in view from shortly after the first successful login on.

    While it is built it fetches the web service's configuration (blocking, as the window
    is not shown yet), stores it under "config", gives its theme to the look and feel and
    may offer a newer version of the program. It fetches again when "localDevelopment"
    changes, each root at most once per run. Message thread.
*/
class MainComponent final : public zarvo::ComponentStack,
                            private juce::ChangeListener
{
public:
    /** Makes the view that replaces the login screen. The program makes the main plug-in
        view; tests may make something lighter. */
    using ViewFactory = std::function<std::unique_ptr<juce::Component> (zarvo::ComponentStack*,
                                                                         zarvo::MyZarvoApi*,
                                                                         zarvo::StoredInformation&)>;

    explicit MainComponent (zarvo::StoredInformation* storedInformation,
                            ViewFactory makeView = makePluginView);
    ~MainComponent() override;

    /** The main plug-in view. */
    static std::unique_ptr<juce::Component> makePluginView (zarvo::ComponentStack*, zarvo::MyZarvoApi*,
                                                            zarvo::StoredInformation&);

    using FetchedConfig = zarvo::MyZarvoApi::FetchedConfig;

    /** The installer address to offer, when the answer names a newer version than the
        running one and an address that may be offered: https on the maker's hosts, or
        the local development root while local development is on. */
    static std::optional<juce::URL> getUpdateOffer (const FetchedConfig& fetched, bool localDevelopment);
    static bool isOfferableUpdateUrl (const juce::URL& url, bool localDevelopment);

    /** Whether the login screen has been replaced by the view. */
    bool isLoggedIn() const noexcept                { return api != nullptr; }
    zarvo::MyZarvoApi* getApi() const noexcept      { return api.get(); }

    static constexpr int viewDelayMs = 100;
    static constexpr int quitAfterDownloadDelayMs = 200;

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void settingsChanged();
    void updateConfig();
    void onLogin();
    void offerUpdate (const juce::URL& url);
    void downloadUpdate (const juce::URL& url);
    void onDownloadFinished (const juce::File& file, zarvo::Dialogs::DownloadResult result);

    ViewFactory makeView;
    bool localDevelopment = false;
    std::unique_ptr<zarvo::MyZarvoApi> api;
    zarvo::StoredInformation* storedInformation;
    std::optional<FetchedConfig> localConfig;
    std::optional<FetchedConfig> websiteConfig;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
