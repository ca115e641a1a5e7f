#pragma once

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace zarvo::test
{

/** The most memory this process holds from its making on, over what it held then, as the
    kernel counts it: the peak of the resident memory (VmHWM), which the kernel starts again
    from the present (VmRSS) when "5" is written to /proc/self/clear_refs. */
class PeakMemory final
{
public:
    PeakMemory()
    {
        std::ofstream clear ("/proc/self/clear_refs");
        restarted = static_cast<bool> (clear << "5" << std::flush);
        start = readKilobytes ("VmRSS:");
    }

    /** Megabytes over the start; nothing where the kernel keeps no peak that starts again. */
    std::optional<double> getMegabytesOverStart() const
    {
        const auto peak = readKilobytes ("VmHWM:");

        if (! restarted || start < 0 || peak < 0)
            return std::nullopt;

        return (double) (peak - start) / 1024;
    }

private:
    static long long readKilobytes (const char* field)
    {
        std::ifstream status ("/proc/self/status");

        for (std::string line; std::getline (status, line);)
            if (line.rfind (field, 0) == 0)
                return std::atoll (line.c_str() + std::strlen (field));

        return -1;
    }

    bool restarted = false;
    long long start = -1;
};

} // namespace zarvo::test
