/*
 * Tests how a download's file name is made and chosen, then the download dialog end to end against
 * a scripted fault server. getFileNameFor is given addresses whose last path segment holds
 * escapes, stray bytes and invisible characters, and it must give a valid UTF-8 name that is not
 * hidden. getFreeName must count on past every name that is taken, symbolic links included. Each
 * DownloadDialogTest starts a server, queues a folder for the scripted chooser, opens the dialog
 * and records every callback in Outcome. A held answer waits on the server until a release is
 * posted, so a test can act while a transfer is running.
 */
#include "zarvo/ui/dialogs/Dialogs.h"
#include "zarvo/ui/dialogs/DownloadDialogComponent.h"
#include "zarvo/ui/dialogs/FileDownloadTask.h"

#include "support/ServerProcess.h"
#include "support/Display.h"
#include "support/ScriptedChoosers.h"
#include "support/TemporaryFolder.h"
#include "support/WindowDriver.h"

#include <gtest/gtest.h>

using zarvo::Dialogs;
using zarvo::DownloadDialogComponent;
using zarvo::FileDownloadTask;
using zarvo::test::ScriptedChoosers;
using zarvo::test::ServerProcess;
using zarvo::test::TemporaryFolder;
using namespace zarvo::test;

namespace
{
TEST (DownloadFileName, ComesFromTheDecodedPathAndIsAlwaysALegalName)
{
    // Each case pairs an address with the name expected. The query and fragment are dropped and
    // the escapes decoded before cleaning: "Setup%20Zarvo%201.2.exe?version=3#top" gives "Setup
    // Zarvo 1.2.exe". Decoded slashes, backslashes and dot segments are removed, so
    // ".../%2E%2E%2F%2E%2E%2Fetc%2Fpasswd" gives "etcpasswd", a plain name inside the folder.
    // Characters that are not allowed in file names go, leading dots go, and when nothing usable
    // is left the name is "download".
    const struct { const char* url; const char* name; } cases[] = {
        { "https://h.example/files/Setup%20Zarvo%201.2.exe?version=3#top", "Setup Zarvo 1.2.exe" },
        { "https://h.example/caf%C3%A9.zip", "caf\xc3\xa9.zip" },
        { "https://h.example/dir/", "download" },
        { "https://h.example", "download" },
        { "https://h.example/..", "download" },
        { "https://h.example/%2E%2E", "download" },
        { "https://h.example/%2e", "download" },
        { "https://h.example/x/%2E%2E%2F%2E%2E%2Fetc%2Fpasswd", "etcpasswd" },
        { "https://h.example/a%5C..%5Cb.exe", "a..b.exe" },
        { "https://h.example/%00%0A%1Bname%7F.txt", "name.txt" },
        { "https://h.example/%20%20", "download" },
        { "https://h.example/a:b*c%3F%22%3C%3E%7C.txt", "abc.txt" },
        // Not UTF-8: each stray byte becomes "_", control characters go.
        { "https://h.example/%FF%FE.exe", "__.exe" },
        { "https://h.example/%FF%01a.exe", "_a.exe" },
        { "https://h.example/%C0%AFx.exe", "__x.exe" },                    // an overlong "/"
        { "https://h.example/%ED%A0%80x.exe", "___x.exe" },                // a surrogate
        { "https://h.example/%F4%90%80%80x.exe", "____x.exe" },            // beyond U+10FFFF
        { "https://h.example/caf%C3", "caf_" },                            // cut short
        // Nothing that hides or turns round the name.
        { "https://h.example/%E2%80%AEfdp.sh", "fdp.sh" },                // right-to-left override
        { "https://h.example/%E2%81%A6x%E2%81%A9.exe", "x.exe" },         // isolates
        { "https://h.example/a%E2%80%8Bb%E2%80%8F.exe", "ab.exe" },       // zero width, right-to-left mark
        { "https://h.example/%EF%BB%BFx%C2%85.exe", "x.exe" },            // byte order mark, C1 control
        { "https://h.example/%F3%A0%80%81x.exe", "x.exe" },               // a tag character
        { "https://h.example/%F0%9F%8E%B9%20Keys.exe", "\xf0\x9f\x8e\xb9 Keys.exe" },
        // Fillers that draw as nothing, or as a space that is not one.
        { "https://h.example/%E3%85%A4x%E1%85%9F.exe", "x.exe" },                     // Hangul fillers
        { "https://h.example/%EF%BE%A0a%E2%A0%80b%CD%8F.exe", "ab.exe" },             // halfwidth filler, blank Braille, grapheme joiner
        { "https://h.example/%D8%80%D8%81%D8%82x%D8%83%D8%84%D8%85%DB%9D.exe", "x.exe" }, // Arabic number signs
        { "https://h.example/%E3%85%A4%E2%A0%80%DB%9D", "download" },
        { "https://h.example/%E3%85%A4.profile", "profile" },
        // No hidden file.
        { "https://h.example/.bashrc", "bashrc" },
        { "https://h.example/%2Eprofile.exe", "profile.exe" },
        { "https://h.example/.%20.%20x.exe", "x.exe" },
        { "https://h.example/%E2%80%AE.x", "x" },
    };

    for (const auto& c : cases)
    {
        const auto name = FileDownloadTask::getFileNameFor (juce::URL (c.url));
        EXPECT_EQ (name, juce::String::fromUTF8 (c.name)) << c.url;
        // Besides matching the exact name, every result must be valid UTF-8, whatever bytes the
        // address held.
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (name.toRawUTF8(), std::numeric_limits<int>::max())) << c.url;
    }

