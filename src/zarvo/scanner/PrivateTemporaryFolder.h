#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** A fresh folder, readable by this user only, for the temporary files of one child
    process; it is deleted with all it holds when this object goes.

    Giving each scanner child its own temporary folder lets whatever a plug-in leaves
    behind be removed without touching files of other programs.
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

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PrivateTemporaryFolder)
};

} // namespace zarvo
