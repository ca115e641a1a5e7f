#include "zarvo/ui/dialogs/MyZarvoApiDialog.h"

#include <algorithm>
#include <vector>

namespace
{
/** Keeps the task threads of closed windows until their calls end, and deletes
    them then on the message thread. At shutdown it waits a short while for calls
    still running; any that outlast it are left to end with the process rather than
    be killed in the middle of a network call.
*/
class AbandonedTaskThreads final : private juce::Timer,
                                   private juce::DeletedAtShutdown
{
public:
    ~AbandonedTaskThreads() override
    {
        stopTimer();

        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) DialogTask::shutdownWaitMs;

        for (auto& thread : threads)
        {
            const auto now = juce::Time::getMillisecondCounter();
            thread->waitForThreadToExit ((int) (deadline > now ? deadline - now : 0));
        }

        reapFinished();

        for (auto& thread : threads)
            thread.release(); // still running: ends with the process

        clearSingletonInstance();
    }

    void adopt (std::unique_ptr<DialogTask::TaskThread> thread)
    {
        threads.push_back (std::move (thread));
        reapFinished();
    }

    int getNumRunning() const
    {
        return (int) std::count_if (threads.begin(), threads.end(), [] (auto& t) { return t->isThreadRunning(); });
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (AbandonedTaskThreads)

private:
    void reapFinished()
    {
        threads.erase (std::remove_if (threads.begin(), threads.end(),
                                       [] (auto& t) { return ! t->isThreadRunning(); }),
                       threads.end());

        if (threads.empty())
            stopTimer();
        else if (! isTimerRunning())
            startTimer (250);
    }

    void timerCallback() override { reapFinished(); }

    std::vector<std::unique_ptr<DialogTask::TaskThread>> threads;
};

JUCE_IMPLEMENT_SINGLETON (AbandonedTaskThreads)
} // namespace

//==============================================================================
DialogTask::TaskThread::TaskThread (std::function<void()> taskToRun)
    : juce::Thread ("ApiTaskTaskThread"),
      task (std::move (taskToRun))
{
}

DialogTask::TaskThread::~TaskThread()
{
    // Only ever destroyed once the task has ended: a running call is never killed.
    jassert (! isThreadRunning());
    stopThread (-1);
}

void DialogTask::TaskThread::run()
{
    task();
}

//==============================================================================
DialogTask::DialogTask (std::function<void()> task, const juce::String& title, juce::Component* parent)
    : juce::ThreadWithProgressWindow (title, false, true, 1000, {}, parent),
      taskThread (std::make_unique<TaskThread> (std::move (task)))
{
}

DialogTask::~DialogTask()
{
    // Ends this window's own thread before the task thread is handed on.
    stopThread (1000);

    if (taskThread->isThreadRunning())
        AbandonedTaskThreads::getInstance()->adopt (std::move (taskThread));
}

void DialogTask::run()
{
    if (! taskThread->startThread())
        return;

    while (! threadShouldExit() && taskThread->isThreadRunning())
        taskThread->waitForThreadToExit (20);
}

void DialogTask::runUntilDone()
{
    launchThread();

    // The window stays modal until the timer sees the task end, or until it is cancelled.
    while (auto* window = getAlertWindow())
    {
        if (! window->isCurrentlyModal (false))
            break;

        // False once the application quits: the call is then abandoned to the keeper.
        if (! juce::MessageManager::getInstance()->runDispatchLoopUntil (5))
            break;
    }
}

void DialogTask::cancel()
{
    if (auto* window = getAlertWindow())
        window->exitModalState (0);
}

int DialogTask::getNumAbandonedTasks()
{
    if (auto* keeper = AbandonedTaskThreads::getInstanceWithoutCreating())
        return keeper->getNumRunning();

    return 0;
}

//==============================================================================
namespace zarvo
{

MyZarvoApiDialog::MyZarvoApiDialog (MyZarvoApi* apiToUse, juce::Component* parentToCentreAround)
    : api (apiToUse), parent (parentToCentreAround)
{
    JUCE_ASSERT_MESSAGE_THREAD
}

MyZarvoApiDialog::~MyZarvoApiDialog()
{
    // Going away in the middle of a call (its window's modal loop dispatched our
    // deletion): close the window so the waiting caller gets control back.
    if (runningTask != nullptr)
        runningTask->cancel();
}

void MyZarvoApiDialog::runWindow (const juce::String& title, std::function<void()> task)
{
    juce::WeakReference<MyZarvoApiDialog> self { this };

    DialogTask dialogTask { std::move (task), title, parent };
    runningTask = &dialogTask;

    dialogTask.runUntilDone();

    // The modal loop may have deleted this dialog.
    if (self != nullptr)
        self->runningTask = nullptr;
}

MyZarvoApi::Result<ReportResponse> MyZarvoApiDialog::sendReport (const MyZarvoApi::ReportRequest& request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* client = api;
    juce::WeakReference<MyZarvoApiDialog> self { this };

    auto result = runTask<ReportResponse> ("Syncing with Zarvo...",
                                           [restRequest = client->makeReportRequest (request)]
                                           {
                                               return MyZarvoApi::parseReportResponse (restRequest.perform());
                                           });

    // A finished sync moves the login into the answer's device group, here on the
    // message thread; a cancelled one changes nothing.
    if (result.hasValue() && self != nullptr)
        client->setDeviceGroupId (result.getValue().getDeviceGroupId());

    return result;
}

MyZarvoApi::Result<ReportResponse> MyZarvoApiDialog::sendZarvoUpdate (const std::vector<PluginInformation>& plugins,
                                                                      MyZarvoApi::UpdateOs os)
{
    JUCE_ASSERT_MESSAGE_THREAD
    std::vector<int32_t> developerIds;

    for (const auto& developer : api->getDevelopers())
        developerIds.push_back (developer.id);

    // The request is built here, on the message thread: the worker only sends it.
    auto restRequest = api->isDeveloperForAll() ? api->makeUpdateRequest (plugins, os)
                                                : api->makeUpdateRequest (plugins, developerIds, os);

    if (! restRequest.hasValue())
        return restRequest.getError();

    return runTask<ReportResponse> ("Updating Zarvo...", [request = restRequest.getValue()]
    {
        return MyZarvoApi::parseReportResponse (request.perform());
    });
}

MyZarvoApi::Result<CreateProductResponse> MyZarvoApiDialog::createProductEntry (const CreateProductRequest& request)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto restRequest = api->makeCreateRequest (request);

    return runTask<CreateProductResponse> ("Creating entry...", [restRequest]
    {
        return MyZarvoApi::parseCreateResponse (restRequest.perform());
    });
}

} // namespace zarvo
