#pragma once

#include "zarvo/web/MyZarvoApi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

/** The modal progress window of one web call: its own thread only watches
    `TaskThread`, which makes the call.

    A call that the user cancels is left to finish in the background: the task
    thread is never killed. When the window goes away before the call ends, the
    thread is handed to a keeper that deletes it once it has finished, so the task
    must own everything it touches.
*/
class DialogTask final : public juce::ThreadWithProgressWindow
{
public:
    /** The thread "ApiTaskTaskThread" that runs the task once. */
    class TaskThread final : public juce::Thread
    {
    public:
        explicit TaskThread (std::function<void()> taskToRun);
        ~TaskThread() override;

        void run() override;

    private:
        std::function<void()> task;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TaskThread)
    };

    DialogTask (std::function<void()> task, const juce::String& title, juce::Component* parent);
    ~DialogTask() override;

    void run() override;

    /** Shows the window and runs the task, in a modal loop that returns once the task has
        ended, the window was cancelled, or the application is quitting. JUCE's own
        `runThread` dispatches nothing more once a quit has been asked for, yet keeps
        looping until its timer (which no longer fires) stops: a quit during a call would
        hang the program for good. */
    void runUntilDone();

    /** Closes the window as the Cancel button would. */
    void cancel();

    /** How long the keeper waits at shutdown for calls still running before it lets
        them end with the process.
    */
    static constexpr int shutdownWaitMs = 3000;

    /** Task threads handed to the keeper whose calls have not ended yet. */
    static int getNumAbandonedTasks();

private:
    std::unique_ptr<TaskThread> taskThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogTask)
};

namespace zarvo
{

/** Runs the sync, update and create calls of a login on a worker thread behind a
    modal progress window, and returns their result on the message thread.

    Each request is built on the message thread before the window opens, so the
    worker holds its own copy and never reads the caller's plug-ins or request, nor
    the client object. A call that the user cancels returns `ApiError::cancelled()`.
*/
class MyZarvoApiDialog final
{
public:
    MyZarvoApiDialog (MyZarvoApi* api, juce::Component* parent);
    ~MyZarvoApiDialog();

    MyZarvoApi* getApi() const noexcept { return api; }

    /** The sync, behind "Syncing with Zarvo...". */
    MyZarvoApi::Result<ReportResponse> sendReport (const MyZarvoApi::ReportRequest& request);

    /** The developer's update, behind "Updating Zarvo...": for all developers when the
        login is a developer for all, else for the login's developer ids.
    */
    MyZarvoApi::Result<ReportResponse> sendZarvoUpdate (const std::vector<PluginInformation>& plugins,
                                                        MyZarvoApi::UpdateOs os);

    /** The create call, behind "Creating entry...". */
    MyZarvoApi::Result<CreateProductResponse> createProductEntry (const CreateProductRequest& request);

    /** Runs `work` on the task thread behind a progress window titled `title`, and
        returns its result, or `ApiError::cancelled()` when the window was closed
        before the work ended. `work` runs after this returns when it was cancelled,
        so it must own everything it uses.
    */
    template <typename Value>
    MyZarvoApi::Result<Value> runTask (const juce::String& title, std::function<MyZarvoApi::Result<Value>()> work);

private:
    template <typename Value>
    struct CallState
    {
        std::optional<MyZarvoApi::Result<Value>> result;
        std::atomic<bool> finished { false };
    };

    void runWindow (const juce::String& title, std::function<void()> task);

    MyZarvoApi* api = nullptr;
    juce::Component* parent = nullptr;
    DialogTask* runningTask = nullptr;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MyZarvoApiDialog)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MyZarvoApiDialog)
};

template <typename Value>
MyZarvoApi::Result<Value> MyZarvoApiDialog::runTask (const juce::String& title,
                                                     std::function<MyZarvoApi::Result<Value>()> work)
{
    // The call writes only into this shared state, which lives as long as the
    // task does, so a call abandoned here can finish whenever it likes.
    auto state = std::make_shared<CallState<Value>>();

    runWindow (title, [state, work = std::move (work)]
    {
        try
        {
            state->result.emplace (work());
        }
        catch (const ApiError& error)
        {
            state->result.emplace (error);
        }

        state->finished.store (true, std::memory_order_release);
    });

    if (! state->finished.load (std::memory_order_acquire))
        return ApiError::cancelled();

    return std::move (*state->result);
}

} // namespace zarvo
