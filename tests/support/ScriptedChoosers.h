#pragma once

#include "zarvo/ui/dialogs/Choosers.h"

#include <deque>
#include <memory>
#include <vector>

namespace zarvo::test
{

/** Stands in for the desktop's file choosers while it lives: it records every request,
    and the test answers them. No real chooser ever opens.

    - `chooseFolderNow` takes the next queued answer (`queueAnswer`); with none queued it
      answers as a cancelled chooser does.
    - `chooseFolder` and `chooseFileToSave` stay open until `answer` (or the caller drops
      them); the answer arrives in a message of its own, as a real one does.
*/
class ScriptedChoosers final : public Choosers
{
public:
    struct Request
    {
        enum class Kind { folder, folderNow, fileToSave };

        Kind kind;
        juce::String title;
        juce::File start;
        juce::String patterns;
    };

    ScriptedChoosers();
    ~ScriptedChoosers() override;

    /** The next answer of `chooseFolderNow`; an empty file is a cancel. */
    void queueAnswer (const juce::File& answer);

    /** Answers the most recent chooser still open; an empty file is a cancel. False when
        none is open (never opened, answered already, or dropped by its caller). */
    bool answer (const juce::File& chosen);

    /** Whether a chooser waits for its answer. */
    bool hasOpenChooser() const;

    const std::vector<Request>& getRequests() const noexcept { return requests; }

    std::unique_ptr<Pending> chooseFolder (const juce::String& title, const juce::File& startFolder, Callback callback) override;
    juce::File chooseFolderNow (const juce::String& title, const juce::File& startFolder) override;
    std::unique_ptr<Pending> chooseFileToSave (const juce::String& title, const juce::File& proposedFile,
                                               const juce::String& patterns, Callback callback) override;

private:
    struct Open
    {
        Callback callback;
        std::weak_ptr<bool> alive;
    };

    std::unique_ptr<Pending> open (Request request, Callback callback);

    std::vector<Request> requests;
    std::vector<Open> openChoosers;
    std::deque<juce::File> queuedAnswers;
    ScopedReplacement replacement { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScriptedChoosers)
};

} // namespace zarvo::test
