#pragma once

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace zarvo::test
{

/** A field of /proc/<pid>/status in kB, such as "VmRSS" (`pid` "self": this process); none
    when the process has ended or has no such field. */
inline std::optional<long long> readStatusKilobytes (const std::string& pid, const std::string& field)
{
    std::ifstream status ("/proc/" + pid + "/status");

    for (std::string line; std::getline (status, line);)
        if (line.rfind (field + ":", 0) == 0)
            return std::atoll (line.c_str() + field.size() + 1);

    return std::nullopt;
}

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
        start = readStatusKilobytes ("self", "VmRSS");
    }

    /** Megabytes over the start; nothing where the kernel keeps no peak that starts again. */
    std::optional<double> getMegabytesOverStart() const
    {
        const auto peak = readStatusKilobytes ("self", "VmHWM");

        if (! restarted || ! start.has_value() || ! peak.has_value())
            return std::nullopt;

        return (double) (*peak - *start) / 1024;
    }

private:
    bool restarted = false;
    std::optional<long long> start;
};

} // namespace zarvo::test