    // 300 two-byte sequences make 600 bytes of name before ".exe". The result is cut to at most
    // 200 bytes and still keeps its extension.
    const auto longName = FileDownloadTask::getFileNameFor (juce::URL ("https://h.example/" + juce::String::repeatedString ("%C3%A9", 300) + ".exe"));
    EXPECT_LE (longName.getNumBytesAsUTF8(), 200u);
    EXPECT_TRUE (longName.endsWith (".exe")) << longName;
}

// Every space separator but the space, every line and paragraph separator and every format
// character of Unicode 15.1 (general categories Zs, Zl, Zp and Cf) goes from the name.
TEST (DownloadFileName, KeepsNoSeparatorButTheSpaceAndNoFormatCharacter)
{
    // Each row gives the first and last code point of a run within one category, and the loop
    // below walks every code point from first to last.
    const struct { const char* category; juce::juce_wchar first, last; } ranges[] = {
        { "Zs", 0xa0, 0xa0 }, { "Zs", 0x1680, 0x1680 }, { "Zs", 0x2000, 0x200a }, { "Zs", 0x202f, 0x202f },
        { "Zs", 0x205f, 0x205f }, { "Zs", 0x3000, 0x3000 },
        { "Zl", 0x2028, 0x2028 }, { "Zp", 0x2029, 0x2029 },
        { "Cf", 0xad, 0xad }, { "Cf", 0x600, 0x605 }, { "Cf", 0x61c, 0x61c }, { "Cf", 0x6dd, 0x6dd }, { "Cf", 0x70f, 0x70f },
        { "Cf", 0x890, 0x891 }, { "Cf", 0x8e2, 0x8e2 }, { "Cf", 0x180e, 0x180e }, { "Cf", 0x200b, 0x200f },
        { "Cf", 0x202a, 0x202e }, { "Cf", 0x2060, 0x2064 }, { "Cf", 0x2066, 0x206f }, { "Cf", 0xfeff, 0xfeff },
        { "Cf", 0xfff9, 0xfffb }, { "Cf", 0x110bd, 0x110bd }, { "Cf", 0x110cd, 0x110cd }, { "Cf", 0x13430, 0x1343f },
        { "Cf", 0x1bca0, 0x1bca3 }, { "Cf", 0x1d173, 0x1d17a }, { "Cf", 0xe0001, 0xe0001 }, { "Cf", 0xe0020, 0xe007f },
    };

    for (const auto& range : ranges)
    {
        for (auto c = range.first; c <= range.last; ++c)
        {
            // The character is percent-encoded into its UTF-8 bytes, so it reaches getFileNameFor
            // through the path as a real address would bring it.
            const auto escaped = juce::URL::addEscapeChars (juce::String::charToString (c), false);
            // The character sits between "Setup" and "Zarvo", so only a removal, not a replacement
            // by "_" or a space, gives "SetupZarvo.exe".
            EXPECT_EQ (FileDownloadTask::getFileNameFor (juce::URL ("https://h.example/Setup" + escaped + "Zarvo.exe")), juce::String ("SetupZarvo.exe"))
                << range.category << " U+" << juce::String::toHexString ((int) c).toUpperCase();
        }
    }

    // A name of nothing else.
    EXPECT_EQ (FileDownloadTask::getFileNameFor (juce::URL ("https://h.example/%C2%A0%E3%80%80%E2%80%AF")), juce::String ("download"));
    // Once the leading ideographic space is removed, the dot left in front is dropped as well, so
    // the name is not hidden.
    EXPECT_EQ (FileDownloadTask::getFileNameFor (juce::URL ("https://h.example/%E3%80%80.profile")), juce::String ("profile"));
}

