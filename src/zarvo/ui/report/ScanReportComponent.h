#pragma once

#include "zarvo/data/ScanReport.h"
#include "zarvo/ui/dialogs/Choosers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zarvo
{
/** The outcome of a scan before anything is applied to the list: the changes pane above the
    errors pane, under the buttons that end the report or save its error log. */
class ScanReportComponent final : public juce::Component,
                                  public juce::Label::Listener
{
public:
    enum class Result
    {
        close = 0,
        sync = 1
    };

    using ResultCallback = std::function<void (Result)>;

    ScanReportComponent (ScanReport report, ResultCallback onResult);
    ~ScanReportComponent() override;

    void resized() override;
    void labelTextChanged (juce::Label*) override;

    /** The first of `zarvo_error_log.txt`, `zarvo_error_log2.txt`, ... in `folder` that does
        not exist yet. */
    static juce::File proposeErrorLogFile (const juce::File& folder);

private:
    void finish (Result result);
    void saveErrorLogs();
    void errorLogFileChosen (const juce::File& file);

    ScanReport report;
    ResultCallback onResult;
    std::unique_ptr<juce::Component> changesPane;
    std::unique_ptr<juce::Component> errorsPane;
    juce::TextButton syncButton { "Sync with Zarvo" };
    juce::TextButton closeButton { "Close" };
    juce::TextButton saveErrorLogsButton { "Save error logs..." };
    juce::StretchableLayoutManager layoutManager;
    juce::StretchableLayoutResizerBar resizerBar { &layoutManager, 1, false };
    std::unique_ptr<Choosers::Pending> pendingChooser;
};
} // namespace zarvo
