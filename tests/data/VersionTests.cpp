/*
 * Checks that Version reads a dotted text into four integer fields token by token, compares two
 * versions numerically field by field, and prints all four fields in test failure messages. The
 * helper v builds an expected value one field at a time.
 */
#include "zarvo/data/Version.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

using zarvo::Version;

namespace
{
Version v (int a, int b, int c, int d)
{
    Version version;
    version.major = a;
    version.minor = b;
    version.patch = c;
    version.build = d;
    return version;
}
}

TEST (Version, ParsesLikeGetIntValuePerToken)
{
    const std::pair<const char*, Version> cases[] = {
        { "1.2", v (1, 2, 0, 0) },
        { "", v (0, 0, 0, 0) },
        { "abc", v (0, 0, 0, 0) },
        { "1.2.3.4.5", v (1, 2, 3, 4) },
        { "x2.1", v (0, 1, 0, 0) },
        { "2.1b", v (2, 1, 0, 0) },
        { " 3.1", v (3, 1, 0, 0) },
        { "1..3", v (1, 0, 3, 0) },
        { "-1.0", v (-1, 0, 0, 0) },
        { "1.2.", v (1, 2, 0, 0) },
    };

    // Each token is read like JUCE's getIntValue: its leading digits count, a leading letter gives
    // 0, an empty token between two dots stays 0 in its own place, and tokens after the fourth are
    // ignored.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (Version (text), expected) << text;
}

TEST (Version, ComparesFieldByFieldAsNumbers)
{
    EXPECT_EQ (Version ("1.2"), Version ("1.2.0.0"));
    EXPECT_GT (Version ("1.2.0.1"), Version ("1.2"));
    EXPECT_GT (Version ("0.3.0.10"), Version ("0.3.0.9"));
    EXPECT_LT (Version ("-1.0"), Version ("0.0.0.0"));
    EXPECT_LT (Version ("1.9.9.9"), Version ("2"));
    // Here 10 is greater than 2 because the minor fields compare as numbers, not as text.
    EXPECT_GT (Version ("1.10"), Version ("1.2"));
}

TEST (Version, FailureMessagesShowTheFourParts)
{
    EXPECT_EQ (::testing::PrintToString (Version ("1.2.3.4")), "1.2.3.4");
    EXPECT_EQ (::testing::PrintToString (Version ("2.1b")), "2.1.0.0");
}
