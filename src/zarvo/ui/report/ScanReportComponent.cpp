/*
 * Shows a scan's report: a changes pane over an errors pane with a draggable bar, under Close,
 * Sync and save-error-log buttons. Both panes point into the report member. Close or Sync goes to
 * the owner's callback. Saving picks a file through an asynchronous chooser and writes the
 * report's error entries to it.
 */
#include "zarvo/ui/report/ScanReportComponent.h"

#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/report/PluginChangesComponent.h"
#include "zarvo/ui/report/PluginErrorsComponent.h"
#include "zarvo/ui/widgets/TwoColumnLayout.h"

namespace zarvo
{
ScanReportComponent::ScanReportComponent (ScanReport reportToShow, ResultCallback callback)
    : report (std::move (reportToShow)), onResult (std::move (callback))
{
    auto changes = std::make_unique<PluginChangesComponent> (&report);
    // Read before the move, while the concrete pane type is still at hand; Sync stays disabled
    // when there are no changed rows.
    const auto hasChanges = changes->getModel().getNumRows() > 0;
    changesPane = std::move (changes);
    errorsPane = std::make_unique<PluginErrorsComponent> (&report);

    syncButton.onClick = [this] { finish (Result::sync); };
    syncButton.setEnabled (hasChanges);

    closeButton.onClick = [this] { finish (Result::close); };

    saveErrorLogsButton.onClick = [this] { saveErrorLogs(); };
    saveErrorLogsButton.setEnabled (! report.errorsRef().empty());

    for (auto* child : { static_cast<juce::Component*> (&syncButton), static_cast<juce::Component*> (&closeButton),
                         static_cast<juce::Component*> (&saveErrorLogsButton), changesPane.get(),
                         static_cast<juce::Component*> (&resizerBar), errorsPane.get() })
        addAndMakeVisible (child);

    // Negative sizes are proportions of the height: the changes pane takes 30% to 90% and prefers
    // 60%, the bar is a fixed 8 pixels, and the errors pane takes 10% to 70% and prefers 40%.
    layoutManager.setItemLayout (0, -0.3, -0.9, -0.6);
    layoutManager.setItemLayout (1, 8, 8, 8);
    layoutManager.setItemLayout (2, -0.1, -0.7, -0.4);
}

// An open chooser is abandoned with the view; the panes go before the report they point into.
ScanReportComponent::~ScanReportComponent() = default;

void ScanReportComponent::finish (Result result)
{
    // The owner usually destroys this view in its callback: nothing of it is touched after.
    if (onResult != nullptr)
        onResult (result);
}

void ScanReportComponent::resized()
{
    auto bounds = getLocalBounds().reduced (2);

    TwoColumnLayout layout;
    layout.addToFirstBox (closeButton);
    layout.addToFirstBox (syncButton);
    layout.addToSecondBox (saveErrorLogsButton);
    // The buttons take a strip as tall as the layout asks for, with Close and Sync in one box and
    // saving in the other.
    layout.performLayout (bounds.removeFromTop (static_cast<int> (layout.getHeaderHeight())));

    bounds.removeFromTop (20);

    juce::Component* items[] = { changesPane.get(), &resizerBar, errorsPane.get() };
    // Stacks items 0, 1 and 2 top to bottom in the remaining bounds, by the proportions set in the
    // constructor.
    layoutManager.layOutComponents (items, 3, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), true, true);
}

void ScanReportComponent::labelTextChanged (juce::Label*)
{
    repaint();
}

juce::File ScanReportComponent::proposeErrorLogFile (const juce::File& folder)
{
    auto file = folder.getChildFile ("zarvo_error_log.txt");

    // Counts up from 2 until a name is free: with zarvo_error_log.txt and zarvo_error_log2.txt
    // present, the result is zarvo_error_log3.txt.
    for (int number = 2; file.exists(); ++number)
        file = folder.getChildFile ("zarvo_error_log" + juce::String (number) + ".txt");

    return file;
}

void ScanReportComponent::saveErrorLogs()
{
    const auto proposed = proposeErrorLogFile (juce::File::getSpecialLocation (juce::File::userDesktopDirectory));

    // The chooser answers later; dropping it with the view means its answer never comes.
    pendingChooser = Choosers::get().chooseFileToSave ("Save error logs", proposed, "*.txt",
        [safeThis = juce::Component::SafePointer<ScanReportComponent> (this)] (const juce::File& chosen)
        {
            // An empty file means the user cancelled; a null SafePointer means the view was
            // deleted meanwhile.
            if (safeThis != nullptr && chosen != juce::File())
                safeThis->errorLogFileChosen (chosen);
        });
}

void ScanReportComponent::errorLogFileChosen (const juce::File& file)
{
    if (const auto saved = ScanReport::writeToFile (report.errorsRef(), file); saved.wasOk())
        Dialogs::showInfoMessage ("Error logs saved", "Error logs saved to " + file.getFullPathName());
    else
        Dialogs::showErrorMessage ("Failed to save error logs: " + saved.getErrorMessage());
}
} // namespace zarvo
