#include "WebViewHost.h"

#include "zarvo/ui/browser/WebViewMessage.h"
#include "zarvo/web/WebOrigin.h"

#include <glib-unix.h>

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace zarvo
{

namespace
{
void complain (const std::string& text)
{
    std::fprintf (stderr, "PlivennaWebView: %s\n", text.c_str());
}

std::string joinPath (const std::string& folder, const char* child)
{
    gchar* joined = g_build_filename (folder.c_str(), child, nullptr);
    std::string result (joined);
    g_free (joined);
    return result;
}

bool isTokenCharacter (char c)
{
    static constexpr std::string_view others = "!#$%&'*+-.^_`|~";
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
        || others.find (c) != std::string_view::npos;
}

/** "Name: value" split into a valid field name and a value without line breaks. */
std::optional<std::pair<std::string, std::string>> parseHeader (const std::string& header)
{
    const auto colon = header.find (':');

    if (colon == std::string::npos || colon == 0)
        return std::nullopt;

    auto name = header.substr (0, colon);

    for (auto c : name)
        if (! isTokenCharacter (c))
            return std::nullopt;

    auto value = header.substr (colon + 1);
    const auto first = value.find_first_not_of (" \t");
    value = first == std::string::npos ? std::string() : value.substr (first);

    for (auto c : value)
        if (c == '\r' || c == '\n' || c == '\0')
            return std::nullopt;

    return std::make_pair (std::move (name), std::move (value));
}

/** The embedding window belongs to another program and may go at any moment (a view
    taken off screen, the program quitting); GDK's own handler would end this program
    on the first error about it. */
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "PlivennaWebView: X error %d of request %d ignored\n",
                  (int) event->error_code, (int) event->request_code);
    return 0;
}

/** The web-process extension in the extension folder. */
constexpr const char* extensionFileName = "libPlivennaWebViewExtension.so";

/** Whether WebKit's bubblewrap sandbox can start on this machine: it cannot inside
    some containers, and then no page could load at all. */
bool canUseSandbox()
{
    gchar* bwrap = g_find_program_in_path ("bwrap");

    if (bwrap == nullptr)
        return false;

    const gchar* argv[] = { bwrap, "--unshare-all", "--die-with-parent", "--ro-bind", "/", "/", "/bin/true", nullptr };
    gint status = -1;
    const auto spawned = g_spawn_sync (nullptr, const_cast<gchar**> (argv), nullptr,
                                       static_cast<GSpawnFlags> (G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
                                       nullptr, nullptr, nullptr, nullptr, &status, nullptr);
    g_free (bwrap);
    return spawned && g_spawn_check_wait_status (status, nullptr);
}

/** Turns a feature of WebKit off; false when this WebKit does not know it. */
bool turnOff (WebKitSettings* settings, const char* identifier)
{
    auto* features = webkit_settings_get_all_features();
    bool found = false;

    for (gsize i = 0; i < webkit_feature_list_get_length (features); ++i)
    {
        auto* feature = webkit_feature_list_get (features, i);

        if (g_strcmp0 (webkit_feature_get_identifier (feature), identifier) == 0)
        {
            webkit_settings_set_feature_enabled (settings, feature, FALSE);
            found = true;
        }
    }

    webkit_feature_list_unref (features);
    return found;
}
} // namespace

//==============================================================================
WebViewHost::WebViewHost (Configuration configurationToUse)
    : configuration (std::move (configurationToUse))
{
}

WebViewHost::~WebViewHost()
{
    for (auto& [id, decision] : decisions)
    {
        webkit_policy_decision_ignore (decision);
        g_object_unref (decision);
    }

    decisions.clear();

    if (commandSource != 0)
        g_source_remove (commandSource);

    if (plug != nullptr)
        gtk_widget_destroy (plug);

    if (context != nullptr)
        g_object_unref (context);

    if (dataManager != nullptr)
        g_object_unref (dataManager);
}

int WebViewHost::run()
{
    // A component that has gone shows as a failed write, not as a signal.
    std::signal (SIGPIPE, SIG_IGN);

    const auto flags = ::fcntl (configuration.eventFd, F_GETFL);

    if (flags < 0 || ::fcntl (configuration.eventFd, F_SETFL, flags & ~O_NONBLOCK) != 0
        || ::fcntl (configuration.commandFd, F_GETFL) < 0)
    {
        complain ("the pipes to the browser component are missing");
        return 2;
    }

    // The view is embedded into an X11 window, which the Wayland back end cannot do.
    gdk_set_allowed_backends ("x11");

    if (! gtk_init_check (nullptr, nullptr))
    {
        complain ("cannot open the display");
        return 1;
    }

    XSetErrorHandler (reportXError);

    if (! createView())
        return 1;

    commandSource = g_unix_fd_add (configuration.commandFd,
                                   static_cast<GIOCondition> (G_IO_IN | G_IO_HUP | G_IO_ERR),
                                   commandsReady, this);

    const auto windowId = static_cast<unsigned long> (gtk_plug_get_id (GTK_PLUG (plug)));

    if (! send ("ready", { std::to_string (windowId) }))
        return 1;

    running = true;
    gtk_main();
    return 0;
}

