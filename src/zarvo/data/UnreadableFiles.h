#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** Keeps what the program could not read, byte for byte, beside the file it came from, so
    that a start with fresh values never loses the user's data: "<name>.unreadable", then
    "<name>.unreadable-2", "-3" and so on, the newest `maxKept` of them. Also clears away the
    temporary files of saves that never finished. Call only while the program's instance lock
    is held: nothing else may write into the folder meanwhile. */
class UnreadableFiles final
{
public:
    /** How many kept copies of one name stay; older ones are removed when a new one is kept. */
    static constexpr int maxKept = 5;

    /** The name under which the next copy of `original` would be kept. */
    static juce::File getNextName (const juce::File& original);

    /** The kept copies of `original`, oldest first. */
    static juce::Array<juce::File> findKept (const juce::File& original);

    /** Moves the file to its next kept name; the kept file, or an error. */
    static juce::File moveAside (const juce::File& file, juce::String& error);

    /** Writes the text (as UTF-8, unchanged) to the next kept name of `original`; the kept
        file, or an error. `original` need not exist. */
    static juce::File writeAside (const juce::File& original, const juce::String& text, juce::String& error);

    /** Removes the temporary files that a save of `target` through JUCE's TemporaryFile leaves
        when it is killed ("<name>_temp<hex digits>.<extension>" in the target's folder); any
        other file is left alone. The names of the removed files. */
    static juce::StringArray removeStaleTemporaryFiles (const juce::File& target);

    UnreadableFiles() = delete;

private:
    static void removeOldest (const juce::File& original);
};

} // namespace zarvo
