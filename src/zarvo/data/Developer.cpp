/*
 * Builds a developer record from given values or from one JSON object of the login answer.
 */
#include "zarvo/data/Developer.h"

namespace zarvo
{

Developer::Developer (int32_t developerId, juce::String developerName, juce::StringArray otherNames)
    : id (developerId), name (std::move (developerName)), aka (std::move (otherNames))
{
}

Developer::Developer (const juce::var& json)
    : id (static_cast<int> (json["id"])),
      name (json["name"].toString())
{
    // A missing or non-array aka leaves the list empty.
    if (const auto* names = json["aka"].getArray())
        for (const auto& other : *names)
            aka.add (other.toString());
}

} // namespace zarvo
