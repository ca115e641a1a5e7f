#pragma once

#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

namespace zarvo
{

struct WebViewMessage;
class WebViewProcess;

/** The embedded browser in which the maker's pages are shown.

    The page runs in a helper program (WebKitGTK in a GtkPlug, embedded here through
    `juce::XEmbedComponent`), which sends the request headers of `goToURL`, the
    program's User-Agent, and keeps cookies and other website data in the user-data
    folder. Every navigation of the page waits for `pageAboutToLoad`: addresses outside
    the allow-list (see `NavigationAllowList`) are not loaded and go to `onExternalUrl`.
    Requests for a new window load in this component. When the helper cannot start, or
    ends, the component shows a short message in its place. The page's window is a window of
    another program, which JUCE does not hide with its components: it is taken off the
    program's window while this component is not showing (a screen stacked over the view
    hides the view), and put back when it shows again.
*/
class WebBrowserComponent : public juce::Component
{
public:
    using ExternalUrlCallback = std::function<void (const juce::String& url)>;

    /** What a browser is built with. */
    class Options final
    {
    public:
        Options withUserDataFolder (const juce::File& folder) const     { auto o = *this; o.userDataFolder = folder; return o; }
        Options withUserAgent (const juce::String& agent) const          { auto o = *this; o.userAgent = agent; return o; }
        Options withHelperProgram (const juce::File& program) const      { auto o = *this; o.helperProgram = program; return o; }

        const juce::File& getUserDataFolder() const noexcept             { return userDataFolder; }
        const juce::String& getUserAgent() const noexcept                { return userAgent; }
        const juce::File& getHelperProgram() const noexcept              { return helperProgram; }

    private:
        juce::File userDataFolder;
        juce::String userAgent;
        juce::File helperProgram;
    };

    /** The file name of the helper program, which lies beside the running program. */
    static constexpr const char* helperProgramName = "PlivennaWebView";

    /** The message shown in place of the page when the helper could not start. */
    static constexpr const char* notStartedMessage = "The web browser could not be started.";

    /** The message shown in place of the page when the helper has ended. */
    static constexpr const char* endedMessage = "The web browser has stopped.";

    /** The web client's User-Agent, the given folder, and the helper beside the running program. */
    static Options createOptions (const juce::File& userDataFolder);

    WebBrowserComponent (juce::File userDataFolder, ExternalUrlCallback externalUrlCallback);
    WebBrowserComponent (const Options& options, ExternalUrlCallback externalUrlCallback);
    ~WebBrowserComponent() override;

    /** Loads the address, sending each "Name: value" of the headers with the request;
        a header with a line break or an invalid name is left out. */
    void goToURL (const juce::String& url, const juce::StringArray* headers = nullptr);
    /** Sends the header ("Name: value") with every navigation to the server root's origin
        (its scheme, host and port, read by `WebOrigin`): the pages of the view and of its
        frames, at each redirect, however the navigation started. It takes it off every
        other request: a navigation elsewhere, also when a page of the origin redirects
        there, and every load a page makes itself (WebKit may follow the redirects of those
        where the helper cannot take it off again). Navigations are told by WebKit's
        `Sec-Fetch-Mode`, which it sends only to secure contexts (https, localhost and
        loopback addresses): a plain-http root on another host gets no header. Service
        workers are off, since they would make navigations again. An empty header clears
        it. The helper hands it to its web-process extension through its command pipe
        only: never on a command line, in the environment or in a log. A root or header
        that is not valid clears it. */
    void setCredentialHeader (const juce::String& serverRoot, const juce::String& header);

    void goBack();
    void goForward();
    void refresh();
    void stop();

    /** False when the helper could not start or has ended; the message is then shown. */
    bool isBrowserAvailable() const noexcept;
    const juce::String& getUnavailableMessage() const noexcept   { return unavailableMessage; }

    /** Called with every address that the allow-list refuses, as the page gave it. */
    ExternalUrlCallback onExternalUrl;

    /** True to load the address; by default the allow-list decides. */
    virtual bool pageAboutToLoad (const juce::String& url);
    virtual void pageFinishedLoading (const juce::String& url);

    /** True to show an error page with the text; by default every error that reaches
        it does. Loads that were cancelled or interrupted (a refused navigation, a new
        load started before the old one finished) never reach it. */
    virtual bool pageLoadHadNetworkError (const juce::String& errorInfo);

    /** Loads the address here instead of in a new window (no headers); the allow-list
        still applies. */
    virtual void newWindowAttemptingToLoad (const juce::String& url);

    /** WebKit's cancelled and interrupted loads, told by the error's domain and code. */
    static bool isCancelledLoad (const juce::String& errorDomain, int errorCode);

    /** "Error code: " with the code, the domain and the message of a failed load. */
    static juce::String describeLoadError (const juce::String& errorDomain, int errorCode, const juce::String& message);

    /** The text that a request header must be to be sent: "Name: value" with a token
        name and a value without line breaks; empty when it is not valid. */
    static juce::String normaliseHeader (const juce::String& header);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void startHelper (const Options& options);
    void handleMessage (const WebViewMessage& message);
    void answerNavigation (const juce::String& decisionId, const juce::String& url);
    void handleLoadError (const juce::String& domain, const juce::String& code, const juce::String& message);
    void embedWindow (const juce::String& windowId);
    void showUnavailable (const juce::String& message, const juce::String& reason);
    void retireEmbeddedWindow();
    void updateEmbeddedWindowAttachment();
    void sendCommand (const char* verb, juce::StringArray fields = {});

    std::unique_ptr<WebViewProcess> process;
    std::unique_ptr<juce::XEmbedComponent> embedded;

    class ShowingWatcher;
    std::unique_ptr<ShowingWatcher> showingWatcher;
    juce::String unavailableMessage;
    juce::String lastRefusedUrl;
    juce::uint32 lastRefusedTime = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebBrowserComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebBrowserComponent)
};

} // namespace zarvo
