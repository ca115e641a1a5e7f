/*
 * Checks that BoundedStreamReader::read and readUpToZero stop at a byte limit. Each case reads a
 * memory stream and compares the tooLarge flag and the size bound, and compares the bytes only
 * when the read was not too large.
 */
#include "zarvo/data/BoundedStreamReader.h"

#include <gtest/gtest.h>

using namespace zarvo;

TEST (BoundedStreamReader, ReadsNoFurtherThanTheLimit)
{
    // The stream holds 100000 'x' bytes, a zero byte and "after": 100006 bytes in all, with the
    // zero at index 100000.
    const std::string bytes = std::string (100000, 'x') + std::string (1, '\0') + "after";

    struct Case
    {
        const char* name;
        bool upToZero;
        size_t maxBytes;
        std::string expected;
        bool tooLarge;
    };

    // A limit of 100005 is one short of the whole stream. Up to the zero, a limit of 100000 holds
    // exactly the text before it, and 99999 falls one byte short.
    const Case cases[] = {
        { "the whole stream", false, bytes.size(), bytes, false },
        { "one byte too many", false, bytes.size() - 1, {}, true },
        { "up to the zero byte", true, 100000, bytes.substr (0, 100000), false },
        { "a text longer than the limit before its zero byte", true, 99999, {}, true },
        { "an empty stream", false, 0, {}, false },
    };

    for (const auto& c : cases)
    {
        const auto& source = std::string (c.name) == "an empty stream" ? std::string() : bytes;
        juce::MemoryInputStream stream (source.data(), source.size(), false);
        const auto read = c.upToZero ? BoundedStreamReader::readUpToZero (stream, c.maxBytes)
                                     : BoundedStreamReader::read (stream, c.maxBytes);

        EXPECT_EQ (read.tooLarge, c.tooLarge) << c.name;
        // Checked for every case, too large or not: the result never holds more than the limit.
        EXPECT_LE (read.bytes.size(), c.maxBytes) << c.name;

        if (! c.tooLarge)
        {
            EXPECT_EQ (read.bytes, c.expected) << c.name;
        }
    }
}
