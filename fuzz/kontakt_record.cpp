// A Native Instruments installation record (a JSON file), as the Kontakt scanner reads it.
#include "FuzzSupport.h"

#include "zarvo/scanner/KontaktScanner.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using zarvo::KontaktScanner;

    const auto text = zarvo::OutsideText::fromUtf8 (zarvo::fuzz::text (data), size, KontaktScanner::recordLimits.maxBytes);

    if (! text.failed())
        KontaktScanner::readInstallationRecord (text.text);

    return 0;
}
