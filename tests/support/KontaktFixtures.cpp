/*
 * Builds byte images of a library file for reader tests. Padding bytes fill the gaps so that the
 * version lands at byte 66 and the XML at byte 256, and a zero byte and non-XML text follow the
 * XML.
 */
#include "support/KontaktFixtures.h"

namespace zarvo::test
{

juce::MemoryBlock kontaktVersionBytes (const char* first, const char* second, const char* third)
{
    juce::MemoryBlock bytes (10, true);
    const char* parts[] = { first, second, third };

    // Only the first two characters of a field count. For "1", "23", "0", byte 0 becomes '1',
    // bytes 4 and 5 become '2' and '3', and byte 8 becomes '0'; every other byte stays zero.
    for (int part = 0; part < 3; ++part)
        for (int i = 0; i < 2 && parts[part][i] != 0; ++i)
            bytes[(size_t) (part * 4 + i)] = parts[part][i];

    return bytes;
}

juce::MemoryBlock makeKontaktLibrary (const juce::String& xml, const juce::MemoryBlock& version)
{
    juce::MemoryOutputStream out;
    out.write ("/\\ NI FC MTD  /\\", 16);
    out.writeByte (7);

    while (out.getPosition() < 66)
        out.writeByte ((char) 0xee);

    out.write (version.getData(), version.getSize());

    while (out.getPosition() < 256)
        out.writeByte ((char) 0xee);

    out.write (xml.toRawUTF8(), xml.getNumBytesAsUTF8());
    out.writeByte (0);
    out.write ("<trailing binary data that is no XML>", 37);
    return out.getMemoryBlock();
}

} // namespace zarvo::test
