// A Kontakt library file (".nicnt"): header, version and the product XML behind it.
#include "FuzzSupport.h"

#include "zarvo/scanner/KontaktScanner.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zarvo::fuzz::silenceLog();

    juce::MemoryInputStream stream (data, size, false);
    zarvo::KontaktScanner::readKontaktStream (stream, juce::File ("/libraries/Fuzzed.nicnt"));
    return 0;
}
