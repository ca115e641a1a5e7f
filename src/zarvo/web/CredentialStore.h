#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <utility>

namespace zarvo
{

/** Remembers one login (user name and password) per target in the desktop's
    Secret Service, so that neither ever lands in the settings file.

    There is no fallback: where no Secret Service answers, nothing is remembered.
    The store never asks the desktop to prompt the user: it writes only into the
    keyring's default collection while that is unlocked, and fails otherwise. Every
    operation runs on a thread of its own and is given up after `operationTimeoutMs`,
    so a missing, stuck or prompting service never holds the calling thread longer.

    Note the sense of the results of write, storeIfComplete and remove: true means
    the store reported a failure.
*/
class CredentialStore final
{
public:
    /** User name first, password second. */
    using Credential = std::pair<juce::String, juce::String>;

    /** The login remembered under the target, if any. */
    static std::optional<Credential> read (const juce::String& target);

    /** Writes only when both texts are present; otherwise returns false and leaves
        whatever was stored before.
    */
    static bool storeIfComplete (const juce::String& target, const Credential& credential);

    /** Makes this the only login remembered under the target, whatever user name
        the previous one had. Returns true on failure.
    */
    static bool write (const juce::String& target, const Credential& credential);

    /** Forgets the target's login. Returns true on failure, also when there was
        nothing to forget.
    */
    static bool remove (const juce::String& target);

    /** Like write, but says why the login could not be stored. */
    static juce::Result store (const juce::String& target, const Credential& credential);

    /** Forgets the target's login; fails (saying why) only when a remembered login could
        not be forgotten, not when there was none or no store to hold one.
    */
    static juce::Result forget (const juce::String& target);

    /** How long one operation may hold its caller before it is given up. */
    static constexpr int operationTimeoutMs = 2000;

private:
    CredentialStore() = delete;
};

} // namespace zarvo
