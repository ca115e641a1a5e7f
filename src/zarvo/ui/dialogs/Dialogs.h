#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zarvo
{

/** The message boxes and modal windows of the program, shown the same way by every view.

    Every box is asynchronous: the function returns at once and the box lives on by
    itself. Only the folder chooser of the download is answered before its function
    returns. Message thread.
*/
class Dialogs final
{
public:
    enum class DownloadResult
    {
        succeeded = 0,
        cancelled = 1,
        failed = 2
    };

    /** Gets the downloaded file (the target for `succeeded` and `failed`, an empty file for
        `cancelled`) and how the download ended. */
    using DownloadCallback = std::function<void (const juce::File& file, DownloadResult result)>;

    /** "OK" and "Cancel", centred on `associatedComponent` (the screen when null). "OK" or
        Return posts `onOk`, which runs once the box has gone; anything else does nothing. */
    static void showConfirmationDialog (juce::Component* associatedComponent,
                                        const juce::String& title,
                                        const juce::String& message,
                                        std::function<void()> onOk);

    /** A box titled "Error" with a warning icon and "OK". */
    static void showErrorMessage (const juce::String& message);

    /** A box with an information icon and "OK"; a single line goes in as the title with an
        empty message. */
    static void showInfoMessage (const juce::String& title, const juce::String& message);

    /** Shows `content` (owned by the window from now on) in a modal dialog window that is
        deleted, with the content, when it is dismissed: its close button, Escape, or the
        end of its modal state. */
    static juce::DialogWindow* showDialog (juce::Component* componentToCentreAround,
                                           juce::Component* content,
                                           const juce::String& title,
                                           bool resizable);

    /** Asks for a folder (answered before this returns) and downloads `url` into it under
        the name the address gives, or a free sibling of it, in a window with progress and
        "Cancel". Null, after calling back `cancelled`, when no folder was chosen. The
        caller decides whether the address may be downloaded at all. */
    static juce::DialogWindow* showDownloadDialog (const juce::URL& url,
                                                   juce::File initialDirectory,
                                                   DownloadCallback callback);

    Dialogs() = delete;
};

} // namespace zarvo
