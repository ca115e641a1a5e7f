#include "support/WithoutAccessOverride.h"

#include <cerrno>
#include <cstring>
#include <thread>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace zarvo::test
{

namespace
{
std::string dropAccessOverride()
{
    for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
        if (::prctl (PR_CAPBSET_READ, capability, 0, 0, 0) == 1 && ::prctl (PR_CAPBSET_DROP, capability, 0, 0, 0) != 0)
            return std::string ("cannot drop from the bounding set: ") + std::strerror (errno);

    __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};

    if (::syscall (SYS_capget, &header, data) != 0)
        return std::string ("capget: ") + std::strerror (errno);

    const auto mask = ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    data[0].effective &= mask;
    data[0].permitted &= mask;
    data[0].inheritable &= mask;

    // The raw call: it changes the calling thread only, as the work needs.
    if (::syscall (SYS_capset, &header, data) != 0)
        return std::string ("capset: ") + std::strerror (errno);

    return {};
}
} // namespace

std::string runWithoutAccessOverride (const std::function<void()>& work)
{
    std::string error;

    std::thread thread ([&]
    {
        error = dropAccessOverride();

        if (error.empty())
            work();
    });

    thread.join();
    return error;
}

} // namespace zarvo::test