TEST (DownloadFileName, AFreeNameCountsOnFromTheTakenOne)
{
    TemporaryFolder folder;
    // A name that is free comes back unchanged.
    EXPECT_EQ (FileDownloadTask::getFreeName (folder / "a.exe"), folder / "a.exe");

    for (auto name : { "a.exe", "a (2).exe", "b (x).exe", "noext" })
        ASSERT_TRUE ((folder / name).create().wasOk());

    // "a.exe" and "a (2).exe" are both taken. Starting from either one, the count runs on from 2
    // and lands on "a (3).exe", never on "a (2) (2).exe".
    EXPECT_EQ (FileDownloadTask::getFreeName (folder / "a.exe"), folder / "a (3).exe");
    EXPECT_EQ (FileDownloadTask::getFreeName (folder / "a (2).exe"), folder / "a (3).exe");
    // "(x)" is not a number in brackets, so the count is added after it.
    EXPECT_EQ (FileDownloadTask::getFreeName (folder / "b (x).exe"), folder / "b (x) (2).exe");
    // Without an extension, the number goes at the end of the name.
    EXPECT_EQ (FileDownloadTask::getFreeName (folder / "noext"), folder / "noext (2)");

    // A symbolic link takes its name, also when it leads nowhere.
    ASSERT_TRUE ((folder / "missing").createSymbolicLink (folder / "nowhere.exe", true));
    // Both links point at targets that do not exist, yet their names count as taken, so the count
    // passes "nowhere.exe" and "nowhere (2).exe".
    ASSERT_TRUE ((folder / "a.exe").createSymbolicLink (folder / "nowhere (2).exe", true));
    EXPECT_EQ (FileDownloadTask::getFreeName (folder / "nowhere.exe"), folder / "nowhere (3).exe");
}

//==============================================================================
juce::var answer (int status, const juce::String& body, bool held = false, const juce::String& mode = "answer")
{
    // Builds one scripted answer for the fault server. When held is true the answer waits until
    // "/_fault/release" is posted. Besides the plain "answer" mode, the tests use "truncate" and
    // "close" for transfers that are cut short.
    juce::DynamicObject::Ptr behaviour (new juce::DynamicObject());
    behaviour->setProperty ("status", status);
    behaviour->setProperty ("body", body);
    behaviour->setProperty ("contentType", "application/octet-stream");
    behaviour->setProperty ("hold", held);
    behaviour->setProperty ("mode", mode);
    // The var keeps its own reference to the object, so the object outlives the local Ptr.
    return juce::var (behaviour.get());
}

// What the download callback saw. calls counts every call, so a second report would show up.
struct Outcome
{
    int calls = 0;
    juce::File file;
    Dialogs::DownloadResult result {};
    // Whether a modal was still on top when the callback ran. It tells whether the report came
    // before the window closed.
    bool windowWasOpen = false;
};

