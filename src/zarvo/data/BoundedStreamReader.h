#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace zarvo
{

/** Reads the bytes of a stream from outside (a file, a web answer) piece by piece, and no
    further than the most its reader accepts: a stream that goes on without end, or far
    longer than any real one, is cut off there instead of filling the memory. */
class BoundedStreamReader final
{
public:
    BoundedStreamReader() = delete;

    /** The bytes read, and whether the stream held more than the limit. */
    struct Bytes
    {
        /** What was read before the limit was reached: never more than the limit. */
        std::string bytes;

        /** True when the stream held more than the limit; reading stopped there. */
        bool tooLarge = false;
    };

    /** Reads from the stream's position to its end, at most maxBytes. */
    static Bytes read (juce::InputStream& stream, size_t maxBytes);

    /** Reads from the stream's position to its first zero byte (left out) or its end, at most
        maxBytes; the stream may have been read past the zero byte. */
    static Bytes readUpToZero (juce::InputStream& stream, size_t maxBytes);

private:
    static Bytes read (juce::InputStream& stream, size_t maxBytes, bool stopsAtZero);
};

} // namespace zarvo
