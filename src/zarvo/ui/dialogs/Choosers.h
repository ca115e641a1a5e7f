#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace zarvo
{

/** The folder and file choosers of the user interface, behind one seam: the program uses
    `NativeChoosers`, tests put a scripted one in its place with `ScopedReplacement`.

    Message thread.
*/
class Choosers
{
public:
    /** Receives the chosen file or folder; an empty `juce::File` when the user cancelled. */
    using Callback = std::function<void (const juce::File& chosen)>;

    /** A chooser that is open. Destroying it abandons the chooser: its answer never comes. */
    class Pending
    {
    public:
        virtual ~Pending() = default;
    };

    virtual ~Choosers() = default;

    /** Asks for one folder and returns at once; the answer comes later, in a message of
        its own, as long as the returned object lives. */
    virtual std::unique_ptr<Pending> chooseFolder (const juce::String& title,
                                                   const juce::File& startFolder,
                                                   Callback callback) = 0;

    /** Asks for one folder and returns only once the user has answered (it runs a nested
        modal loop); empty when cancelled. */
    virtual juce::File chooseFolderNow (const juce::String& title, const juce::File& startFolder) = 0;

    /** Asks where to save a file, proposing `proposedFile`; `patterns` such as "*.txt".
        Returns at once, like `chooseFolder`. */
    virtual std::unique_ptr<Pending> chooseFileToSave (const juce::String& title,
                                                       const juce::File& proposedFile,
                                                       const juce::String& patterns,
                                                       Callback callback) = 0;

    /** The choosers in use: the native ones unless a replacement is in place. */
    static Choosers& get();

    /** Puts other choosers in place of the current ones while it lives. */
    class ScopedReplacement final
    {
    public:
        explicit ScopedReplacement (Choosers& replacement);
        ~ScopedReplacement();

    private:
        Choosers* previous;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedReplacement)
    };
};

} // namespace zarvo
