/*
 * Reads a stream in 64 KiB chunks into a string and stops at the stream's end, at the limit, or,
 * for readUpToZero, at the first zero byte. Both public readers only choose the flag for the
 * private one.
 */
#include "zarvo/data/BoundedStreamReader.h"

#include <cstring>

namespace zarvo
{

BoundedStreamReader::Bytes BoundedStreamReader::read (juce::InputStream& stream, size_t maxBytes)
{
    return read (stream, maxBytes, false);
}

BoundedStreamReader::Bytes BoundedStreamReader::readUpToZero (juce::InputStream& stream, size_t maxBytes)
{
    return read (stream, maxBytes, true);
}

BoundedStreamReader::Bytes BoundedStreamReader::read (juce::InputStream& stream, size_t maxBytes, bool stopsAtZero)
{
    Bytes result;
    char buffer[65536];

    for (;;)
    {
        const auto numRead = stream.read (buffer, (int) sizeof (buffer));

        if (numRead <= 0)
            break;

        const auto* zero = stopsAtZero ? static_cast<const char*> (std::memchr (buffer, 0, (size_t) numRead)) : nullptr;
        const auto numKept = zero != nullptr ? (size_t) (zero - buffer) : (size_t) numRead;

        // A chunk that would cross the limit is dropped whole. With maxBytes 100 and a 150-byte
        // stream, the first read gives 150 bytes, so bytes stays empty and tooLarge is set.
        if (result.bytes.size() + numKept > maxBytes)
        {
            result.tooLarge = true;
            break;
        }

        result.bytes.append (buffer, numKept);

        if (zero != nullptr)
            break;
    }

    return result;
}

} // namespace zarvo