class DownloadDialogTest : public testing::Test
{
protected:
    static void SetUpTestSuite()    { gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    static void TearDownTestSuite() { gui.reset(); }

    void SetUp() override
    {
        ZARVO_SKIP_WITHOUT_DISPLAY();

        // Each test gets its own server, so the scripts and request counts of one test do not
        // carry into the next.
        server = ServerProcess::startFaultServer();
        ASSERT_TRUE (server->isRunning());
        ASSERT_TRUE (downloads.createDirectory().wasOk());
    }

    void TearDown() override
    {
        // server is null after a test has reset it. Otherwise any held answer is released, so
        // nothing is left waiting on the server.
        if (server != nullptr)
            server->postJson ("/_fault/release", juce::var (new juce::DynamicObject()));

        dismissAllModals();
    }

    juce::URL urlOf (const juce::String& path) const { return juce::URL (server->getRoot() + path); }

    /** Opens the download of `path` into the downloads folder. */
    juce::DialogWindow* startDownload (const juce::String& path)
    {
        // The answer must be queued before the dialog opens, because the folder is asked for while
        // showDownloadDialog is still running: the chooser has one request as soon as it returns.
        choosers.queueAnswer (downloads);
        return Dialogs::showDownloadDialog (urlOf (path), folder.getFolder(), [this] (const juce::File& file, Dialogs::DownloadResult result)
        {
            ++outcome.calls;
            outcome.file = file;
            outcome.result = result;
            outcome.windowWasOpen = getTopModal() != nullptr;
        });
    }

    bool waitForOutcome()   { return runMessagesUntil ([this] { return outcome.calls > 0; }); }
    bool waitForNoWindow()  { return runMessagesUntil ([] { return getTopModal() == nullptr; }); }

    int countRequests() const
    {
        const auto requests = server->getJson ("/_fault/requests");
        // -1 marks a reply that is not an array, so a broken server never looks like a count of
        // zero.
        return requests.isArray() ? requests.size() : -1;
    }

    juce::StringArray getDownloadsFolderContent() const
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (downloads, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        // The sort is case-sensitive. A space sorts before a dot, so "Setup (2).exe" comes before
        // "Setup.exe".
        names.sort (false);
        return names;
    }

    /** The temporary file of the running download, once there is one. */
    juce::File waitForTemporaryFile()
    {
        juce::File found;
        // The result of the wait is ignored. If it times out, the empty File is returned and the
        // caller's own checks fail.
        runMessagesUntil ([&]
        {
            // While it runs, the download writes into a hidden ".zarvo-download-" file in the
            // chosen folder. The final name is taken only at the end.
            for (const auto& entry : juce::RangedDirectoryIterator (downloads, false, ".zarvo-download-*", juce::File::findFiles))
                found = entry.getFile();

            return found != juce::File();
        });
        return found;
    }

    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
    std::unique_ptr<ServerProcess> server;
    TemporaryFolder folder;
    juce::File downloads = folder / "Downloads";
    ScriptedChoosers choosers;
    Outcome outcome;
};

std::unique_ptr<juce::ScopedJuceInitialiser_GUI> DownloadDialogTest::gui;
} // namespace

TEST_F (DownloadDialogTest, ASuccessfulDownloadIsSavedUnderTheAddressNameAndClosesTheWindow)
{
    const auto body = juce::String::repeatedString ("0123456789abcdef", 64 * 1024); // 1 MiB
    server->script ("/files/Zarvo%20Setup.exe", answer (200, body));

    // The query is not part of the name, and the escaped space is decoded, giving "Zarvo
    // Setup.exe".
    auto* window = startDownload ("/files/Zarvo%20Setup.exe?build=348");
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Downloading...");
    EXPECT_FALSE (window->isResizable());

    ASSERT_EQ (choosers.getRequests().size(), 1u);
    EXPECT_EQ (choosers.getRequests()[0].title, "Choose a download directory");
    EXPECT_EQ (choosers.getRequests()[0].start, folder.getFolder());

    auto* content = dynamic_cast<DownloadDialogComponent*> (window->getContentComponent());
    ASSERT_NE (content, nullptr);
    EXPECT_EQ (getButtonTexts (*content), juce::StringArray { "Cancel" });
    // The label shows the address without its query, and the full target path.
    EXPECT_NE (find<juce::Label> (*content, "Downloading " + server->getRoot() + "/files/Zarvo%20Setup.exe to "
                                               + (downloads.getChildFile ("Zarvo Setup.exe")).getFullPathName()), nullptr);

    ASSERT_TRUE (waitForOutcome());
    EXPECT_EQ (outcome.result, Dialogs::DownloadResult::succeeded);
    EXPECT_EQ (outcome.file, downloads.getChildFile ("Zarvo Setup.exe"));
    EXPECT_EQ (outcome.file.loadFileAsString(), body);
    EXPECT_TRUE (outcome.windowWasOpen) << "the callback comes before the window closes";
    EXPECT_TRUE (waitForNoWindow());
    // Only the finished file is left; the temporary file has been renamed or removed.
    EXPECT_EQ (getDownloadsFolderContent(), juce::StringArray { "Zarvo Setup.exe" });
    EXPECT_FALSE (outcome.file.hasFileExtension ("part"));
    EXPECT_FALSE (outcome.file.isSymbolicLink());
}

