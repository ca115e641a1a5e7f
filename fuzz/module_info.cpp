// A VST3 bundle's "moduleinfo.json", as the probe reads it.
#include "FuzzSupport.h"

#include "zarvo/scanner/VST3ModuleInfo.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zarvo::VST3ModuleInfo::parseJson (zarvo::fuzz::text (data), size);
    return 0;
}
