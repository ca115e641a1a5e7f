#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace zarvo
{

/** The one way from the program to the desktop: web pages, files and folders are handed
    to "xdg-open" as a single argument of a process started without a shell.

    JUCE's own launch calls (`URL::launchInDefaultBrowser`, `File::revealToUser`,
    `File::startAsProcess`, `Process::openDocument`) hand their text to /bin/sh on Linux,
    where a name holding "$(...)" runs a command; none of them is used anywhere.

    Message thread.
*/
class Launcher final
{
public:
    /** Starts one program with its argument list (the program first). Tests replace it
        with a recorder through `ScopedStrategy`. */
    class Strategy
    {
    public:
        virtual ~Strategy() = default;
        virtual juce::Result start (const juce::StringArray& commandLine) = 0;
    };

    /** Opens an http or https address in the default browser. */
    static juce::Result openWebPage (const juce::String& address);

    /** Whether `openLink` opens the address: an http or https address, or a "mailto:"
        link with addresses and at most the fields "subject", "body", "cc" and "bcc". */
    static bool canOpenLink (const juce::String& address);

    /** Opens a link of a page: a web address in the default browser, a "mailto:" link in
        the default mail program. Every other link (tel:, file:, ...) fails. */
    static juce::Result openLink (const juce::String& address);

    /** Opens an existing local file (or folder) with its default application. */
    static juce::Result openFile (const juce::File& file);

    /** Shows an existing file or folder in the file manager by opening the folder that
        holds it; a VST3 bundle, which is a folder, is shown the same way. */
    static juce::Result showInFileManager (const juce::File& fileOrFolder);

    /** The program every launch starts. */
    static constexpr const char* opener = "xdg-open";

    /** Puts another strategy in place of the current one while it lives. */
    class ScopedStrategy final
    {
    public:
        explicit ScopedStrategy (Strategy& replacement);
        ~ScopedStrategy();

    private:
        Strategy* previous;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScopedStrategy)
    };

    /** Starts the process for real, without a shell and with nothing of this process but
        its environment. Each process is reaped as soon as it ends (watched on the message
        thread), and one that ends with a failure (the opener found no application, or the
        application failed) shows the error box of a failed launch. */
    class ProcessStrategy final : public Strategy,
                                  private juce::Timer
    {
    public:
        ProcessStrategy();
        ~ProcessStrategy() override;

        juce::Result start (const juce::StringArray& commandLine) override;

        /** How often the started processes are looked at while any of them runs. */
        static constexpr int watchIntervalMs = 100;

    private:
        struct Started
        {
            int pid = -1;
            juce::String program;
            juce::String argument;
        };

        void timerCallback() override;
        void reapEnded();

        std::vector<Started> started;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessStrategy)
    };

    Launcher() = delete;

private:
    static Strategy& getStrategy();
    static juce::Result launch (const juce::String& argument);
};

} // namespace zarvo
