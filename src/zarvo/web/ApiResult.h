#pragma once

#include "zarvo/web/ApiError.h"

#include <utility>
#include <variant>

namespace zarvo
{

/** What every web call returns: either its answer or the `ApiError` that stopped it.

    A value type; move-only when the answer is (the login's answer is the owned client).
*/
template <typename Value>
class ApiResult final
{
public:
    ApiResult (Value value) : state (std::in_place_index<0>, std::move (value)) {}
    ApiResult (ApiError error) : state (std::in_place_index<1>, std::move (error)) {}

    bool hasValue() const noexcept              { return state.index() == 0; }
    bool hasError() const noexcept              { return state.index() == 1; }
    explicit operator bool() const noexcept     { return hasValue(); }

    /** True when the call was cancelled by the user rather than failed. */
    bool wasCancelled() const noexcept          { return hasError() && getError().wasCancelled(); }

    /** Precondition: `hasValue()`. */
    Value& getValue() &                         { return std::get<0> (state); }
    const Value& getValue() const &             { return std::get<0> (state); }
    Value&& getValue() &&                       { return std::get<0> (std::move (state)); }

    /** Precondition: `hasError()`. */
    const ApiError& getError() const            { return std::get<1> (state); }

    /** The error's text, or the empty text when the call succeeded. */
    juce::String getErrorMessage() const        { return hasError() ? getError().getMessage() : juce::String(); }

private:
    std::variant<Value, ApiError> state;
};

} // namespace zarvo
