#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** The file-name part of a plug-in path, for Windows drive paths as well as
    forward-slash paths; a path with neither kind of separator comes back unchanged.
*/
juce::String getFileNameFromPath (const juce::String& path);

/** Re-indents JSON text (two spaces per level, one member per line) for the request log.

    The text is not validated: anything that is not JSON is re-indented by the same
    character rules, so a broken answer can still be read in the log.
*/
juce::String prettyPrintJson (const juce::String& jsonText);

} // namespace zarvo
