/*
 * Tests CredentialStore against the desktop keyring, checking results through the store's own read
 * and, where it matters, through the secret-tool client. Every test uses one shared target. The
 * tests rely on write, storeIfComplete and remove returning false on success.
 */
#include "zarvo/web/CredentialStore.h"

#include <gtest/gtest.h>

using zarvo::CredentialStore;

namespace
{
// Shared by every test below, which use "other.example" as a second, independent target.
const juce::String target { "www.zarvo.example" };

/** Asks the keyring through another client, so the test sees what is really stored. */
juce::String secretTool (const juce::StringArray& arguments)
{
    juce::ChildProcess tool;
    juce::StringArray command { "secret-tool" };
    command.addArray (arguments);

    // The marker text matches no expected value, so a launch failure shows up in the failing
    // assertion's output.
    if (! tool.start (command, juce::ChildProcess::wantStdOut))
        return "<secret-tool did not start>";

    const auto output = tool.readAllProcessOutput();
    tool.waitForProcessToFinish (30000);
    return output;
}

int countStoredItems (const juce::String& forTarget)
{
    // secret-tool prints one "[/org/freedesktop/secrets/...]" heading per item.
    int count = 0;

    for (const auto& line : juce::StringArray::fromLines (secretTool ({ "search", "--all", "target", forTarget })))
        count += line.startsWith ("[/") ? 1 : 0;

    return count;
}
} // namespace

TEST (CredentialStore, WrittenLoginReadsBackExactlyAsStored)
{
    // The target must hold nothing yet, or the read-back below could pass on stale data.
    EXPECT_FALSE (CredentialStore::read (target).has_value());
    EXPECT_FALSE (CredentialStore::write (target, { "alice", "abc" })) << "false means written";

    const auto stored = CredentialStore::read (target);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->first, "alice");
    EXPECT_EQ (stored->second, "abc");

    // The secret is the password's bytes alone, readable by any Secret Service client.
    EXPECT_EQ (secretTool ({ "lookup", "target", target }), "abc");
}

TEST (CredentialStore, NonAsciiTextsRoundTrip)
{
    // Escaped UTF-8 bytes give multi-byte characters, so the round trip must keep the encoding
    // intact for user and password.
    const auto user = juce::String::fromUTF8 ("J\xc3\xbcrgen \xe6\x97\xa5\xe6\x9c\xac");
    const auto password = juce::String::fromUTF8 ("p\xc3\xa4ss \xe2\x82\xac \xf0\x9f\x8e\xb9");

    ASSERT_FALSE (CredentialStore::write (target, { user, password }));

    const auto stored = CredentialStore::read (target);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->first, user);
    EXPECT_EQ (stored->second, password);
}

TEST (CredentialStore, StoreIfCompleteWritesNothingWhenATextIsMissing)
{
    // A complete login is stored first so the rejected calls can be seen to leave it untouched,
    // since an empty user or password makes storeIfComplete return true without writing.
    ASSERT_FALSE (CredentialStore::storeIfComplete (target, { "alice", "first" }));

    EXPECT_FALSE (CredentialStore::storeIfComplete (target, { "bob", "" }));
    EXPECT_FALSE (CredentialStore::storeIfComplete (target, { "", "second" }));

    const auto stored = CredentialStore::read (target);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (*stored, (CredentialStore::Credential { "alice", "first" }));
}

TEST (CredentialStore, WritingAgainReplacesTheTargetsLoginWhateverItsUser)
{
    ASSERT_FALSE (CredentialStore::write (target, { "alice", "one" }));
    ASSERT_FALSE (CredentialStore::write (target, { "alice", "two" }));
    ASSERT_FALSE (CredentialStore::write (target, { "bob", "three" }));
    ASSERT_FALSE (CredentialStore::write ("other.example", { "carol", "four" }));

    // One item proves later writes replaced earlier ones even after the user changed, while
    // other.example keeps its own item.
    EXPECT_EQ (countStoredItems (target), 1);
    EXPECT_EQ (CredentialStore::read (target), (CredentialStore::Credential { "bob", "three" }));
    EXPECT_EQ (CredentialStore::read ("other.example"), (CredentialStore::Credential { "carol", "four" }));
}

TEST (CredentialStore, RemoveForgetsOnlyTheTarget)
{
    EXPECT_TRUE (CredentialStore::remove (target)) << "nothing to remove counts as a failure";

    ASSERT_FALSE (CredentialStore::write (target, { "alice", "abc" }));
    ASSERT_FALSE (CredentialStore::write ("other.example", { "carol", "four" }));

    // Removing an existing login returns false; the final removal fails again because the target
    // is then empty.
    EXPECT_FALSE (CredentialStore::remove (target));
    EXPECT_FALSE (CredentialStore::read (target).has_value());
    EXPECT_TRUE (CredentialStore::read ("other.example").has_value());
    EXPECT_TRUE (CredentialStore::remove (target));
}
