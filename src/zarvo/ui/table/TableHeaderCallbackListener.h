#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace zarvo
{

/** Turns a table header's listener calls into callables. An empty callable is not called. */
class TableHeaderCallbackListener final : public juce::TableHeaderComponent::Listener
{
public:
    using Callback = std::function<void (juce::TableHeaderComponent&)>;

    /** The one callable answers column changes, column resizes and sort changes alike. */
    explicit TableHeaderCallbackListener (Callback callback = {});

    void tableColumnsChanged (juce::TableHeaderComponent*) override;
    void tableColumnsResized (juce::TableHeaderComponent*) override;
    void tableSortOrderChanged (juce::TableHeaderComponent*) override;

    Callback columnsChangedCallback;
    Callback columnsResizedCallback;
    Callback sortOrderChangedCallback;

private:
    static void call (const Callback& callback, juce::TableHeaderComponent* header);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableHeaderCallbackListener)
};

} // namespace zarvo
