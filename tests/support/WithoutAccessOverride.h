#pragma once

#include <functional>
#include <string>

namespace zarvo::test
{

/** Runs `work` on a thread of its own that the file permissions hold, root or not: the thread
    gives up the capabilities that let root read any folder (CAP_DAC_OVERRIDE and
    CAP_DAC_READ_SEARCH), from its bounding set too, so that the programs it starts cannot take
    them back either. Capabilities belong to a thread, so the rest of the test process keeps
    its own. Empty when the work ran; otherwise why the capabilities could not be dropped. */
std::string runWithoutAccessOverride (const std::function<void()>& work);

} // namespace zarvo::test
