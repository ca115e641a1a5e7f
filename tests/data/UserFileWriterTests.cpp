// Every file the program writes for the user is the old one or the new one, whole: on a real
// full disk, through a symbolic link, and only the user's to read.

#include "DataTestHelpers.h"
#include "support/SmallDisk.h"
#include "support/TemporaryFolder.h"

#include "zarvo/data/ScanReport.h"
#include "zarvo/data/Settings.h"
#include "zarvo/data/SettingsSaver.h"
#include "zarvo/data/StoredInformation.h"
#include "zarvo/data/UnreadableFiles.h"
#include "zarvo/data/UserFileWriter.h"
#include "zarvo/data/WebImageCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <sys/stat.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
/** Every file in the folder and below, with its bytes (a link as what it names). */
std::map<std::string, std::string> contentOf (const juce::File& folder)
{
    std::map<std::string, std::string> content;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto file = entry.getFile();
        const auto name = file.getRelativePathFrom (folder).toStdString();

        if (file.isSymbolicLink())
            content[name] = "link to " + file.getNativeLinkedTarget().toStdString();
        else if (! file.isDirectory())
            content[name] = readBytes (file);
        else
            content[name] = "folder";
    }

    return content;
}

/** A settings file as a user may have written it: values in JUCE's layout, but with other line
    ends, so that the start writes it again in its own form. */
std::string handWrittenSettings (size_t paddingBytes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"padding\" val=\""
           + std::string (paddingBytes, 'p') + "\"/>\n  <VALUE name=\"uiScaleFactor\" val=\"1.5\"/>\n</PROPERTIES>\n";
}

void writeBytes (const juce::File& file, const std::string& bytes)
{
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));
}

juce::PropertiesFile::Options optionsFor (const juce::File& settings)
{
    return StoredInformation::getPropertiesFileOptions (settings.getParentDirectory());
}

int modeOf (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

/** One save of a changed value through the saver: what it told, and how often. */
struct Told
{
    juce::String message;
    int times = 0;
};

Told saveChangedValue (const juce::File& settings, bool inBackground)
{
    juce::PropertiesFile properties (settings, optionsFor (settings));
    SettingsSaver saver (properties, 60000);
    Told told;
    saver.onFailure = [&told] (const juce::String& message) { told.message = message; ++told.times; };

    properties.setValue ("changed", "1");

    if (inBackground)
    {
        saver.saveInBackground();
        EXPECT_TRUE (runMessagesUntil ([&] { return told.times > 0; }));
    }
    else
    {
        EXPECT_FALSE (saver.saveIfNeeded());
    }

    // Told once: the next try says the same, in the log only. The values are still unsaved.
    EXPECT_FALSE (saver.saveIfNeeded());
    pumpMessages();
    EXPECT_EQ (told.times, 1);
    EXPECT_TRUE (properties.needsToBeSaved());
    return told;
}
} // namespace

