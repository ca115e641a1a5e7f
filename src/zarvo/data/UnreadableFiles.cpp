#include "zarvo/data/UnreadableFiles.h"

#include "zarvo/data/UserFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zarvo
{

namespace
{
const juce::String keptSuffix (".unreadable");

/** 1 for "<name>.unreadable", n for "<name>.unreadable-n", 0 for any other name. */
int keptNumber (const juce::String& originalName, const juce::String& name)
{
    const auto base = originalName + keptSuffix;

    if (name == base)
        return 1;

    if (! name.startsWith (base + "-"))
        return 0;

    const auto digits = name.substring (base.length() + 1);

    if (digits.isEmpty() || digits.length() > 9 || ! digits.containsOnly ("0123456789") || digits[0] == '0')
        return 0;

    return digits.getIntValue();
}

juce::File keptFile (const juce::File& original, int number)
{
    return original.getSiblingFile (original.getFileName() + keptSuffix
                                    + (number > 1 ? "-" + juce::String (number) : juce::String()));
}
} // namespace

juce::Array<juce::File> UnreadableFiles::findKept (const juce::File& original)
{
    std::vector<std::pair<int, juce::File>> numbered;

    for (const auto& entry : juce::RangedDirectoryIterator (original.getParentDirectory(), false,
                                                            original.getFileName() + keptSuffix + "*",
                                                            juce::File::findFiles))
        if (const auto number = keptNumber (original.getFileName(), entry.getFile().getFileName()); number > 0)
            numbered.emplace_back (number, entry.getFile());

    std::sort (numbered.begin(), numbered.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

    juce::Array<juce::File> files;

    for (const auto& [number, file] : numbered)
        files.add (file);

    return files;
}

juce::File UnreadableFiles::getNextName (const juce::File& original)
{
    // Numbers only grow while older copies are there, so the highest number is the newest.
    const auto kept = findKept (original);
    auto next = kept.isEmpty() ? 1 : keptNumber (original.getFileName(), kept.getLast().getFileName()) + 1;

    while (keptFile (original, next).exists())
        ++next;

    return keptFile (original, next);
}

void UnreadableFiles::removeOldest (const juce::File& original)
{
    const auto kept = findKept (original);

    for (int i = 0; i < kept.size() - maxKept; ++i)
    {
        if (kept[i].deleteFile())
            juce::Logger::writeToLog ("UnreadableFiles: removed the old copy " + kept[i].getFullPathName());
        else
            juce::Logger::writeToLog ("UnreadableFiles: cannot remove the old copy " + kept[i].getFullPathName());
    }
}

juce::File UnreadableFiles::moveAside (const juce::File& file, juce::String& error)
{
    const auto aside = getNextName (file);

    // A rename within the folder: the bytes are not touched, and no space is needed. (JUCE's
    // move would copy where the rename is refused, unchecked.)
    if (::rename (file.getFullPathName().toRawUTF8(), aside.getFullPathName().toRawUTF8()) != 0)
    {
        error = "it cannot be moved to " + aside.getFullPathName() + ": " + juce::String::fromUTF8 (std::strerror (errno));
        return {};
    }

    removeOldest (file);
    return aside;
}

juce::File UnreadableFiles::writeAside (const juce::File& original, const juce::String& text, juce::String& error)
{
    const auto aside = getNextName (original);

    // Never a half-written copy under the kept name.
    if (const auto saved = UserFileWriter::replace (aside, text); saved.failed())
    {
        error = saved.getErrorMessage();
        return {};
    }

    removeOldest (original);
    return aside;
}

juce::StringArray UnreadableFiles::removeStaleTemporaryFiles (const juce::File& target)
{
    // JUCE's TemporaryFile names its file after the target: the name without extension, "_temp",
    // a random number in hexadecimal and, when that name was taken, a number after it.
    const auto prefix = target.getFileNameWithoutExtension() + "_temp";
    const auto extension = target.getFileExtension();
    juce::StringArray removed;

    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, prefix + "*",
                                                            juce::File::findFiles))
    {
        const auto file = entry.getFile();
        const auto name = file.getFileName();

        if (! name.endsWith (extension) || name.length() <= prefix.length() + extension.length())
            continue;

        const auto middle = name.substring (prefix.length(), name.length() - extension.length());

        if (! middle.containsOnly ("0123456789abcdef_") || ! juce::CharacterFunctions::isLetterOrDigit (middle[0]))
            continue;

        if (file.isSymbolicLink() || ! file.deleteFile())
        {
            juce::Logger::writeToLog ("UnreadableFiles: cannot remove the stale temporary file " + file.getFullPathName());
            continue;
        }

        juce::Logger::writeToLog ("UnreadableFiles: removed the stale temporary file " + file.getFullPathName());
        removed.add (name);
    }

    return removed;
}

} // namespace zarvo
