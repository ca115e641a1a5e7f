#include "support/TemporaryFolder.h"

#include <cstdlib>

namespace zarvo::test
{

namespace
{
// mkdtemp picks and creates the name in one step, so test programs running side by
// side never share a folder.
juce::File makeUniqueFolder()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("zarvo-test-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    if (::mkdtemp (pattern.data()) == nullptr)
        return {};

    return juce::File (juce::String (pattern));
}
}

TemporaryFolder::TemporaryFolder()
    : folder (makeUniqueFolder())
{
    jassert (folder.isDirectory());
}

TemporaryFolder::~TemporaryFolder()
{
    if (folder.isDirectory())
        folder.deleteRecursively (false);
}

std::string readBytes (const juce::File& file)
{
    juce::MemoryBlock block;

    if (! file.loadFileAsData (block))
        return "<unreadable " + file.getFullPathName().toStdString() + ">";

    return { static_cast<const char*> (block.getData()), block.getSize() };
}

} // namespace zarvo::test
