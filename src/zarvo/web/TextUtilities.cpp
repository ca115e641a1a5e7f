/*
 * Two text helpers for the web layer. One takes the last segment of a plug-in path. The other
 * re-indents JSON-like text in a single pass over its characters, tracking only three things: the
 * nesting depth, whether it is inside a string, and whether the previous character was an escaping
 * backslash.
 */
#include "zarvo/web/TextUtilities.h"

#include <regex>

namespace zarvo
{

juce::String getFileNameFromPath (const juce::String& path)
{
    // Built once, on first use. It matches a letter, a colon and a backslash at the very start, so
    // "C:\Plugins\Synth.vst3" gives "Synth.vst3". A backslash path without a drive letter comes
    // back whole unless it also holds a '/'.
    static const std::regex drivePath { R"(^[a-zA-Z]:\\)" };

    if (std::regex_search (path.toStdString(), drivePath))
        return path.fromLastOccurrenceOf ("\\", false, false);

    if (path.contains ("/"))
        return path.fromLastOccurrenceOf ("/", false, false);

    return path;
}

juce::String prettyPrintJson (const juce::String& jsonText)
{
    juce::MemoryOutputStream out;
    // Room for twice the input, since the added indentation makes the text longer.
    out.preallocate (jsonText.getNumBytesAsUTF8() * 2);

    int level = 0;
    bool inString = false;
    bool escaped = false;

    // For {"a":[1,2]}, 1 and 2 land on lines indented by four spaces, the ] by two, and the } at
    // column 0.
    const auto newLineAndIndent = [&]
    {
        out << '\n';

        for (int i = 0; i < level; ++i)
            out << "  ";
    };

    for (auto p = jsonText.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;
        const bool isEscapedHere = escaped;
        escaped = false;

        switch (c)
        {
            // Line breaks are dropped everywhere, so the only line breaks in the output are the
            // ones added here.
            case 0:
            case '\n':
            case '\r':
                break;

            case ' ':
                if (inString)
                    out << ' ';
                break;

            case '"':
                if (! isEscapedHere)
                    inString = ! inString;

                out << '"';
                break;

            case ',':
                out << ',';

                if (! inString)
                    newLineAndIndent();
                break;

            case ':':
                out << ':';

                if (! inString)
                    out << ' ';
                break;

            case '[':
            case '{':
                if (! inString)
                    ++level;

                out.writeText (juce::String::charToString (c), false, false, nullptr);

                if (! inString)
                    newLineAndIndent();
                break;

            case '\\':
                out << '\\';
                // An escaped backslash does not escape what follows: after two backslashes the
                // second one clears the flag, so a following quote still ends the string.
                escaped = ! isEscapedHere;
                break;

            case ']':
            case '}':
                if (! inString)
                {
                    // Clamped at 0, so stray closers in broken text don't throw off the
                    // indentation of what follows.
                    level = juce::jmax (0, level - 1);
                    newLineAndIndent();
                }

                out.writeText (juce::String::charToString (c), false, false, nullptr);
                break;

            default:
                out.writeText (juce::String::charToString (c), false, false, nullptr);
                break;
        }
    }

    return out.toString();
}

} // namespace zarvo