TEST_F (DownloadDialogTest, AnExistingFileIsNeverOverwritten)
{
    // The answer is held so that the test can take a name while the download runs.
    server->script ("/Setup.exe", answer (200, "new data", true));
    ASSERT_TRUE ((downloads.getChildFile ("Setup.exe")).replaceWithText ("the user's own file"));

    ASSERT_NE (startDownload ("/Setup.exe"), nullptr);
    // Once the temporary file shows up, the download is running but has not yet claimed its final
    // name.
    waitForTemporaryFile();

    // Taken while the download ran: the next free name is used at the end.
    ASSERT_TRUE ((downloads.getChildFile ("Setup (2).exe")).replaceWithText ("another file of the user"));
    // The release lets the held answer through, so the download can finish.
    server->postJson ("/_fault/release", juce::var (new juce::DynamicObject()));

    ASSERT_TRUE (waitForOutcome());
    EXPECT_EQ (outcome.result, Dialogs::DownloadResult::succeeded);
    // "Setup.exe", taken from the start, and "Setup (2).exe", taken meanwhile, are both passed
    // over. The free name is therefore looked up again when the download ends.
    EXPECT_EQ (outcome.file.getFileName(), "Setup (3).exe");
    EXPECT_EQ (outcome.file.loadFileAsString(), "new data");
    EXPECT_EQ ((downloads.getChildFile ("Setup.exe")).loadFileAsString(), "the user's own file");
    EXPECT_EQ ((downloads.getChildFile ("Setup (2).exe")).loadFileAsString(), "another file of the user");
    EXPECT_TRUE (waitForNoWindow());
    EXPECT_EQ (getDownloadsFolderContent().joinIntoString ("|"), "Setup (2).exe|Setup (3).exe|Setup.exe");
}

TEST_F (DownloadDialogTest, ASymbolicLinkThatLeadsNowhereIsATakenName)
{
    server->script ("/Setup.exe", answer (200, "new data", true));
    // The link's target, "gone" in the temporary folder, does not exist, so the link leads
    // nowhere.
    ASSERT_TRUE ((folder / "gone").createSymbolicLink (downloads.getChildFile ("Setup.exe"), true));

    ASSERT_NE (startDownload ("/Setup.exe"), nullptr);
    waitForTemporaryFile();

    // One more, made while the download ran, is passed over at the end.
    ASSERT_TRUE ((folder / "gone too").createSymbolicLink (downloads.getChildFile ("Setup (2).exe"), true));
    server->postJson ("/_fault/release", juce::var (new juce::DynamicObject()));

    ASSERT_TRUE (waitForOutcome());
    EXPECT_EQ (outcome.result, Dialogs::DownloadResult::succeeded);
    EXPECT_EQ (outcome.file.getFileName(), "Setup (3).exe");
    EXPECT_EQ (outcome.file.loadFileAsString(), "new data");
    EXPECT_FALSE ((folder / "gone").exists()) << "nothing was written through a link";
    EXPECT_FALSE ((folder / "gone too").exists());
    // The link itself is left in place; only a free name is written.
    EXPECT_TRUE (downloads.getChildFile ("Setup.exe").isSymbolicLink());
    EXPECT_TRUE (waitForNoWindow());
}

TEST_F (DownloadDialogTest, AnAnswerThatIsNot2xxOrIsCutShortFailsAndLeavesNothing)
{
    // Error statuses and a redirect, plus two transfers that start well but are cut short or
    // dropped. A redirect counts as a failure here like the others.
    const struct { const char* path; int status; const char* mode; } cases[] = {
        { "/missing.exe", 404, "answer" },
        { "/error.exe", 500, "answer" },
        { "/moved.exe", 302, "answer" },
        { "/unauthorised.exe", 401, "answer" },
        { "/short.exe", 200, "truncate" },
        { "/closed.exe", 200, "close" },
    };

    for (const auto& c : cases)
    {
        server->script (c.path, answer (c.status, "<html>error page</html>", false, c.mode));
        // Cleared for each case, so calls counts only this case's reports.
        outcome = {};

        ASSERT_NE (startDownload (c.path), nullptr) << c.path;
        ASSERT_TRUE (waitForOutcome()) << c.path;
        EXPECT_EQ (outcome.calls, 1) << c.path;
        EXPECT_EQ (outcome.result, Dialogs::DownloadResult::failed) << c.path;
        // Even a failure reports the file it would have written, named from the path without its
        // leading slash.
        EXPECT_EQ (outcome.file, downloads.getChildFile (juce::String (c.path).substring (1))) << c.path;
        EXPECT_TRUE (waitForNoWindow()) << c.path;
        // Nothing is left behind, not even the temporary file.
        EXPECT_EQ (getDownloadsFolderContent(), juce::StringArray()) << c.path;
    }
}

