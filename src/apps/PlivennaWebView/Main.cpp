// The web view helper: started by the browser component with an argument vector,
// "--user-agent TEXT --data-folder PATH", commands on descriptor 3 and events on 4.
// Its web-process extension lies in the folder "webview-extensions" beside it.

#include "WebViewHost.h"

#include "zarvo/ui/browser/WebViewMessage.h"

#include <cstdio>
#include <string>
#include <string_view>

// Parses flag-value pairs into a WebViewHost configuration, exits with code 2 on a missing value,
// invalid UTF-8, an unknown flag or a data folder that is not absolute, then sets the extension
// folder beside its own executable and returns the host's run result.
int main (int argc, char* argv[])
{
    zarvo::WebViewHost::Configuration configuration;

    for (int i = 1; i < argc; ++i)
    {
        const std::string_view argument (argv[i]);

        // A trailing flag with no value stops here, before argv[++i] reads past the end.
        if (i + 1 >= argc)
        {
            std::fprintf (stderr, "PlivennaWebView: %s needs a value\n", argv[i]);
            return 2;
        }

        // Consumes the value, so argv[i - 1] below names the flag again.
        const std::string value (argv[++i]);

        if (! zarvo::WebViewMessage::isValidUtf8 (value))
        {
            std::fprintf (stderr, "PlivennaWebView: the value of %s is not valid UTF-8\n", argv[i - 1]);
            return 2;
        }

        if (argument == "--user-agent")
            configuration.userAgent = value;
        else if (argument == "--data-folder")
            configuration.dataFolder = value;
        else
        {
            std::fprintf (stderr, "PlivennaWebView: unknown argument %s\n", argv[i - 1]);
            return 2;
        }
    }

    // Also catches a missing --data-folder, which leaves the string empty.
    if (configuration.dataFolder.empty() || configuration.dataFolder.front() != '/')
    {
        std::fprintf (stderr, "PlivennaWebView: --data-folder needs an absolute path\n");
        return 2;
    }

    // If the link cannot be read, extensionFolder stays empty and every credential is refused.
    if (gchar* self = g_file_read_link ("/proc/self/exe", nullptr))
    {
        gchar* folder = g_path_get_dirname (self);
        gchar* extensions = g_build_filename (folder, "webview-extensions", nullptr);
        configuration.extensionFolder = extensions;
        g_free (extensions);
        g_free (folder);
        g_free (self);
    }

    zarvo::WebViewHost host (configuration);
    return host.run();
}
