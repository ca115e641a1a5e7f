#include "zarvo/scanner/PrivateTemporaryFolder.h"

#include <cstdlib>
#include <string>

namespace zarvo
{

PrivateTemporaryFolder::PrivateTemporaryFolder()
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("zarvo-scan-XXXXXX")
                       .getFullPathName()
                       .toStdString();

    if (::mkdtemp (pattern.data()) != nullptr)
    {
        folder = juce::File (juce::String (pattern));
    }
    else
    {
        DBG ("PrivateTemporaryFolder: could not create " << juce::String (pattern));
    }
}

PrivateTemporaryFolder::~PrivateTemporaryFolder()
{
    if (folder != juce::File())
        folder.deleteRecursively (false);
}

juce::StringPairArray PrivateTemporaryFolder::getEnvironment() const
{
    juce::StringPairArray environment;

    if (folder != juce::File())
        for (const auto* name : { "TMPDIR", "TMP", "TEMP" })
            environment.set (name, folder.getFullPathName());

    return environment;
}

} // namespace zarvo
