#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace zarvo::test
{

/** Sets an environment variable while it lives (e.g. HOME at a test folder), or takes it away
    (`std::nullopt`). */
class ScopedEnvironment final
{
public:
    ScopedEnvironment (const char* nameToSet, const std::optional<juce::String>& value)
        : name (nameToSet)
    {
        if (const char* old = std::getenv (name))
            previous = old;

        if (value.has_value())
            ::setenv (name, value->toRawUTF8(), 1);
        else
            ::unsetenv (name);
    }

    ~ScopedEnvironment()
    {
        if (previous.has_value())
            ::setenv (name, previous->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironment)
};

} // namespace zarvo::test
