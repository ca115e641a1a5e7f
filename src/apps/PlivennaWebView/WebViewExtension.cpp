// The web-process extension of the web view helper: WebKit loads it into every process
// that shows a page. It gives the login's credential header to the navigations of the
// login's own origin only (the pages of its frames), and takes it off every other
// request, so that a redirect to another host, port or scheme never carries it.
//
// Only a navigation is sure to pass through `send-request` again at each of its
// redirects. The other loads of a page may be followed to their end by WebKit's network
// process, which keeps the headers of the first request on every redirect: a synchronous
// XMLHttpRequest, a load kept alive past its page (a beacon, a `keepalive` fetch, also a
// worker's). Given the header, one of them to the login's origin that answers with a
// redirect would carry it to wherever that points. So the page's own loads never get it,
// whatever their kind. A navigation is told by WebKit's own `Sec-Fetch-Mode`, which no
// page can set. (The helper turns service workers off: they would get the navigations
// with their headers and make them again where no page sees them.)
//
// The credential comes from the helper as the processes' initialisation data and in a
// message when it changes; it is never written anywhere.

#include "zarvo/web/WebOrigin.h"

#include <webkit2/webkit-web-extension.h>

#include <string>

namespace
{
/** What a credential message and the initialisation data hold: the origin as
    `WebOrigin::toString` writes it, the header's name and its value; all empty when there
    is no credential. */
constexpr const char* credentialFormat = "(sss)";
constexpr const char* credentialMessageName = "credential";

struct Credential
{
    std::string origin;
    std::string headerName;
    std::string headerValue;
};

Credential credential;

/** The header's name, remembered apart, so that it is taken off foreign requests even
    after the credential was cleared. */
std::string knownHeaderName;

void takeCredential (GVariant* data)
{
    if (data == nullptr || ! g_variant_is_of_type (data, G_VARIANT_TYPE (credentialFormat)))
        return;

    const gchar* origin = nullptr;
    const gchar* name = nullptr;
    const gchar* value = nullptr;
    g_variant_get (data, "(&s&s&s)", &origin, &name, &value);

    credential = { origin, name, value };

    if (! credential.headerName.empty())
        knownHeaderName = credential.headerName;
}

/** Whether WebKit made the request as a navigation of a frame. WebKit sends
    `Sec-Fetch-Mode` only to secure contexts (https, localhost and loopback addresses):
    a login root of plain http on another host gets no header at all, since without it a
    navigation cannot be told from a load that the page makes itself. */
bool isNavigation (SoupMessageHeaders* headers)
{
    const auto* mode = soup_message_headers_get_one (headers, "Sec-Fetch-Mode");
    return mode != nullptr && g_ascii_strcasecmp (mode, "navigate") == 0;
}

gboolean sendRequest (WebKitWebPage*, WebKitURIRequest* request, WebKitURIResponse*, gpointer)
{
    if (knownHeaderName.empty())
        return FALSE;

    auto* headers = webkit_uri_request_get_http_headers (request);

    if (headers == nullptr)
        return FALSE;

    const auto* uri = webkit_uri_request_get_uri (request);
    const auto origin = uri != nullptr ? zarvo::WebOrigin::parse (uri) : std::nullopt;

    if (! credential.origin.empty() && origin.has_value() && origin->toString() == credential.origin
        && isNavigation (headers))
        soup_message_headers_replace (headers, credential.headerName.c_str(), credential.headerValue.c_str());
    else
        soup_message_headers_remove (headers, knownHeaderName.c_str());

    return FALSE;
}

void pageCreated (WebKitWebExtension*, WebKitWebPage* page, gpointer)
{
    g_signal_connect (page, "send-request", G_CALLBACK (sendRequest), nullptr);
}

gboolean userMessageReceived (WebKitWebExtension*, WebKitUserMessage* message, gpointer)
{
    if (g_strcmp0 (webkit_user_message_get_name (message), credentialMessageName) != 0)
        return FALSE;

    takeCredential (webkit_user_message_get_parameters (message));
    return TRUE;
}
} // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data (WebKitWebExtension* extension,
                                                                                const GVariant* userData)
{
    takeCredential (const_cast<GVariant*> (userData));
    g_signal_connect (extension, "page-created", G_CALLBACK (pageCreated), nullptr);
    g_signal_connect (extension, "user-message-received", G_CALLBACK (userMessageReceived), nullptr);
}
