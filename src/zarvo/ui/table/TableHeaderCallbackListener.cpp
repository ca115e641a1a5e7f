/*
 * Forwards the table header's three listener calls to three replaceable callables, which all start
 * as the same one.
 */
#include "zarvo/ui/table/TableHeaderCallbackListener.h"

namespace zarvo
{

// Members initialise in declaration order, so the move into the last one happens after both
// copies.
TableHeaderCallbackListener::TableHeaderCallbackListener (Callback callback)
    : columnsChangedCallback (callback),
      columnsResizedCallback (callback),
      sortOrderChangedCallback (std::move (callback))
{
}

void TableHeaderCallbackListener::tableColumnsChanged (juce::TableHeaderComponent* header)     { call (columnsChangedCallback, header); }
void TableHeaderCallbackListener::tableColumnsResized (juce::TableHeaderComponent* header)     { call (columnsResizedCallback, header); }
void TableHeaderCallbackListener::tableSortOrderChanged (juce::TableHeaderComponent* header)   { call (sortOrderChangedCallback, header); }

void TableHeaderCallbackListener::call (const Callback& callback, juce::TableHeaderComponent* header)
{
    // A null header or an empty callable makes the call do nothing.
    if (callback != nullptr && header != nullptr)
        callback (*header);
}

} // namespace zarvo