bool WebViewHost::createView()
{
    if (g_mkdir_with_parents (configuration.dataFolder.c_str(), 0700) != 0)
    {
        complain ("cannot create the data folder " + configuration.dataFolder);
        return false;
    }

    const auto dataPath = joinPath (configuration.dataFolder, "data");
    const auto cachePath = joinPath (configuration.dataFolder, "cache");

    dataManager = webkit_website_data_manager_new ("base-data-directory", dataPath.c_str(),
                                                   "base-cache-directory", cachePath.c_str(),
                                                   nullptr);
    context = webkit_web_context_new_with_website_data_manager (dataManager);

    // Without the extension the credential could not be kept to its origin, so none is taken.
    const auto extension = joinPath (configuration.extensionFolder, extensionFileName);
    hasExtension = ! configuration.extensionFolder.empty() && g_file_test (extension.c_str(), G_FILE_TEST_IS_REGULAR);

    if (hasExtension)
    {
        webkit_web_context_set_web_extensions_directory (context, configuration.extensionFolder.c_str());
        webkit_web_context_add_path_to_sandbox (context, configuration.extensionFolder.c_str(), TRUE);
    }
    else
    {
        complain ("the web-process extension " + extension + " is missing: pages get no credential");
    }

    if (canUseSandbox())
        webkit_web_context_set_sandbox_enabled (context, TRUE);
    else
        complain ("bubblewrap cannot run here: web pages run without the sandbox");

    auto* cookies = webkit_website_data_manager_get_cookie_manager (dataManager);
    webkit_cookie_manager_set_persistent_storage (cookies, joinPath (configuration.dataFolder, "cookies.sqlite").c_str(),
                                                  WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    webkit_cookie_manager_set_accept_policy (cookies, WEBKIT_COOKIE_POLICY_ACCEPT_NO_THIRD_PARTY);

    auto* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy (settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);

    if (! configuration.userAgent.empty())
        webkit_settings_set_user_agent (settings, configuration.userAgent.c_str());

    // A service worker would get the navigations with their credential and make them again
    // where the web-process extension sees none of their redirects.
    if (! turnOff (settings, "ServiceWorkers"))
    {
        complain ("this WebKit cannot turn service workers off: pages get no credential");
        refusesServiceWorkers = false;
    }

    view = WEBKIT_WEB_VIEW (g_object_new (WEBKIT_TYPE_WEB_VIEW,
                                          "web-context", context,
                                          "settings", settings,
                                          nullptr));
    g_object_unref (settings);

    g_signal_connect (view, "decide-policy", G_CALLBACK (decidePolicyCallback), this);
    g_signal_connect (view, "create", G_CALLBACK (createCallback), this);
    g_signal_connect (view, "load-changed", G_CALLBACK (loadChangedCallback), this);
    g_signal_connect (view, "load-failed", G_CALLBACK (loadFailedCallback), this);
    g_signal_connect (view, "web-process-terminated", G_CALLBACK (webProcessTerminatedCallback), this);

    plug = gtk_plug_new (0);
    g_signal_connect (plug, "destroy", G_CALLBACK (plugDestroyedCallback), this);
    gtk_container_add (GTK_CONTAINER (plug), GTK_WIDGET (view));
    gtk_widget_show_all (plug);
    return true;
}

bool WebViewHost::send (const std::string& verb, std::vector<std::string> fields)
{
    const auto line = WebViewMessage { verb, std::move (fields) }.encode();

    if (! line.has_value())
    {
        complain ("a \"" + verb + "\" message cannot be sent: too long or not UTF-8");
        return false;
    }

    const char* data = line->data();
    auto remaining = line->size();

    while (remaining > 0)
    {
        const auto written = ::write (configuration.eventFd, data, remaining);

        if (written < 0 && errno == EINTR)
            continue;

        if (written <= 0)
        {
            // The component has gone: nothing is left to do.
            quit();
            return false;
        }

        data += written;
        remaining -= (size_t) written;
    }

    return true;
}

//==============================================================================
gboolean WebViewHost::commandsReady (gint, GIOCondition, gpointer user)
{
    auto& host = *static_cast<WebViewHost*> (user);

    // Quitting, perhaps without the view any more: what is still to come goes unread.
    if (! host.running)
        return G_SOURCE_CONTINUE;

    host.readCommands();
    return host.commandSource != 0 ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void WebViewHost::readCommands()
{
    char buffer[16384];
    const auto numRead = ::read (configuration.commandFd, buffer, sizeof (buffer));

    if (numRead < 0 && (errno == EINTR || errno == EAGAIN))
        return;

    if (numRead <= 0)
    {
        // The component, or the whole program, has gone.
        commandSource = 0;
        quit();
        return;
    }

    received.append (buffer, (size_t) numRead);

    for (;;)
    {
        const auto end = received.find ('\n');

        if (end == std::string::npos)
            break;

        const auto message = WebViewMessage::decode (std::string_view (received).substr (0, end));
        received.erase (0, end + 1);

        if (! message.has_value())
        {
            complain ("a command that is not well-formed: quitting");
            commandSource = 0;
            quit();
            return;
        }

        handle (*message);
    }

    if (received.size() >= WebViewMessage::maximumLineLength)
    {
        complain ("a command that is too long: quitting");
        commandSource = 0;
        quit();
    }
}

void WebViewHost::handle (const WebViewMessage& message)
{
    const auto& verb = message.verb;

    if (verb == "go")            goTo (message.fields);
    else if (verb == "decision") answerDecision (message.fields);
    else if (verb == "credential") setCredential (message.fields);
    else if (verb == "back")     webkit_web_view_go_back (view);
    else if (verb == "forward")  webkit_web_view_go_forward (view);
    else if (verb == "reload")   webkit_web_view_reload (view);
    else if (verb == "stop")     webkit_web_view_stop_loading (view);
    else if (verb == "quit")     quit();
    else                         complain ("unknown command \"" + verb + "\"");
}

void WebViewHost::goTo (const std::vector<std::string>& fields)
{
    if (fields.empty() || fields.front().empty())
    {
        complain ("\"go\" without an address");
        return;
    }

    auto* request = webkit_uri_request_new (fields.front().c_str());
    auto* headers = webkit_uri_request_get_http_headers (request);

    for (size_t i = 1; i < fields.size(); ++i)
    {
        const auto header = parseHeader (fields[i]);

        if (! header.has_value())
            complain ("a request header that is not valid was left out");
        else if (headers == nullptr)
            complain ("this address takes no request headers");
        else
            soup_message_headers_append (headers, header->first.c_str(), header->second.c_str());
    }

    webkit_web_view_load_request (view, request);
    g_object_unref (request);
}

void WebViewHost::answerDecision (const std::vector<std::string>& fields)
{
    if (fields.size() != 2)
        return;

    char* end = nullptr;
    errno = 0;
    const auto id = std::strtoull (fields[0].c_str(), &end, 10);

    if (errno != 0 || end == fields[0].c_str() || *end != '\0')
        return;

    const auto found = decisions.find (id);

    if (found == decisions.end())
        return;

    if (fields[1] == "allow")
        webkit_policy_decision_use (found->second);
    else
        webkit_policy_decision_ignore (found->second);

    g_object_unref (found->second);
    decisions.erase (found);
}

void WebViewHost::setCredential (const std::vector<std::string>& fields)
{
    // Origin, header name and value; three empty fields clear it. The value is never written
    // anywhere: a refusal names only what was wrong.
    if (fields.size() != 3)
    {
        complain ("\"credential\" needs an origin, a header name and a value");
        return;
    }

    const auto& origin = fields[0];
    const auto clearing = origin.empty() && fields[1].empty() && fields[2].empty();

    if (! clearing)
    {
        const auto parsed = zarvo::WebOrigin::parse (origin);
        const auto header = parseHeader (fields[1] + ": " + fields[2]);

        if (! parsed.has_value() || parsed->toString() != origin)
        {
            complain ("a credential for an origin that is not valid was refused");
            return;
        }

        if (! header.has_value() || header->first != fields[1] || header->second != fields[2])
        {
            complain ("a credential header that is not valid was refused");
            return;
        }
    }

    if (! hasExtension)
    {
        complain ("a credential was refused: the web-process extension is missing");
        return;
    }

    if (! refusesServiceWorkers)
    {
        complain ("a credential was refused: this WebKit cannot keep it to its origin");
        return;
    }

    // For the processes that start from now on, and for those that run already.
    webkit_web_context_set_web_extensions_initialization_user_data (
        context, g_variant_new ("(sss)", origin.c_str(), fields[1].c_str(), fields[2].c_str()));
    webkit_web_context_send_message_to_all_extensions (
        context, webkit_user_message_new ("credential", g_variant_new ("(sss)", origin.c_str(), fields[1].c_str(), fields[2].c_str())));
}

void WebViewHost::quit()
{
    if (running)
    {
        running = false;
        gtk_main_quit();
    }
}

//==============================================================================
bool WebViewHost::decidePolicy (WebKitPolicyDecision* decision, WebKitPolicyDecisionType type)
{
    switch (type)
    {
        case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        {
            auto* action = webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision));
            const auto* uri = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action));
            const auto id = nextDecisionId++;

            if (uri == nullptr || ! send ("decide", { std::to_string (id), uri }))
            {
                // Never load what the component was not asked about.
                webkit_policy_decision_ignore (decision);
                return true;
            }

            decisions.emplace (id, WEBKIT_POLICY_DECISION (g_object_ref (decision)));
            return true;
        }

        case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        {
            // A link to a new window: ignored, so that WebKit asks for no view of its own.
            webkit_policy_decision_ignore (decision);
            askForNewWindow (webkit_navigation_policy_decision_get_navigation_action (WEBKIT_NAVIGATION_POLICY_DECISION (decision)));
            return true;
        }

        case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        {
            // What the view cannot show is not quietly downloaded either.
            if (webkit_response_policy_decision_is_mime_type_supported (WEBKIT_RESPONSE_POLICY_DECISION (decision)))
                webkit_policy_decision_use (decision);
            else
                webkit_policy_decision_ignore (decision);

            return true;
        }

        default:
            return false;
    }
}