TEST (FullDisk, EveryWriteLeavesThePreviousFileWholeAndSaysWhy)
{
    if (! SmallDisk::isInside())
    {
        EXPECT_TRUE (SmallDisk::runThisTestInside());
        return;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    SmallDisk disk (256 * 1024);
    const auto settings = disk / "Plivenna.settings";
    writeBytes (settings, handWrittenSettings (60000));

    // Room for any of these writes once, but not for a second copy beside the first.
    disk.fillUpTo (32 * 1024);
    const auto before = contentOf (disk.getFolder());

    struct Case
    {
        const char* what;
        juce::File written;
        std::function<juce::String()> write;
    };

    const Case cases[] {
        { "the start's rewrite of a settings file", settings, [&]
          {
              const auto checked = Settings::readCheckedFile (settings);
              EXPECT_FALSE (checked.failed()) << "the values are read all the same";
              EXPECT_GT (checked.values.size(), 0);
              return checked.notWritten;
          } },
        { "a delayed save of the settings", settings, [&] { return saveChangedValue (settings, true).message; } },
        { "the save at quit", settings, [&] { return saveChangedValue (settings, false).message; } },
        { "a kept copy of an unreadable list", disk / "Plivenna.pluginList.unreadable", [&]
          {
              juce::String error;
              EXPECT_EQ (UnreadableFiles::writeAside (disk / "Plivenna.pluginList", juce::String::repeatedString ("k", 60000), error),
                         juce::File());
              return error;
          } },
        { "the scan error log", settings, [&]
          {
              std::vector<ScanReport::Error> errors;
              errors.emplace_back (ScanReport::ScanError { FileScanResult::failed (juce::File ("/a.vst3"), juce::Time(), juce::RelativeTime(),
                                                                                   juce::String::repeatedString ("e", 60000)),
                                                           "File failed to scan." });
              return ScanReport::writeToFile (errors, settings).getErrorMessage();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto said = c.write();

        EXPECT_EQ (contentOf (disk.getFolder()), before) << "the disk holds what it held, and no temporary file";
        EXPECT_TRUE (said.contains ("\"" + c.written.getFullPathName() + "\" could not be saved: No space left on device")) << said;
    }
}

TEST (UserFileWriter, ASettingsFileThatIsALinkStaysALink)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;

    // Dotfiles kept elsewhere, linked into the settings folder by a relative link.
    const auto dotfiles = folder / "dotfiles";
    const auto config = folder / "config";
    ASSERT_TRUE (dotfiles.createDirectory() && config.createDirectory());
    const auto target = dotfiles.getChildFile ("Plivenna.settings");
    const auto link = config.getChildFile ("Plivenna.settings");
    ASSERT_EQ (::symlink ("../dotfiles/Plivenna.settings", link.getFullPathName().toRawUTF8()), 0);

    const std::function<void()> writes[] {
        // The start writes the file again in its own form...
        [&] { EXPECT_EQ (Settings::checkFile (link), juce::String()); },
        // ...and a save writes the changed values.
        [&]
        {
            juce::PropertiesFile properties (link, optionsFor (link));
            SettingsSaver saver (properties, 60000);
            properties.setValue ("changed", "1");
            EXPECT_TRUE (saver.saveIfNeeded());
        },
    };

    for (const auto& write : writes)
    {
        writeBytes (target, handWrittenSettings (100));
        write();

        EXPECT_TRUE (link.isSymbolicLink());
        EXPECT_EQ (link.getNativeLinkedTarget(), "../dotfiles/Plivenna.settings");
        EXPECT_NE (readBytes (target), handWrittenSettings (100)) << "written through the link";
        EXPECT_EQ (juce::PropertiesFile (link, optionsFor (link)).getValue ("uiScaleFactor"), "1.5");
        EXPECT_EQ (dotfiles.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1) << "no temporary file is left";
        EXPECT_EQ (config.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    }
}

TEST (UserFileWriter, WhatTheProgramKeepsInItsFolderIsTheUsersAlone)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder temporary;
    const auto previousMask = ::umask (022);

    // Made by an earlier version with the umask's modes.
    const auto folder = temporary / "Plivenna";
    ASSERT_TRUE (folder.getChildFile ("images").createDirectory());
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ (::chmod (folder.getChildFile ("images").getFullPathName().toRawUTF8(), 0755), 0);
    const auto settings = folder.getChildFile ("Plivenna.settings");
    writeBytes (settings, handWrittenSettings (10));
    ASSERT_EQ (modeOf (settings), 0644);

    EXPECT_TRUE (UserFileWriter::makePrivateFolder (folder).wasOk());
    EXPECT_TRUE (UserFileWriter::makePrivateFolder (temporary / "new/browser").wasOk());
    WebImageCache images (folder.getChildFile ("images"), {});
    EXPECT_EQ (Settings::checkFile (settings), juce::String());
    juce::String error;
    const auto kept = UnreadableFiles::writeAside (folder.getChildFile ("Plivenna.pluginList"), "<unreadable", error);
    const auto log = folder.getChildFile ("log.txt");
    EXPECT_TRUE (ScanReport::writeToFile ({}, log).wasOk());

    EXPECT_EQ (modeOf (folder), 0700);
    EXPECT_EQ (modeOf (temporary / "new/browser"), 0700);
    EXPECT_EQ (modeOf (folder.getChildFile ("images")), 0700);
    EXPECT_EQ (modeOf (settings), 0600);
    EXPECT_EQ (modeOf (kept), 0600);

    // A file saved where the user chose keeps the usual modes.
    EXPECT_EQ (modeOf (log), 0644);

    ::umask (previousMask);
}
