#include "zarvo/scanner/Scanner.h"

namespace zarvo
{

Scanner::Scanner (ProgressCallback callback)
    : progressCallback (std::move (callback))
{
}

bool Scanner::isCancelled() const           { return cancelled.load(); }
void Scanner::cancel()                      { cancelled.store (true); }
int32_t Scanner::getTimeout() const         { return timeoutMs; }
void Scanner::setTimeout (int32_t ms)       { timeoutMs = ms; }

void Scanner::reportProgress (const juce::String& item, double fraction)
{
    if (progressCallback)
        progressCallback (item, fraction);
}

} // namespace zarvo
