#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** A fresh folder, readable by this user only, for the temporary files of one child
    process; it is deleted with all it holds when this object goes.

    Giving each scanner child its own temporary folder lets whatever a plug-in leaves
    behind be removed without touching files of other programs.

    The folders of one program live in a folder of that program's own in the system's
    temporary folder, held by a lock for as long as the program runs. The first folder a
    program makes removes the folders of programs that ended without removing theirs
    (killed, or crashed, in the middle of a scan).
*/
class PrivateTemporaryFolder final
{
public:
    PrivateTemporaryFolder();
    ~PrivateTemporaryFolder();

    /** Empty when the folder could not be made; the child then uses the shared one. */
    const juce::File& getFolder() const noexcept { return folder; }

    /** TMPDIR and its relatives pointing at the folder, for the child's environment. */
    juce::StringPairArray getEnvironment() const;

    /** The start of the names of the programs' folders in the system's temporary folder. */
    static constexpr const char* programFolderPrefix = "zarvo-scan-";

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrivateTemporaryFolder)
};

} // namespace zarvo