void WebViewHost::askForNewWindow (WebKitNavigationAction* action)
{
    // No second view: the component loads the address in this one, as a navigation of its
    // own that it is asked about like any other.
    const auto* uri = webkit_uri_request_get_uri (webkit_navigation_action_get_request (action));

    // A window opened without an address, for the page to write into, has nothing to show
    // here: the page stays.
    if (uri != nullptr && *uri != '\0')
        send ("newwindow", { uri });
}

void WebViewHost::loadChanged (WebKitLoadEvent event)
{
    if (event != WEBKIT_LOAD_FINISHED)
        return;

    const auto* uri = webkit_web_view_get_uri (view);
    send ("finished", { uri != nullptr ? uri : "" });
}

void WebViewHost::loadFailed (const char* failingUri, const GError* error)
{
    const auto* domain = error != nullptr ? g_quark_to_string (error->domain) : "";
    const auto code = error != nullptr ? error->code : 0;
    const auto* text = error != nullptr && error->message != nullptr ? error->message : "";

    send ("failed", { domain != nullptr ? domain : "", std::to_string (code),
                      failingUri != nullptr ? failingUri : "",
                      WebViewMessage::isValidUtf8 (text) ? text : "" });
}

void WebViewHost::webProcessTerminated (WebKitWebProcessTerminationReason reason)
{
    const auto* uri = webkit_web_view_get_uri (view);
    send ("failed", { "WebKitWebProcess", std::to_string ((int) reason), uri != nullptr ? uri : "",
                      "The process that showed the page has ended" });
}

