/*
 * Drives a browser page that runs in a separate helper program. Commands go out as WebViewMessage
 * lines through WebViewProcess::send, and messages that come back are dispatched by handleMessage.
 * The helper announces its window with "ready"; that window is wrapped in an XEmbedComponent and
 * is attached or detached as this component shows or hides, which ShowingWatcher tracks. Each
 * navigation arrives as a numbered "decide" request, answered "allow" or "deny" from
 * pageAboutToLoad. When the helper fails to start, names a bad window or ends, showUnavailable
 * retires the window, stops the process and paints a message instead.
 */
#include "zarvo/ui/browser/WebBrowserComponent.h"

#include "zarvo/ui/browser/NavigationAllowList.h"
#include "zarvo/ui/browser/WebViewMessage.h"
#include "zarvo/ui/browser/WebViewProcess.h"
#include "zarvo/data/UserFileWriter.h"
#include "zarvo/web/MyZarvoApi.h"
#include "zarvo/web/WebOrigin.h"

namespace zarvo
{

namespace
{
// Accepts the ASCII letters, digits and punctuation of an HTTP token, so "X-Token" passes while
// "Bad Name" or a non-ASCII name fails.
bool isTokenCharacter (juce::juce_wchar c) noexcept
{
    return (c < 0x80 && juce::CharacterFunctions::isLetterOrDigit (c))
        || juce::String ("!#$%&'*+-.^_`|~").containsChar (c);
}
} // namespace

//==============================================================================
WebBrowserComponent::Options WebBrowserComponent::createOptions (const juce::File& userDataFolder)
{
    // The helper is looked for next to the running executable, not on the search path.
    const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                             .getSiblingFile (helperProgramName);

    return Options()
        .withUserAgent (MyZarvoApi::getUserAgent())
        .withUserDataFolder (userDataFolder)
        .withHelperProgram (program);
}

WebBrowserComponent::WebBrowserComponent (juce::File userDataFolder, ExternalUrlCallback externalUrlCallback)
    : WebBrowserComponent (createOptions (userDataFolder), std::move (externalUrlCallback))
{
}

WebBrowserComponent::WebBrowserComponent (const Options& options, ExternalUrlCallback externalUrlCallback)
    : onExternalUrl (std::move (externalUrlCallback))
{
    setOpaque (true);

    const auto& folder = options.getUserDataFolder();

    // Its cookies are the portal's session: the folder is the user's alone, also when an
    // earlier version made it with wider modes.
    if (const auto made = UserFileWriter::makePrivateFolder (folder); made.failed())
        juce::Logger::writeToLog ("WebBrowserComponent: " + made.getErrorMessage());

    DBG ("WebBrowserComponent: using data directory: " << folder.getFullPathName());

    // The watcher follows this component and its parents, so hiding an ancestor also detaches the
    // page's window.
    showingWatcher = std::make_unique<ShowingWatcher> (*this);
    startHelper (options);
}

/** Tells the browser when it starts or stops showing, also when one of its parents is hidden
    or shown. */
class WebBrowserComponent::ShowingWatcher final : public juce::ComponentMovementWatcher
{
public:
    explicit ShowingWatcher (WebBrowserComponent& browserToWatch)
        : juce::ComponentMovementWatcher (&browserToWatch), browser (browserToWatch)
    {
    }

