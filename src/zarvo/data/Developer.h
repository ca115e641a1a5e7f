#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** A developer record of the login answer: the Product Database developer id, its name
    and the other names its products appear under. */
struct Developer final
{
    Developer() = default;
    Developer (int32_t developerId, juce::String developerName, juce::StringArray otherNames);

    /** Reads one element of the login answer's "devs" array. The special id "all" is the
        caller's business: it is not a developer record. */
    explicit Developer (const juce::var& json);

    bool operator== (const Developer&) const = default;

    int32_t id = 0;
    juce::String name;
    juce::StringArray aka;
};

} // namespace zarvo
