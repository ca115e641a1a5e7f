#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>
#include <string>

namespace zarvo
{

/** The error of a web call; its message is the text shown to the user.

    The web client throws it internally and hands it to its callers inside an `ApiResult`.
    A call that the user cancelled is also reported as an error, marked so that callers can
    tell it apart from a failure and show nothing.
*/
class ApiError : public std::runtime_error
{
public:
    explicit ApiError (const std::string& message) : std::runtime_error (message) {}
    explicit ApiError (const juce::String& message) : std::runtime_error (message.toStdString()) {}
    explicit ApiError (const char* message) : std::runtime_error (message) {}

    /** The error of a call that the user cancelled before it ended. */
    static ApiError cancelled()
    {
        ApiError error ("The request was cancelled.");
        error.wasCancelledByUser = true;
        return error;
    }

    bool wasCancelled() const noexcept          { return wasCancelledByUser; }

    /** The message as a JUCE string (the message is stored as UTF-8). */
    juce::String getMessage() const             { return juce::String::fromUTF8 (what()); }

private:
    bool wasCancelledByUser = false;
};

} // namespace zarvo
