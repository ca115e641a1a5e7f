#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zarvo
{
/** Menu items that act on a file of a report row. Each item keeps its own copy of the file,
    so it stays valid after the row or its table has gone. */
class FileMenuItems final
{
public:
    /** Enabled while the file or folder exists (a VST3 bundle is a folder); shows it in the
        file manager through the launcher, and a failed launch in an error box. */
    static void addShowInFileManager (juce::PopupMenu& menu, const juce::String& text, const juce::File& file);

    /** The file a text of a report names; no file when the text is not an absolute path
        (a plug-in identifier, or text from outside), so its items stay disabled. */
    static juce::File fileFromText (const juce::String& text);

    FileMenuItems() = delete;
};
} // namespace zarvo
