#include "zarvo/ui/dialogs/Choosers.h"

#include "zarvo/ui/dialogs/NativeChoosers.h"

#include <atomic>

namespace zarvo
{

namespace
{
std::atomic<Choosers*> replacementChoosers { nullptr };
}

Choosers& Choosers::get()
{
    if (auto* replacement = replacementChoosers.load())
        return *replacement;

    static NativeChoosers nativeChoosers;
    return nativeChoosers;
}

Choosers::ScopedReplacement::ScopedReplacement (Choosers& replacement)
    : previous (replacementChoosers.exchange (&replacement))
{
}

Choosers::ScopedReplacement::~ScopedReplacement()
{
    replacementChoosers = previous;
}

} // namespace zarvo
