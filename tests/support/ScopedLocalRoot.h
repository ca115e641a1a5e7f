#pragma once

#include "zarvo/web/MyZarvoApi.h"

namespace zarvo::test
{

/** Points the local development root at a test server while it lives. */
class ScopedLocalRoot final
{
public:
    explicit ScopedLocalRoot (const juce::String& root) : previous (MyZarvoApi::getLocalDevelopmentRoot())
    {
        MyZarvoApi::setLocalDevelopmentRoot (root);
    }

    ~ScopedLocalRoot()  { MyZarvoApi::setLocalDevelopmentRoot (previous); }

private:
    juce::String previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedLocalRoot)
};

} // namespace zarvo::test
