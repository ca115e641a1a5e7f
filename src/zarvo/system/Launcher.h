#pragma once

#include <juce_core/juce_core.h>

#include <memory>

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

    /** Starts the process for real; its children are reaped as later launches come. */
    class ProcessStrategy final : public Strategy
    {
    public:
        ProcessStrategy();
        ~ProcessStrategy() override;

        juce::Result start (const juce::StringArray& commandLine) override;

    private:
        juce::OwnedArray<juce::ChildProcess> started;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProcessStrategy)
    };

    Launcher() = delete;

private:
    static Strategy& getStrategy();
    static juce::Result launch (const juce::String& argument);
};

} // namespace zarvo
