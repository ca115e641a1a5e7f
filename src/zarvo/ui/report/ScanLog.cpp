#include "zarvo/ui/report/ScanLog.h"

#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/report/LogViewerComponent.h"

namespace zarvo
{
void showScanLog (const FileScanResult& result)
{
    showScanLog (result.getFile().getFullPathName(), result.getMessage());
}

void showScanLog (const juce::String& path, const juce::String& log)
{
    juce::Logger::writeToLog ("Showing log for " + path);
    juce::Logger::writeToLog (log);

    // The dialog owns the viewer and deletes it when it is dismissed.
    Dialogs::showDialog (nullptr, new LogViewerComponent (log), "Scan Log: " + path, true);
}
} // namespace zarvo
