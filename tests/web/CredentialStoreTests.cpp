/*
 * Tests CredentialStore against the desktop keyring through write, read, storeIfComplete and
 * remove; here, write, remove and storeIfComplete return false on success. secretTool runs the
 * secret-tool command so the tests can see the stored items through a separate client. Each test
 * uses targets made from its own name, so tests don't see each other's entries.
 */
#include "zarvo/web/CredentialStore.h"

#include <gtest/gtest.h>

using Store = zarvo::CredentialStore;

namespace
{

/** Asks the keyring through another client, so the test sees what is really stored. */
juce::String secretTool (const juce::StringArray& arguments)
{
    // Only standard output is captured; a marker text comes back if the tool won't start.
    juce::ChildProcess tool;
    juce::StringArray command { "secret-tool" };
    command.addArray (arguments);

    if (! tool.start (command, juce::ChildProcess::wantStdOut))
        return "<secret-tool did not start>";

    const auto output = tool.readAllProcessOutput();
    // Waits up to 30 seconds once all output has been read; the output is returned whether or not
    // the process has ended.
    tool.waitForProcessToFinish (30000);
    return output;
}

int countStoredItems (const juce::String& forTarget)
{
    // secret-tool prints one "[/org/freedesktop/secrets/...]" heading per item.
    int count = 0;

    // "--all" lists every matching item rather than just the first one.
    for (const auto& line : juce::StringArray::fromLines (secretTool ({ "search", "--all", "target", forTarget })))
        count += line.startsWith ("[/") ? 1 : 0;

    return count;
}
/** Targets of its own for each test, so the tests also hold when they share a keyring. */
class CredentialStore : public testing::Test
{
protected:
    // The current test's name makes target and otherTarget unique to each test.
    const juce::String testName { testing::UnitTest::GetInstance()->current_test_info()->name() };
    const juce::String target { "www.zarvo.example/" + testName };
    const juce::String otherTarget { "other.example/" + testName };
};
} // namespace

TEST_F (CredentialStore, WrittenLoginReadsBackExactlyAsStored)
{
    EXPECT_FALSE (Store::read (target).has_value());
    EXPECT_FALSE (Store::write (target, { "alice", "abc" })) << "false means written";

    const auto stored = Store::read (target);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->first, "alice");
    EXPECT_EQ (stored->second, "abc");

    // The secret is the password's bytes alone, readable by any Secret Service client.
    EXPECT_EQ (secretTool ({ "lookup", "target", target }), "abc");
}

TEST_F (CredentialStore, NonAsciiTextsRoundTrip)
{
    const auto user = juce::String::fromUTF8 ("J\xc3\xbcrgen \xe6\x97\xa5\xe6\x9c\xac");
    const auto password = juce::String::fromUTF8 ("p\xc3\xa4ss \xe2\x82\xac \xf0\x9f\x8e\xb9");

    ASSERT_FALSE (Store::write (target, { user, password }));

    const auto stored = Store::read (target);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (stored->first, user);
    EXPECT_EQ (stored->second, password);
}

TEST_F (CredentialStore, StoreIfCompleteWritesNothingWhenATextIsMissing)
{
    ASSERT_FALSE (Store::storeIfComplete (target, { "alice", "first" }));

    // An empty user or password leaves the earlier login in place; the call still returns false.
    EXPECT_FALSE (Store::storeIfComplete (target, { "bob", "" }));
    EXPECT_FALSE (Store::storeIfComplete (target, { "", "second" }));

    const auto stored = Store::read (target);
    ASSERT_TRUE (stored.has_value());
    EXPECT_EQ (*stored, (Store::Credential { "alice", "first" }));
}

TEST_F (CredentialStore, WritingAgainReplacesTheTargetsLoginWhateverItsUser)
{
    ASSERT_FALSE (Store::write (target, { "alice", "one" }));
    ASSERT_FALSE (Store::write (target, { "alice", "two" }));
    ASSERT_FALSE (Store::write (target, { "bob", "three" }));
    ASSERT_FALSE (Store::write (otherTarget, { "carol", "four" }));

    // Writes to one target with different users leave exactly one item, holding the last login.
    EXPECT_EQ (countStoredItems (target), 1);
    EXPECT_EQ (Store::read (target), (Store::Credential { "bob", "three" }));
    EXPECT_EQ (Store::read (otherTarget), (Store::Credential { "carol", "four" }));
}

TEST_F (CredentialStore, RemoveForgetsOnlyTheTarget)
{
    // Before anything is written, remove returns true, since nothing to remove counts as a
    // failure.
    EXPECT_TRUE (Store::remove (target)) << "nothing to remove counts as a failure";

    ASSERT_FALSE (Store::write (target, { "alice", "abc" }));
    ASSERT_FALSE (Store::write (otherTarget, { "carol", "four" }));

    EXPECT_FALSE (Store::remove (target));
    EXPECT_FALSE (Store::read (target).has_value());
    EXPECT_TRUE (Store::read (otherTarget).has_value());
    // A second removal finds nothing and again returns true.
    EXPECT_TRUE (Store::remove (target));
}
