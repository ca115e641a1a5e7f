#pragma once

#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zarvo
{

struct WebViewMessage;

/** One WebKitWebView in a GtkPlug, driven over two pipes by the browser component.

    It tells the component the plug's window id, asks it about every navigation of the
    main frame (the page waits for the answer), and reports finished pages, load errors
    and requests for new windows. Website data, cookies included, lives in the given
    folder. It quits when told to or when its command pipe closes.

    A "credential" command names an origin and a request header: the web-process
    extension then sends the header with every request of that origin, redirects
    included, and with no other request.
*/
class WebViewHost final
{
public:
    struct Configuration
    {
        std::string userAgent;
        std::string dataFolder;

        /** The folder of the web-process extension that adds the credential header; a
            credential is refused when the extension is not there. */
        std::string extensionFolder;
        int commandFd = 3;
        int eventFd = 4;
    };

    explicit WebViewHost (Configuration);
    ~WebViewHost();

    WebViewHost (const WebViewHost&) = delete;
    WebViewHost& operator= (const WebViewHost&) = delete;

    /** Runs until quit; the program's exit code. */
    int run();

private:
    bool createView();
    bool send (const std::string& verb, std::vector<std::string> fields);
    void readCommands();
    void handle (const WebViewMessage&);
    void goTo (const std::vector<std::string>& fields);
    void answerDecision (const std::vector<std::string>& fields);
    void setCredential (const std::vector<std::string>& fields);
    void quit();

    bool decidePolicy (WebKitPolicyDecision*, WebKitPolicyDecisionType);
    void askForNewWindow (WebKitNavigationAction*);
    void loadChanged (WebKitLoadEvent);
    void loadFailed (const char* failingUri, const GError*);
    void webProcessTerminated (WebKitWebProcessTerminationReason);

    static gboolean commandsReady (gint fd, GIOCondition, gpointer);
    static gboolean decidePolicyCallback (WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer);
    static GtkWidget* createCallback (WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void loadChangedCallback (WebKitWebView*, WebKitLoadEvent, gpointer);
    static gboolean loadFailedCallback (WebKitWebView*, WebKitLoadEvent, gchar*, GError*, gpointer);
    static void webProcessTerminatedCallback (WebKitWebView*, WebKitWebProcessTerminationReason, gpointer);
    static void plugDestroyedCallback (GtkWidget*, gpointer);

    const Configuration configuration;
    GtkWidget* plug = nullptr;
    WebKitWebView* view = nullptr;
    WebKitWebContext* context = nullptr;
    WebKitWebsiteDataManager* dataManager = nullptr;
    guint commandSource = 0;
    bool running = false;
    bool hasExtension = false;
    /** Whether service workers, which would carry the credential past the extension, are off. */
    bool refusesServiceWorkers = true;

    std::string received;
    std::uint64_t nextDecisionId = 1;
    std::map<std::uint64_t, WebKitPolicyDecision*> decisions;
};

} // namespace zarvo
