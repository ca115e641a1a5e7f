/*
 * Fakes the choosers. Each asynchronous request is recorded and kept as an open entry that holds
 * its callback and a weak view of a flag owned by the returned Pending, so dropping the Pending
 * closes the entry. answer hands a file to the newest entry still alive through the message loop,
 * while chooseFolderNow answers at once from a first-in, first-out queue.
 */
#include "support/ScriptedChoosers.h"

#include <juce_events/juce_events.h>

namespace zarvo::test
{

namespace
{
class ScriptedPending final : public Choosers::Pending
{
public:
    // Shared only so that Open can hold a weak_ptr to it; that weak_ptr expires when the caller
    // destroys this Pending.
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
};
} // namespace

ScriptedChoosers::ScriptedChoosers() = default;
ScriptedChoosers::~ScriptedChoosers() = default;

void ScriptedChoosers::queueAnswer (const juce::File& answerToGive)
{
    queuedAnswers.push_back (answerToGive);
}

bool ScriptedChoosers::hasOpenChooser() const
{
    for (const auto& chooser : openChoosers)
        if (! chooser.alive.expired())
            return true;

    return false;
}

bool ScriptedChoosers::answer (const juce::File& chosen)
{
    while (! openChoosers.empty())
    {
        // Newest entry first. Entries whose Pending is gone are thrown away on the way, and the
        // answered entry is removed so it cannot be answered twice.
        auto chooser = std::move (openChoosers.back());
        openChoosers.pop_back();

        if (chooser.alive.expired())
            continue;

        juce::MessageManager::callAsync ([chooser, chosen]
        {
            // Checked again at delivery, because the caller may drop its Pending between answer
            // and the message arriving.
            if (! chooser.alive.expired() && chooser.callback != nullptr)
                chooser.callback (chosen);
        });

        return true;
    }

    return false;
}

std::unique_ptr<Choosers::Pending> ScriptedChoosers::open (Request request, Callback callback)
{
    requests.push_back (std::move (request));

    auto pending = std::make_unique<ScriptedPending>();
    openChoosers.push_back ({ std::move (callback), pending->alive });
    return pending;
}

std::unique_ptr<Choosers::Pending> ScriptedChoosers::chooseFolder (const juce::String& title,
                                                                   const juce::File& startFolder,
                                                                   Callback callback)
{
    return open ({ Request::Kind::folder, title, startFolder, {} }, std::move (callback));
}

juce::File ScriptedChoosers::chooseFolderNow (const juce::String& title, const juce::File& startFolder)
{
    requests.push_back ({ Request::Kind::folderNow, title, startFolder, {} });

    // An empty queue gives juce::File(), which callers take as a cancel.
    if (queuedAnswers.empty())
        return {};

    auto next = queuedAnswers.front();
    queuedAnswers.pop_front();
    return next;
}

std::unique_ptr<Choosers::Pending> ScriptedChoosers::chooseFileToSave (const juce::String& title,
                                                                       const juce::File& proposedFile,
                                                                       const juce::String& patterns,
                                                                       Callback callback)
{
    return open ({ Request::Kind::fileToSave, title, proposedFile, patterns }, std::move (callback));
}

} // namespace zarvo::test
