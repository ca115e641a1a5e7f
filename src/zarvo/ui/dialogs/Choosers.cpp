/*
 * Returns the choosers in use: one installed replacement, or else a single native instance made on
 * first use.
 */
#include "zarvo/ui/dialogs/Choosers.h"

#include "zarvo/ui/dialogs/NativeChoosers.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace zarvo
{

namespace
{
std::atomic<Choosers*> replacementChoosers { nullptr };
}

Choosers& Choosers::get()
{
    JUCE_ASSERT_MESSAGE_THREAD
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
    // Puts back what was in place before, so nested replacements must end in reverse order.
    replacementChoosers = previous;
}

} // namespace zarvo
