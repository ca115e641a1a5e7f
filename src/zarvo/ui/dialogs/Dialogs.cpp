/*
 * Shows the program's message boxes and dialog windows through JUCE's asynchronous calls, so each
 * function returns while its window stays open. The exception is the download, which first asks
 * for a folder with a chooser that answers before returning. It then hands the URL and a free
 * target name to a DownloadDialogComponent, which the dialog window owns from then on.
 */
#include "zarvo/ui/dialogs/Dialogs.h"

#include "zarvo/ui/dialogs/Choosers.h"
#include "zarvo/ui/dialogs/DownloadDialogComponent.h"
#include "zarvo/ui/dialogs/FileDownloadTask.h"

namespace zarvo
{

void Dialogs::showConfirmationDialog (juce::Component* associatedComponent,
                                      const juce::String& title,
                                      const juce::String& message,
                                      std::function<void()> onOk)
{
    // showOkCancelBox reports OK as 1, which is the only result acted on; the callback owns onOk,
    // moved in, until the box closes.
    JUCE_ASSERT_MESSAGE_THREAD
    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::InfoIcon, title, message, "OK", "Cancel",
                                        associatedComponent,
                                        juce::ModalCallbackFunction::create ([onOk = std::move (onOk)] (int result)
                                        {
                                            // Posted, so that it runs after the box has gone.
                                            if (result == 1 && onOk != nullptr)
                                                juce::MessageManager::callAsync (onOk);
                                        }));
}

void Dialogs::showErrorMessage (const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, "Error", message, "OK");
}

void Dialogs::showInfoMessage (const juce::String& title, const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::InfoIcon, title, message, "OK");
}

juce::DialogWindow* Dialogs::showDialog (juce::Component* componentToCentreAround,
                                         juce::Component* content,
                                         const juce::String& title,
                                         bool resizable)
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (content != nullptr);

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    // Passing false uses the content's own colour or the look-and-feel's, never one inherited from
    // a parent, so the window's background matches the content.
    options.dialogBackgroundColour = content->findColour (juce::ResizableWindow::backgroundColourId, false);
    options.content.setOwned (content);
    options.componentToCentreAround = componentToCentreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = false;
    options.resizable = resizable;
    options.useBottomRightCornerResizer = resizable;
    // launchAsync returns the new window at once, without waiting for it to be dismissed.
    return options.launchAsync();
}

juce::DialogWindow* Dialogs::showDownloadDialog (const juce::URL& url,
                                                 juce::File initialDirectory,
                                                 DownloadCallback callback)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto folder = Choosers::get().chooseFolderNow ("Choose a download directory", initialDirectory);

    // chooseFolderNow runs a nested modal loop and answers with an empty File when the user
    // cancels.
    if (folder == juce::File())
    {
        if (callback != nullptr)
            callback ({}, DownloadResult::cancelled);

        return nullptr;
    }

    // Never in place of a file that is there already.
    const auto target = FileDownloadTask::getFreeName (folder.getChildFile (FileDownloadTask::getFileNameFor (url)));

    // Nothing to centre on, so the window sits in the middle of the screen; the component owns the
    // callback and reports the download's end.
    return showDialog (nullptr, new DownloadDialogComponent (url, target, std::move (callback)), "Downloading...", false);
}

} // namespace zarvo
