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

} // namespace zarvo::test
