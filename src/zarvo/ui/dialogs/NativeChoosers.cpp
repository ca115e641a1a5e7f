/*
 * Implements the desktop choosers on juce::FileChooser. Both asynchronous choosers build a chooser
 * and hand it, with its mode flags and the caller's callback, to a PendingChooser that the caller
 * then owns; dropping that object drops the chooser and stops the answer from being delivered.
 * chooseFolderNow instead blocks in the chooser's own modal directory browser and returns the pick
 * directly.
 */
#include "zarvo/ui/dialogs/NativeChoosers.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{

namespace
{
/** Owns the open chooser. The answer is posted rather than given from inside the
    chooser's own callback, so that a receiver may drop this object (and with it the
    chooser) when it gets the answer. */
class PendingChooser final : public Choosers::Pending
{
public:
    PendingChooser (std::unique_ptr<juce::FileChooser> chooserToOwn, int flags, Choosers::Callback callbackToCall)
        : chooser (std::move (chooserToOwn)),
          callback (std::move (callbackToCall))
    {
        // `this` is captured raw; the weak token, tied to `alive`, which dies with this object, is
        // what tells the posted call whether that pointer may still be used.
        chooser->launchAsync (flags, [token = std::weak_ptr<bool> (alive), this] (const juce::FileChooser& finished)
        {
            // Posting moves delivery to a later turn of the message loop, after the chooser's own
            // callback has returned.
            juce::MessageManager::callAsync ([token, this, result = finished.getResult()]
            {
                // The token expires once this object is destroyed, so a late answer is dropped
                // instead of reaching a deleted object.
                if (! token.expired() && callback != nullptr)
                    callback (result);
            });
        });
    }

private:
    std::unique_ptr<juce::FileChooser> chooser;
    Choosers::Callback callback;
    // Only weak copies of this pointer ever leave the object, so its destruction expires every
    // token given to the chooser.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingChooser)
};
} // namespace

std::unique_ptr<Choosers::Pending> NativeChoosers::chooseFolder (const juce::String& title,
                                                                 const juce::File& startFolder,
                                                                 Callback callback)
{
    return std::make_unique<PendingChooser> (std::make_unique<juce::FileChooser> (title, startFolder, "*", true),
                                             juce::FileBrowserComponent::openMode
                                                 | juce::FileBrowserComponent::canSelectDirectories,
                                             std::move (callback));
}

juce::File NativeChoosers::chooseFolderNow (const juce::String& title, const juce::File& startFolder)
{
    juce::FileChooser chooser (title, startFolder, "*", true);
    // A cancelled browse returns a default-constructed File rather than the chooser's result.
    return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
}

std::unique_ptr<Choosers::Pending> NativeChoosers::chooseFileToSave (const juce::String& title,
                                                                     const juce::File& proposedFile,
                                                                     const juce::String& patterns,
                                                                     Callback callback)
{
    return std::make_unique<PendingChooser> (std::make_unique<juce::FileChooser> (title, proposedFile, patterns, true),
                                             juce::FileBrowserComponent::saveMode
                                                 | juce::FileBrowserComponent::canSelectFiles
                                                 | juce::FileBrowserComponent::warnAboutOverwriting,
                                             std::move (callback));
}

} // namespace zarvo
