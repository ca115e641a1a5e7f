#pragma once

namespace zarvo
{

/** The descriptor chores of every child process this program starts (the scanner
    program's runs and the browser's helper). Both may run in a child that still shares
    the parent's memory before it executes its program, so they make nothing but system
    calls. */
struct FileDescriptors final
{
    /** Closes fd when it is open and marks it closed (-1). */
    static void close (int& fd) noexcept;

    /** Closes every descriptor from first to last; where the system lacks close_range,
        one by one below fallbackLimit. */
    static void closeBetween (unsigned first, unsigned last, int fallbackLimit) noexcept;
};

} // namespace zarvo
