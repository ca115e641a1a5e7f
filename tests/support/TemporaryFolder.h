#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace zarvo::test
{

/** A fresh folder under the system's temporary folder, deleted with everything in it. */
class TemporaryFolder final
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File operator/ (const juce::String& relativePath) const { return folder.getChildFile (relativePath); }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TemporaryFolder)
};

/** A file's bytes, for comparing byte for byte; a marker naming the file when it cannot be read. */
std::string readBytes (const juce::File& file);

} // namespace zarvo::test
