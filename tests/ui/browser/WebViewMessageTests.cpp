/*
 * Tests a line-based message format in which a lower-case verb and its space-separated fields
 * become one newline-terminated line, with percent escapes, and decode back to the same message.
 * Encoding and decoding refuse text that is not valid UTF-8, and anything over the line-length or
 * field-count limits. The reader tests feed a byte stream in arbitrary chunks, then check that
 * whole lines come out and that an overlong line stops the reader for good.
 */
#include "zarvo/ui/browser/WebViewMessage.h"

#include <gtest/gtest.h>

using zarvo::WebViewLineReader;
using zarvo::WebViewMessage;

TEST (WebViewMessage, RoundTripsAnyTextInItsFields)
{
    // The fields mix spaces, percent signs, newline, carriage return, tab, control bytes, an empty
    // field and multi-byte UTF-8, so every escaping path must survive the round trip.
    const WebViewMessage message { "go", { "https://www.zarvo.example/a b?c=%20",
                                           "Zarvo-MyToken: abc==",
                                           "line\nbreak\r\tand\x01" "control\x7f",
                                           "",
                                           "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xb9" } };
    const auto line = message.encode();
    ASSERT_TRUE (line.has_value());
    EXPECT_EQ (line->back(), '\n');
    EXPECT_EQ (line->find ('\n'), line->size() - 1) << "a field must never split the line";
    EXPECT_EQ (line->find ('\r'), std::string::npos);

    // decode takes the line without its trailing newline, so the test strips that last character
    // first.
    const auto decoded = WebViewMessage::decode (std::string_view (*line).substr (0, line->size() - 1));
    ASSERT_TRUE (decoded.has_value());
    EXPECT_EQ (*decoded, message);
}

TEST (WebViewMessage, EncodesAVerbAloneAndEscapesSpacesAndPercent)
{
    EXPECT_EQ ((WebViewMessage { "quit", {} }.encode()), std::optional<std::string> ("quit\n"));
    // "7" passes unchanged, while the space becomes %20 and the percent sign %25.
    EXPECT_EQ ((WebViewMessage { "decide", { "7", "a b%c" } }.encode()), std::optional<std::string> ("decide 7 a%20b%25c\n"));
}

TEST (WebViewMessage, RefusesWhatItCannotCarry)
{
    EXPECT_FALSE ((WebViewMessage { "go", { "\xc3" } }.encode())) << "cut UTF-8";
    EXPECT_FALSE ((WebViewMessage { "go", { "\xed\xa0\x80" } }.encode())) << "a surrogate";
    EXPECT_FALSE ((WebViewMessage { "go", { "\xc0\xaf" } }.encode())) << "an overlong form";
    EXPECT_FALSE ((WebViewMessage { "Go", {} }.encode())) << "verbs are lower-case letters";
    EXPECT_FALSE ((WebViewMessage { "", {} }.encode()));
    // One field of maximumLineLength characters plus the verb and a space is already past the
    // limit.
    EXPECT_FALSE ((WebViewMessage { "go", { std::string (WebViewMessage::maximumLineLength, 'a') } }.encode()));
    EXPECT_FALSE ((WebViewMessage { "go", std::vector<std::string> (WebViewMessage::maximumFields + 1, "x") }.encode()));
}

TEST (WebViewMessage, DecodesOnlyWellFormedLines)
{
    struct Case { std::string line; bool valid; };

    // Rejections include truncated or non-hex escapes, escapes or raw bytes that form invalid
    // UTF-8 or a surrogate, an embedded NUL, and a line over maximumLineLength.
    const Case cases[] = {
        { "ready 12345", true },
        { "finished", true },
        { "failed WebKitNetworkError 302 http://x/ ", true },   // the last field is empty
        { "decide 1 %C3%A9", true },
        { "", false },
        { " ready", false },
        { "READY 1", false },
        { "ready\t1", false },
        { "ready 1\r", false },
        { "decide 1 %", false },
        { "decide 1 %4", false },
        { "decide 1 %G0", false },
        { "decide 1 %C3", false },          // escapes that make invalid UTF-8
        { "decide 1 \xc3\xa9", true },      // raw UTF-8 is fine
        { "decide 1 \xff", false },
        { "decide 1 %ED%A0%80", false },
        { std::string ("decide 1 a\0b", 12), false },
        { "decide" + std::string (WebViewMessage::maximumLineLength, 'x'), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (WebViewMessage::decode (c.line).has_value(), c.valid) << c.line.substr (0, 40);

    std::string manyFields ("x");

    // The loop runs maximumFields + 1 times, so the line carries one field more than allowed.
    for (size_t i = 0; i <= WebViewMessage::maximumFields; ++i)
        manyFields += " f";

    EXPECT_FALSE (WebViewMessage::decode (manyFields).has_value());
}

TEST (WebViewLineReader, SplitsAStreamIntoLinesWhateverTheChunks)
{
    const std::string stream = "ready 1\ndecide 2 http://a/\n\nfinished x\npartial";
    WebViewLineReader reader;
    std::vector<std::string> lines;

    for (auto c : stream)
    {
        // Feeding single bytes proves lines are reassembled across appends; the empty line comes
        // out as "", and "partial" stays buffered with no newline.
        reader.append (&c, 1);

        while (auto line = reader.nextLine())
            lines.push_back (*line);
    }

    EXPECT_EQ (lines, (std::vector<std::string> { "ready 1", "decide 2 http://a/", "", "finished x" }));
    EXPECT_FALSE (reader.hasFailed());
}

TEST (WebViewLineReader, FailsForGoodOnALineLongerThanTheLimit)
{
    WebViewLineReader reader;
    const std::string chunk (64 * 1024, 'a');

    // Because the loop runs while sent <= maximumLineLength, the total appended without a newline
    // ends up past the limit.
    for (size_t sent = 0; sent <= WebViewMessage::maximumLineLength; sent += chunk.size())
    {
        reader.append (chunk.data(), chunk.size());
        EXPECT_FALSE (reader.nextLine().has_value());
    }

    EXPECT_TRUE (reader.hasFailed());

    reader.append ("\nready 1\n", 9);
    EXPECT_FALSE (reader.nextLine().has_value()) << "nothing after a broken line is trusted";
}
