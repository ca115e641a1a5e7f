// The scanner program's answer as the window program reads it: any bytes a plug-in may
// write to the standard output, judged as a finished run of either exit code.
#include "FuzzSupport.h"

#include "zarvo/scanner/ScannerChildAnswer.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    zarvo::fuzz::silenceLog();

    const juce::File scanned ("/plugins/Fuzzed.vst3");
    const auto output = zarvo::OutsideText::fromUtf8Replacing (zarvo::fuzz::text (data), size);

    for (const auto format : { zarvo::PluginFormat::Type::VST3, zarvo::PluginFormat::Type::CLAP })
        for (const auto exitCode : { 0, 1, 139 })
            zarvo::ScannerChildAnswer::judgeRun (format, scanned, zarvo::ChildProcessRunner::Result::success (output, exitCode), {});

    return 0;
}
