#pragma once

#include "zarvo/ui/dialogs/Choosers.h"

namespace zarvo
{

/** The choosers of the desktop, through `juce::FileChooser` (the system's own dialog where
    there is one, JUCE's otherwise). */
class NativeChoosers final : public Choosers
{
public:
    NativeChoosers() = default;

    std::unique_ptr<Pending> chooseFolder (const juce::String& title,
                                           const juce::File& startFolder,
                                           Callback callback) override;

    juce::File chooseFolderNow (const juce::String& title, const juce::File& startFolder) override;

    std::unique_ptr<Pending> chooseFileToSave (const juce::String& title,
                                               const juce::File& proposedFile,
                                               const juce::String& patterns,
                                               Callback callback) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NativeChoosers)
};

} // namespace zarvo
