#pragma once

#include "zarvo/data/UserFileWriter.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace zarvo
{

/** Downloads one address into a file, on a thread of its own from the first connection
    to the last byte.

    The data goes into a temporary file beside the target (UserFileWriter: every write and
    the sync are checked); only `keepDownloadedFile`,
    after a successful finish, gives it the target's name, and never in place of a file
    that exists by then. A download that fails or is abandoned (the task destroyed before
    it was kept) leaves nothing behind. An answer that is not 2xx is a failure; so is an
    answer shorter than it announced, and one of which nothing arrives for `stallTimeoutMs`
    (the name look-up and connecting included). Destroying the task ends the download at
    once, whatever it waits for.

    The listener is called on the task's thread and must outlive the task; after
    `finished` it is called no more. Nothing downloaded is ever run or opened here.
*/
class FileDownloadTask final : public juce::URL::DownloadTask,
                               private juce::Thread
{
public:
    /** Starts at once; `finished` follows even when nothing could be started. */
    FileDownloadTask (const juce::URL& url, const juce::File& targetFile, juce::URL::DownloadTaskListener& listener);

    /** Stops the download, waits for its thread and removes the temporary file. */
    ~FileDownloadTask() override;

    /** Why the download failed, for the user; empty while it has not. */
    juce::String getFailureReason() const;

    /** Once finished without error: renames the temporary file to the target, or to the
        target's first free sibling name when the target exists by now. The file kept is
        `getTargetLocation()` afterwards. */
    juce::Result keepDownloadedFile();

    /** Where the data goes until it is kept. */
    juce::File getTemporaryFile() const { return output->getTemporaryFile(); }

    /** `wanted` when its name is not taken, else the first free name of the form
        "name (2).ext", "name (3).ext"... (counting on from a number that `wanted` has). */
    static juce::File getFreeName (const juce::File& wanted);

    /** How long a download may go without receiving anything before it fails. */
    static constexpr int stallTimeoutMs = 30000;

    /** Whether anything has the name, a symbolic link that leads nowhere included. */
    static bool isNameTaken (const juce::File& file);

    /** The file name that a download of `url` is saved under: the last segment of the
        address's decoded path, read as UTF-8 (a byte that is not part of valid UTF-8
        becomes "_"), without control, bidirectional or other invisible characters, made
        legal as a file name, without leading dots (which would hide it); "download" when
        that leaves nothing. */
    static juce::String getFileNameFor (const juce::URL& url);

private:
    void run() override;
    void transfer();
    void fail (const juce::String& reason);

    const juce::URL url;
    juce::URL::DownloadTaskListener& listener;
    std::unique_ptr<UserFileWriter> output;
    bool kept = false;

    juce::CriticalSection reasonLock;
    juce::String failureReason;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDownloadTask)
};

} // namespace zarvo
