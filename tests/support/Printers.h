#pragma once

// How GoogleTest shows the system's value types in failure messages. Include before the
// tests that compare them.
#include "zarvo/data/Version.h"

#include <ostream>

namespace zarvo
{

inline void PrintTo (const Version& version, std::ostream* out)
{
    *out << version.major << '.' << version.minor << '.' << version.patch << '.' << version.build;
}

} // namespace zarvo
