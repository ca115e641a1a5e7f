#pragma once

#include <juce_core/juce_core.h>

namespace zarvo::test
{

/** The ten version bytes of a library header: three fields of two characters, each field
    four bytes long (the last one two). */
juce::MemoryBlock kontaktVersionBytes (const char* first, const char* second, const char* third);

/** A Kontakt library file as Native Instruments writes it, as far as the reader looks at
    one: the magic text, the version at byte 66, the product XML from byte 256, then
    binary data that is no XML. */
juce::MemoryBlock makeKontaktLibrary (const juce::String& xml,
                                      const juce::MemoryBlock& version = kontaktVersionBytes ("1", "23", "0"));

} // namespace zarvo::test
