/*
 * Descriptor chores made only of system calls, so a child sharing the parent's memory can run
 * them.
 */
#include "zarvo/system/FileDescriptors.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace zarvo
{

void FileDescriptors::close (int& fd) noexcept
{
    if (fd >= 0)
        ::close (fd);

    fd = -1;
}

void FileDescriptors::closeBetween (unsigned first, unsigned last, int fallbackLimit) noexcept
{
    if (first > last)
        return;

    // Any close_range failure falls through to the loop, which stops at fallbackLimit even when
    // last is higher.
    if (::syscall (SYS_close_range, first, last, 0u) == 0)
        return;

    for (auto fd = first; fd <= last && fd < (unsigned) fallbackLimit; ++fd)
        ::close ((int) fd);
}

} // namespace zarvo
