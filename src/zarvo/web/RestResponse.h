#pragma once

#include <juce_core/juce_core.h>

namespace zarvo
{

/** What one run of a `RestRequest` produced: the outcome with the text shown to the user,
    the HTTP status, and the answer as received and as parsed JSON. A plain value.
*/
struct RestResponse final
{
    /** Ok, or failed with the error text shown to the user. */
    juce::Result result = juce::Result::ok();

    /** The parsed answer; void when nothing could be parsed. */
    juce::var json;

    /** The answer text as received (also when it could not be parsed). */
    juce::String body;

    /** The HTTP status of the answer; 0 when no connection was made. */
    int32_t statusCode = 0;
};

} // namespace zarvo