//==============================================================================
gboolean WebViewHost::decidePolicyCallback (WebKitWebView*, WebKitPolicyDecision* decision,
                                            WebKitPolicyDecisionType type, gpointer user)
{
    return static_cast<WebViewHost*> (user)->decidePolicy (decision, type) ? TRUE : FALSE;
}

GtkWidget* WebViewHost::createCallback (WebKitWebView*, WebKitNavigationAction* action, gpointer user)
{
    // A script's window.open comes here without a policy decision of its own; the page
    // gets no window object back.
    static_cast<WebViewHost*> (user)->askForNewWindow (action);
    return nullptr;
}

void WebViewHost::loadChangedCallback (WebKitWebView*, WebKitLoadEvent event, gpointer user)
{
    static_cast<WebViewHost*> (user)->loadChanged (event);
}

gboolean WebViewHost::loadFailedCallback (WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error, gpointer user)
{
    static_cast<WebViewHost*> (user)->loadFailed (failingUri, error);

    // The component decides whether an error page is shown, not WebKit.
    return TRUE;
}

void WebViewHost::webProcessTerminatedCallback (WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer user)
{
    static_cast<WebViewHost*> (user)->webProcessTerminated (reason);
}

void WebViewHost::plugDestroyedCallback (GtkWidget*, gpointer user)
{
    // GTK destroys a plug by itself once its embedder lets it go (the component retiring its
    // window before it stops this program), and this program does at its end: whichever comes
    // first, the view goes with the plug, and nothing of either is touched again. Without
    // the window there is nothing left to show.
    auto& host = *static_cast<WebViewHost*> (user);

    if (host.view != nullptr)
        g_signal_handlers_disconnect_by_data (host.view, user);

    host.plug = nullptr;
    host.view = nullptr;
    host.quit();
}

} // namespace zarvo