TEST_F (DownloadDialogTest, ADownloadThatCannotStartFailsAtOnce)
{
    // Nothing listens on the port any more.
    const auto url = urlOf ("/Setup.exe");
    // Destroying the server closes its port, so the connection is refused.
    server.reset();

    choosers.queueAnswer (downloads);
    // An empty start folder is passed; the chooser answer queued above decides the folder.
    Dialogs::showDownloadDialog (url, {}, [this] (const juce::File& file, Dialogs::DownloadResult result)
    {
        ++outcome.calls;
        outcome.file = file;
        outcome.result = result;
    });

    ASSERT_TRUE (waitForOutcome());
    EXPECT_EQ (outcome.result, Dialogs::DownloadResult::failed);
    // A download that cannot start still reports the name it would have used.
    EXPECT_EQ (outcome.file, downloads.getChildFile ("Setup.exe"));
    EXPECT_TRUE (waitForNoWindow());
    EXPECT_EQ (getDownloadsFolderContent(), juce::StringArray());
}

TEST_F (DownloadDialogTest, AFolderThatCannotBeWrittenFailsWithoutAskingTheServer)
{
    server->script ("/Setup.exe", answer (200, "data"));

    // A folder that does not exist, so it cannot be written.
    choosers.queueAnswer (folder / "does-not-exist");
    Dialogs::showDownloadDialog (urlOf ("/Setup.exe"), {}, [this] (const juce::File& file, Dialogs::DownloadResult result)
    {
        ++outcome.calls;
        outcome.file = file;
        outcome.result = result;
    });

    ASSERT_TRUE (waitForOutcome());
    EXPECT_EQ (outcome.result, Dialogs::DownloadResult::failed);
    EXPECT_FALSE ((folder / "does-not-exist").exists());
    // No request reached the server: the folder is checked before any connection is made.
    EXPECT_EQ (countRequests(), 0);
}

// The download thread reports at once while the window is still being shown on the message
// thread: what the two share is made before the download starts.
TEST_F (DownloadDialogTest, AFolderThatCannotBeWrittenFailsAtOnceEveryTime)
{
    // Forty rounds give the race between the failing download thread and the showing of the window
    // many chances to appear.
    for (int attempt = 0; attempt < 40; ++attempt)
    {
        outcome = {};
        choosers.queueAnswer (folder / "does-not-exist");
        Dialogs::showDownloadDialog (urlOf ("/Setup.exe"), {}, [this] (const juce::File& file, Dialogs::DownloadResult result)
        {
            ++outcome.calls;
            outcome.file = file;
            outcome.result = result;
        });

        ASSERT_TRUE (waitForOutcome()) << attempt;
        // Exactly one report each round, even when the failure comes before the window is up.
        EXPECT_EQ (outcome.calls, 1) << attempt;
        EXPECT_EQ (outcome.result, Dialogs::DownloadResult::failed) << attempt;
        ASSERT_TRUE (waitForNoWindow()) << attempt;
    }

    EXPECT_FALSE ((folder / "does-not-exist").exists());
    EXPECT_EQ (countRequests(), 0);
}

TEST_F (DownloadDialogTest, CancelStopsTheDownloadRemovesItsDataAndReportsCancelled)
{
    // The answer waits at the server's gate: the download is connected and running when
    // Cancel comes, while the window answers the user (nothing waits on this thread).
    server->script ("/Setup.exe", answer (200, "data", true));

    auto* window = startDownload ("/Setup.exe");
    ASSERT_NE (window, nullptr);
    const auto temporary = waitForTemporaryFile();
    ASSERT_TRUE (temporary.existsAsFile());
    // The request has reached the server, so the connection is open and held when Cancel is
    // clicked.
    ASSERT_TRUE (runMessagesUntil ([this] { return countRequests() == 1; }));

    ASSERT_TRUE (clickButton (*window, "Cancel"));
    ASSERT_TRUE (waitForOutcome());
    EXPECT_EQ (outcome.result, Dialogs::DownloadResult::cancelled);
    // A cancelled download reports an empty File.
    EXPECT_EQ (outcome.file, juce::File());
    EXPECT_TRUE (waitForNoWindow());
    // Cancel removes the temporary file that was seen above.
    EXPECT_FALSE (temporary.exists());
    EXPECT_EQ (getDownloadsFolderContent(), juce::StringArray());

    // The release comes to nobody.
    server->postJson ("/_fault/release", juce::var (new juce::DynamicObject()));
    // The held answer is now sent after the cancel. No callback may run and no file may appear.
    runMessagesFor (300);
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_EQ (getDownloadsFolderContent(), juce::StringArray());
}

