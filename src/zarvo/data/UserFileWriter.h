#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace zarvo
{

/** Writes one file for the user so that, whatever happens, the file is either the one before
    or the new one whole: the data goes into a temporary file in the same folder, and every
    write, the flush and the `fsync` are checked; only then is the temporary file renamed
    over the target and the folder synced. A failure leaves the previous file byte for byte
    and removes the temporary file; its message names the file and the system's reason
    ("… could not be saved: No space left on device").

    A target that is a symbolic link stays one: the file it leads to, as the system follows its
    links, is written, with the temporary file beside that file.

    The stream buffers what it is given; writes after a failure do nothing. Any one thread. */
class UserFileWriter final : public juce::OutputStream
{
public:
    /** Who may read the new file: the user alone (0600; what the program keeps in its
        settings folder), or as usual for a new file of the user's (0666 less the umask). */
    enum class Access { owner, usual };

    /** How the target is written: in place of what it is (through its symbolic links), or as
        a new file beside it that never replaces anything (a download into the user's folder:
        its temporary file is hidden, ".zarvo-download-<hex digits>.part", and plainly not the
        finished file). */
    enum class Mode { replace, newFile };

    /** Creates the temporary file at once; a failure shows in `getStatus`. In `replace` mode it
        is named as JUCE's TemporaryFile names its files ("<name>_temp<hex digits>.<extension>"),
        so that the clearing of the temporary files of killed saves finds these too. */
    explicit UserFileWriter (const juce::File& target, Access access = Access::owner, Mode mode = Mode::replace);

    /** Removes the temporary file unless it was committed. */
    ~UserFileWriter() override;

    /** The whole file in one call. */
    static juce::Result replace (const juce::File& target, const void* data, size_t numBytes, Access access = Access::owner);

    /** The text as UTF-8, unchanged. */
    static juce::Result replace (const juce::File& target, const juce::String& text, Access access = Access::owner);

    /** The first failure so far (creating the temporary file, a write, the flush), or ok. */
    juce::Result getStatus() const                  { return status; }

    /** The file that is written: the target, or the file that its symbolic links lead to. */
    const juce::File& getTarget() const noexcept    { return target; }

    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    /** Writes out what is buffered, syncs the temporary file to the disk and closes it: after
        this nothing more can be written. Done by `commit` when not done before; worth calling
        first where the rename must be quick (the sync may take a while). */
    juce::Result finishWriting();

    /** Finishes writing, renames the temporary file over the target and syncs the folder.
        `replace` mode only. */
    juce::Result commit();

    /** For a new file that must never replace another: finishes writing and gives the
        temporary file the target's name, or the name that `nextFreeName` proposes after a
        name that is taken, as long as it proposes another. `getTarget` is the name kept. */
    juce::Result commitAsNewFile (const std::function<juce::File (const juce::File& taken)>& nextFreeName);

    /** Where a path leads, or the system's reason why no file can be written there. */
    struct LinkTarget
    {
        juce::File file;
        juce::String error;

        bool failed() const noexcept { return error.isNotEmpty(); }
    };

    /** The file that `file` leads to as the system follows it: the symbolic links of its
        folders and of the file itself, each ".." in a link's text going up from the folder
        that the links before it lead to. The file need not exist, its folder must; a loop of
        links fails as it does for the system. */
    static LinkTarget followLinks (const juce::File& file);

    /** Creates the folder (and its parents) where it is missing and makes it the user's alone
        (0700), also when it exists with wider modes. */
    static juce::Result makePrivateFolder (const juce::File& folder);

    /** Why a save of `file` failed: `"<file>" could not be saved: <reason>`. */
    static juce::String describeFailure (const juce::File& file, const juce::String& reason);

    //==============================================================================
    void flush() override;
    bool setPosition (juce::int64) override        { return false; }
    juce::int64 getPosition() override             { return position; }
    bool write (const void* data, size_t numBytes) override;

private:
    bool fail (const juce::String& reason);
    bool writeOut (const char* data, size_t numBytes);
    bool flushBuffer();
    void removeTemporary();
    void syncFolder() const;

    juce::File target, temporary;
    const Mode mode;
    int descriptor = -1;
    bool committed = false;
    juce::Result status { juce::Result::ok() };
    juce::int64 position = 0;
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;

    static constexpr size_t bufferSize = 64 * 1024;

    /** As many links as the system follows in one path before it calls it a loop. */
    static constexpr int maxLinksFollowed = 40;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UserFileWriter)
};

} // namespace zarvo