    void componentMovedOrResized (bool, bool) override  {}
    void componentPeerChanged() override                { browser.updateEmbeddedWindowAttachment(); }
    void componentVisibilityChanged() override          { browser.updateEmbeddedWindowAttachment(); }

private:
    WebBrowserComponent& browser;
};

WebBrowserComponent::~WebBrowserComponent()
{
    // Stopping the watcher first keeps it from calling updateEmbeddedWindowAttachment while the
    // rest is torn down.
    showingWatcher.reset();

    // The embedded window goes before the program that owns it.
    retireEmbeddedWindow();
    process.reset();
}

void WebBrowserComponent::startHelper (const Options& options)
{
    process = std::make_unique<WebViewProcess>();

    // Only the user agent and the data folder travel on the command line; the credential goes
    // later through setCredentialHeader's command.
    juce::StringArray arguments { "--user-agent", options.getUserAgent(),
                                  "--data-folder", options.getUserDataFolder().getFullPathName() };

    const auto started = process->start (options.getHelperProgram(), arguments);

    if (started.failed())
    {
        // On failure the callbacks are never installed, so a process that did not start cannot
        // call back into this component.
        showUnavailable (notStartedMessage, started.getErrorMessage());
        return;
    }

    process->onMessage = [this] (const WebViewMessage& message) { handleMessage (message); };
    process->onEnded = [this] (const juce::String& reason)
    {
        // Before any window was embedded the helper never became usable, so the not-started text
        // is shown; after embedding, the stopped text is shown.
        showUnavailable (embedded != nullptr ? endedMessage : notStartedMessage, reason);
    };
}

//==============================================================================
void WebBrowserComponent::goToURL (const juce::String& url, const juce::StringArray* headers)
{
    juce::StringArray fields { url };

    if (headers != nullptr)
    {
        for (const auto& header : *headers)
        {
            const auto normalised = normaliseHeader (header);

            if (normalised.isNotEmpty())
                fields.add (normalised);
            else
                { DBG ("WebBrowserComponent: left out a request header that is not valid"); }
        }
    }

    sendCommand ("go", fields);
}

void WebBrowserComponent::setCredentialHeader (const juce::String& serverRoot, const juce::String& header)
{
    const auto origin = WebOrigin::parse (serverRoot.toStdString());
    const auto normalised = normaliseHeader (header);

    // An empty header, a root that WebOrigin cannot parse, or a header that normaliseHeader
    // rejects each send three empty fields, which clears the credential in the helper.
    if (header.isEmpty() || ! origin.has_value() || normalised.isEmpty())
    {
        // A credential that cannot be bound to its origin is not sent at all.
        jassert (header.isEmpty());
        sendCommand ("credential", { juce::String(), juce::String(), juce::String() });
        return;
    }

    // The fields are the origin text, the header name and the value. normaliseHeader always writes
    // ": " after the name, so "Zarvo-MyToken:abc" splits into "Zarvo-MyToken" and "abc".
    sendCommand ("credential", { juce::String (origin->toString()),
                                 normalised.upToFirstOccurrenceOf (":", false, false),
                                 normalised.fromFirstOccurrenceOf (": ", false, false) });
}

void WebBrowserComponent::goBack()      { sendCommand ("back"); }
void WebBrowserComponent::goForward()   { sendCommand ("forward"); }
void WebBrowserComponent::refresh()     { sendCommand ("reload"); }
void WebBrowserComponent::stop()        { sendCommand ("stop"); }

bool WebBrowserComponent::isBrowserAvailable() const noexcept
{
    return process != nullptr && process->isRunning();
}

void WebBrowserComponent::sendCommand (const char* verb, juce::StringArray fields)
{
    // While the helper is not running, every command is dropped without notice.
    if (! isBrowserAvailable())
        return;

    WebViewMessage message { verb, {} };

    for (const auto& field : fields)
        message.fields.push_back (field.toStdString());

    // When send reports failure the command is lost; only a debug build notes it.
    if (! process->send (message))
    {
        DBG ("WebBrowserComponent: could not send \"" << verb << "\": too long for the web view");
    }
}

//==============================================================================
bool WebBrowserComponent::pageAboutToLoad (const juce::String& url)
{
    DBG ("WebBrowserComponent::pageAboutToLoad() - " << url);

    if (NavigationAllowList::isAllowed (url))
        return true;

    // WebKit may ask twice about one navigation; the user is asked once.
    const auto now = juce::Time::getMillisecondCounter();

    // A refusal of the same address within 2000 ms is answered without calling the callback again.
    // The unsigned 32-bit subtraction stays correct when the millisecond counter wraps.
    if (url == lastRefusedUrl && now - lastRefusedTime < 2000)
        return false;

    lastRefusedUrl = url;
    lastRefusedTime = now;

    // Posted, so that the page has its answer at once and a question that the callback
    // asks (a modal box) cannot hold the page or run inside the pipe's handler.
    juce::MessageManager::callAsync ([safeThis = juce::WeakReference<WebBrowserComponent> (this), url]
    {
        // The weak reference is null if the component was deleted before the posted call ran.
        if (auto* browser = safeThis.get())
            if (browser->onExternalUrl != nullptr)
                browser->onExternalUrl (url);
    });

    return false;
}

void WebBrowserComponent::pageFinishedLoading (const juce::String&) {}

bool WebBrowserComponent::pageLoadHadNetworkError (const juce::String&)
{
    // Cancelled and interrupted loads were already filtered out in handleLoadError, so by default
    // every other error shows its page.
    return true;
}

void WebBrowserComponent::newWindowAttemptingToLoad (const juce::String& url)
{
    // No headers are sent, and the helper still asks "decide" about this address, so the
    // allow-list applies.
    goToURL (url);
}

bool WebBrowserComponent::isCancelledLoad (const juce::String& errorDomain, int errorCode)
{
    // WEBKIT_NETWORK_ERROR_CANCELLED and WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE.
    return (errorDomain == "WebKitNetworkError" && errorCode == 302)
        || (errorDomain == "WebKitPolicyError" && errorCode == 102);
}

juce::String WebBrowserComponent::describeLoadError (const juce::String& errorDomain, int errorCode, const juce::String& message)
{
    // For example, "WebKitNetworkError", 2 and "x" give "Error code: 2 (WebKitNetworkError): x";
    // an empty message drops the ": x" part.
    return "Error code: " + juce::String (errorCode) + " (" + errorDomain + ")" + (message.isNotEmpty() ? ": " + message : juce::String());
}

juce::String WebBrowserComponent::normaliseHeader (const juce::String& header)
{
    const auto colon = header.indexOfChar (':');

    // A header with no colon, or with a colon at index 0 and so no name, is invalid.
    if (colon <= 0)
        return {};

    const auto name = header.substring (0, colon);

    for (auto c : name)
        if (! isTokenCharacter (c))
            return {};

    // Only leading whitespace of the value is dropped, so "Name:   v" becomes "Name: v"; trailing
    // spaces stay.
    const auto value = header.substring (colon + 1).trimStart();

    // CR or LF would split one header into several lines, and NUL would cut it short, so such
    // values are refused.
    if (value.containsAnyOf (juce::String::charToString ('\r') + "\n") || value.containsChar (0))
        return {};

    return name + ": " + value;
}

//==============================================================================
void WebBrowserComponent::handleMessage (const WebViewMessage& message)
{
    // A missing field reads as empty text, so a message with too few fields never indexes past the
    // end.
    const auto field = [&message] (size_t index)
    {
        return index < message.fields.size() ? juce::String::fromUTF8 (message.fields[index].data(), (int) message.fields[index].size())
                                             : juce::String();
    };

    const auto& verb = message.verb;

    if (verb == "ready")          embedWindow (field (0));
    else if (verb == "decide")    answerNavigation (field (0), field (1));
    else if (verb == "finished")  pageFinishedLoading (field (0));
    else if (verb == "newwindow") newWindowAttemptingToLoad (field (0));
    else if (verb == "failed")    handleLoadError (field (0), field (1), field (3));
    else                          { DBG ("WebBrowserComponent: unknown message from the web view: " << juce::String (verb)); }
}

void WebBrowserComponent::answerNavigation (const juce::String& decisionId, const juce::String& url)
{
    // Only a decimal id is echoed back to the helper; anything else gets no reply at all.
    if (decisionId.isEmpty() || ! decisionId.containsOnly ("0123456789"))
        return;

    // pageAboutToLoad is virtual and may delete this component, so the safe pointer is checked
    // before the reply is sent.
    const juce::Component::SafePointer<WebBrowserComponent> safeThis (this);
    const auto allow = pageAboutToLoad (url);

    if (safeThis != nullptr)
        sendCommand ("decision", { decisionId, allow ? "allow" : "deny" });
}

void WebBrowserComponent::handleLoadError (const juce::String& domain, const juce::String& code, const juce::String& message)
{
    const auto errorCode = code.getIntValue();

    if (isCancelledLoad (domain, errorCode))
        return;

    const auto text = describeLoadError (domain, errorCode, message);
    const juce::Component::SafePointer<WebBrowserComponent> safeThis (this);

    // The error text becomes a plain-text data: page, and data: addresses pass the allow-list. The
    // overridable hook can also delete this component, which the safe pointer guards against.
    if (pageLoadHadNetworkError (text) && safeThis != nullptr)
        goToURL ("data:text/plain;charset=UTF-8," + juce::URL::addEscapeChars (text, false));
}

void WebBrowserComponent::embedWindow (const juce::String& windowId)
{
    const auto id = windowId.getLargeIntValue();

    // The window is refused if it is a second one, if the id is not decimal, if it has more than
    // 10 digits, or if its value lies outside 1 to 0xffffffff. The digit limit keeps
    // getLargeIntValue within range before the value test.
    if (embedded != nullptr || windowId.isEmpty() || ! windowId.containsOnly ("0123456789")
        || windowId.length() > 10 || id <= 0 || id > 0xffffffffLL)
    {
        showUnavailable (notStartedMessage, "the web view helper named no valid window");
        return;
    }

    // The window starts as no child of this component; updateEmbeddedWindowAttachment adds it only
    // if this component is showing.
    embedded = std::make_unique<juce::XEmbedComponent> ((unsigned long) id, true, false);
    embedded->setVisible (true);
    updateEmbeddedWindowAttachment();
}

void WebBrowserComponent::updateEmbeddedWindowAttachment()
{
    if (embedded == nullptr)
        return;

    // JUCE's embedding unmaps the page's window only when it loses its peer: off screen, the
    // component is taken out of this one; on screen again, it gets its peer back.
    const auto attached = embedded->getParentComponent() == this;

    if (isShowing() && ! attached)
    {
        // resized() sets the page window to the full bounds after each reattachment.
        addChildComponent (*embedded);
        resized();
    }
    else if (! isShowing() && attached)
    {
        removeChildComponent (embedded.get());
    }
}

void WebBrowserComponent::retireEmbeddedWindow()
{
    if (embedded == nullptr)
        return;

    // JUCE's embedding posts calls that hold its own address (on each configure event of a
    // window it may not resize to), so deleting it at once would leave them a dead object.
    // Once the client window is let go no further call comes; those already posted run
    // before a deletion posted now. Should the message loop never run again, the object is
    // left to the end of the process.
    embedded->removeClient();

    if (embedded->getParentComponent() == this)
        removeChildComponent (embedded.get());

    // Ownership moves into the posted call, and release() leaves embedded null, so later calls
    // treat the window as gone.
    juce::MessageManager::callAsync ([retired = embedded.release()] { delete retired; });
}

void WebBrowserComponent::showUnavailable (const juce::String& message, const juce::String& reason)
{
    DBG ("WebBrowserComponent: " << reason);
    juce::ignoreUnused (reason);

    unavailableMessage = message;
    retireEmbeddedWindow();

    // This also ends a helper that is still running, for example after it named an invalid window.
    if (process != nullptr)
        process->stop (0);

    repaint();
}

//==============================================================================
void WebBrowserComponent::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::white);

    if (unavailableMessage.isNotEmpty())
    {
        g.setColour (juce::Colours::darkgrey);
        g.setFont (15.0f);
        // The text is inset 10 pixels and limited to 3 lines, drawn over the white fill.
        g.drawFittedText (unavailableMessage, getLocalBounds().reduced (10), juce::Justification::centred, 3);
    }
}

void WebBrowserComponent::resized()
{
    // Before a window is embedded, or after it is retired, only paint draws in this area.
    if (embedded != nullptr)
        embedded->setBounds (getLocalBounds());
}

} // namespace zarvo