TEST_F (DownloadDialogTest, EscapeOrTheCloseButtonAbandonTheDownloadSilentlyAndRemoveItsData)
{
    for (const bool useEscape : { true, false })
    {
        // The reset clears the earlier round's script and requests, so the count of 1 below holds
        // again in the second round.
        server->postJson ("/_fault/reset", juce::var (new juce::DynamicObject()));
        server->script ("/Setup.exe", answer (200, "data", true));
        outcome = {};

        auto* window = startDownload ("/Setup.exe");
        ASSERT_NE (window, nullptr);
        const auto temporary = waitForTemporaryFile();
        ASSERT_TRUE (runMessagesUntil ([this] { return countRequests() == 1; }));

        // A SafePointer shows whether the content is deleted with the window.
        juce::Component::SafePointer<juce::Component> content (window->getContentComponent());

        if (useEscape)
            ASSERT_TRUE (pressKey (*window, juce::KeyPress (juce::KeyPress::escapeKey)));
        else
            window->getCloseButton()->triggerClick();

        EXPECT_TRUE (waitForNoWindow());
        EXPECT_TRUE (runMessagesUntil ([&] { return content == nullptr; }));
        EXPECT_FALSE (temporary.exists());

        server->postJson ("/_fault/release", juce::var (new juce::DynamicObject()));
        runMessagesFor (300);
        // Abandoning is silent: unlike Cancel, it calls the callback not even once, even after the
        // held answer arrives.
        EXPECT_EQ (outcome.calls, 0) << (useEscape ? "Escape" : "close button");
        EXPECT_EQ (getDownloadsFolderContent(), juce::StringArray());
    }
}

TEST_F (DownloadDialogTest, ACancelledFolderChoiceReportsCancelledBeforeReturningAndShowsNothing)
{
    // No chooser answer is queued, so the folder choice ends cancelled. The callback has already
    // run when showDownloadDialog returns null.
    const auto* window = Dialogs::showDownloadDialog (urlOf ("/Setup.exe"), folder.getFolder(),
                                                      [this] (const juce::File& file, Dialogs::DownloadResult result)
    {
        ++outcome.calls;
        outcome.file = file;
        outcome.result = result;
    });

    EXPECT_EQ (window, nullptr);
    EXPECT_EQ (outcome.calls, 1);
    EXPECT_EQ (outcome.result, Dialogs::DownloadResult::cancelled);
    EXPECT_EQ (outcome.file, juce::File());
    EXPECT_EQ (getTopModal(), nullptr);
    // The cancelled choice shows no window and sends no request to the server.
    EXPECT_EQ (countRequests(), 0);
}

TEST (DownloadDialogLayout, MatchesItsFigures)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    TemporaryFolder folder;

    // Port 9 on loopback: nothing answers; the layout does not care.
    DownloadDialogComponent component (juce::URL ("http://127.0.0.1:9/Setup.exe"), folder / "Setup.exe", nullptr);

    // The figures: 560 by 200 in all. The label takes the top 100 pixels. The bar is inset by 10
    // on each side below the label. Cancel is 100 wide and centred, at x = (560 - 100) / 2 = 230.
    EXPECT_EQ (component.getBounds(), juce::Rectangle<int> (0, 0, 560, 200));
    EXPECT_EQ (find<juce::Label> (component)->getBounds(), juce::Rectangle<int> (0, 0, 560, 100));
    EXPECT_EQ (find<juce::ProgressBar> (component)->getBounds(), juce::Rectangle<int> (10, 110, 540, 30));
    EXPECT_EQ (find<juce::TextButton> (component, "Cancel")->getBounds(), juce::Rectangle<int> (230, 150, 100, 30));
}
