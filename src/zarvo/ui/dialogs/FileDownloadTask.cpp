#include "zarvo/ui/dialogs/FileDownloadTask.h"

#include "zarvo/web/WebDownload.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarvo
{

namespace
{
constexpr size_t bufferSize = 0x8000;

// Room for the temporary name's prefix and suffix within the 255 bytes of a file name.
constexpr int maxFileNameBytes = 200;

/** The bytes that "%XX" escapes stand for. */
juce::MemoryBlock percentDecode (const juce::String& text)
{
    juce::MemoryOutputStream bytes;
    const auto* raw = text.toRawUTF8();
    const auto length = text.getNumBytesAsUTF8();

    for (size_t i = 0; i < length; ++i)
    {
        auto byte = (unsigned char) raw[i];

        if (byte == '%' && i + 2 < length)
        {
            const auto high = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) raw[i + 1]);
            const auto low  = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) raw[i + 2]);

            if (high >= 0 && low >= 0)
            {
                byte = (unsigned char) ((high << 4) | low);
                i += 2;
            }
        }

        bytes.writeByte ((char) byte);
    }

    return bytes.getMemoryBlock();
}

/** Characters that show nothing or change how the rest shows: controls, bidirectional
    controls (a right-to-left override makes "fdp.sh" read "hs.pdf"), zero-width and other
    format characters, separators other than the space (a no-break or ideographic space
    looks like one but is not), surrogates and non-characters; of Unicode 15.1's categories,
    all of Cc, Cf, Cs, Zl and Zp, and all of Zs but U+0020. Also every character that Unicode
    leaves unshown by default (the Hangul fillers, the combining grapheme joiner, variation
    selectors), the blank Braille pattern, which draws as a space that is not one, and the
    number signs that draw only with the digits after them (which the next character may not
    be). */
bool isShownInAName (juce::juce_wchar c) noexcept
{
    return ! (c < 0x20 || (c >= 0x7f && c <= 0x9f)
              || c == 0xa0 || c == 0xad || c == 0x34f || c == 0x61c
              || (c >= 0x600 && c <= 0x605) || c == 0x6dd || c == 0x70f
              || c == 0x890 || c == 0x891 || c == 0x8e2
              || c == 0x115f || c == 0x1160 || c == 0x1680 || c == 0x17b4 || c == 0x17b5
              || (c >= 0x180b && c <= 0x180f)
              || (c >= 0x2000 && c <= 0x200f) || (c >= 0x2028 && c <= 0x202f)
              || (c >= 0x205f && c <= 0x206f) || c == 0x2800 || c == 0x3000 || c == 0x3164
              || (c >= 0xfe00 && c <= 0xfe0f) || c == 0xfeff || c == 0xffa0
              || (c >= 0xd800 && c <= 0xdfff) || (c >= 0xfdd0 && c <= 0xfdef)
              || (c >= 0xfff0 && c <= 0xfffb) || (c & 0xfffe) == 0xfffe
              || c == 0x110bd || c == 0x110cd || (c >= 0x13430 && c <= 0x1343f)
              || (c >= 0x1bca0 && c <= 0x1bca3)
              || (c >= 0x1d173 && c <= 0x1d17a)
              || (c >= 0xe0000 && c <= 0xe0fff) || c > 0x10ffff);
}

/** The bytes read as UTF-8: each byte that is not part of a valid sequence becomes "_",
    and every character that `isShownInAName` refuses is dropped. */
juce::String toPrintableText (const juce::MemoryBlock& block)
{
    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    const auto size = block.getSize();
    juce::String text;

    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        size_t length = 0;
        juce::juce_wchar c = 0;
        juce::juce_wchar minimum = 0;

        if (lead < 0x80)                     { length = 1; c = lead; }
        else if (lead >= 0xc2 && lead < 0xe0) { length = 2; c = lead & 0x1f; minimum = 0x80; }
        else if (lead >= 0xe0 && lead < 0xf0) { length = 3; c = lead & 0x0f; minimum = 0x800; }
        else if (lead >= 0xf0 && lead < 0xf5) { length = 4; c = lead & 0x07; minimum = 0x10000; }

        bool valid = length > 0 && i + length <= size;

        for (size_t k = 1; valid && k < length; ++k)
        {
            valid = (bytes[i + k] & 0xc0) == 0x80;
            c = (c << 6) | (bytes[i + k] & 0x3f);
        }

        valid = valid && c >= minimum && c <= 0x10ffff && ! (c >= 0xd800 && c <= 0xdfff);

        if (! valid)
        {
            text << '_';
            ++i;
            continue;
        }

        if (isShownInAName (c))
            text << juce::String::charToString (c);

        i += length;
    }

    return text;
}

juce::String limitLength (juce::String name)
{
    // Shortens before the extension, the way JUCE's legal-name rule does by characters.
    while (name.getNumBytesAsUTF8() > (size_t) maxFileNameBytes)
    {
        const auto lastDot = name.lastIndexOfChar ('.');

        if (lastDot > 0 && name.length() - lastDot <= 12)
            name = name.substring (0, lastDot - 1) + name.substring (lastDot);
        else
            name = name.dropLastCharacters (1);
    }

    return name;
}
} // namespace

//==============================================================================
juce::String FileDownloadTask::getFileNameFor (const juce::URL& url)
{
    // The address without parameters or anchor; its path starts after the authority.
    const auto address = url.toString (false);
    const auto schemeEnd = address.indexOf ("://");
    const auto afterScheme = schemeEnd < 0 ? address : address.substring (schemeEnd + 3);
    const auto pathStart = afterScheme.indexOfChar ('/');
    const auto path = pathStart < 0 ? juce::String() : afterScheme.substring (pathStart);
    const auto segment = path.fromLastOccurrenceOf ("/", false, false);

    // A leading dot would hide the file.
    auto name = juce::File::createLegalFileName (toPrintableText (percentDecode (segment))).trim();
    name = limitLength (name.trimCharactersAtStart (". ").trim());

    if (name.isEmpty())
        return "download";

    return name;
}

bool FileDownloadTask::isNameTaken (const juce::File& file)
{
    // A symbolic link takes its name even when it leads nowhere: exists() follows it.
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0;
}

juce::File FileDownloadTask::getFreeName (const juce::File& wanted)
{
    if (! isNameTaken (wanted))
        return wanted;

    const auto extension = wanted.getFileExtension();
    auto stem = wanted.getFileNameWithoutExtension();
    int number = 2;

    // "Setup (2)" counts on as "Setup (3)", not "Setup (2) (2)".
    if (stem.endsWithChar (')'))
    {
        const auto open = stem.lastIndexOf (" (");
        const auto digits = open < 0 ? juce::String() : stem.substring (open + 2, stem.length() - 1);

        if (digits.isNotEmpty() && digits.containsOnly ("0123456789") && digits.length() < 9)
        {
            number = digits.getIntValue() + 1;
            stem = stem.substring (0, open);
        }
    }

    for (;; ++number)
    {
        const auto candidate = wanted.getSiblingFile (stem + " (" + juce::String (number) + ")" + extension);

        if (! isNameTaken (candidate))
            return candidate;
    }
}

//==============================================================================
FileDownloadTask::FileDownloadTask (const juce::URL& urlToDownload, const juce::File& targetFile, juce::URL::DownloadTaskListener& listenerToUse)
    : juce::Thread ("FileDownload"),
      url (urlToDownload),
      listener (listenerToUse),
      output (std::make_unique<UserFileWriter> (targetFile, UserFileWriter::Access::usual, UserFileWriter::Mode::newFile))
{
    targetLocation = targetFile;
    startThread();
}

FileDownloadTask::~FileDownloadTask()
{
    // The transfer sees it many times a second, also while it waits for a name look-up.
    stopThread (-1);

    // Removes the temporary file unless it was kept.
    output.reset();
}

juce::String FileDownloadTask::getFailureReason() const
{
    const juce::ScopedLock lock (reasonLock);
    return failureReason;
}

void FileDownloadTask::fail (const juce::String& reason)
{
    const juce::ScopedLock lock (reasonLock);

    if (failureReason.isEmpty())
        failureReason = reason;

    error = true;
}

void FileDownloadTask::run()
{
    if (output->getStatus().failed())
        fail ("Cannot write to the folder " + targetLocation.getParentDirectory().getFullPathName() + ": "
              + output->getStatus().getErrorMessage());
    else
        transfer();

    finished = true;

    if (! threadShouldExit())
        listener.finished (this, ! error);
}

void FileDownloadTask::transfer()
{
    // No bound on the whole: an installer takes as long as the line needs. What ends a
    // download that does not move is the stall time-out, look-up and connecting included.
    auto request = WebDownload::makeRequest (url, WebTransfer::Clock::time_point::max(), (size_t) std::numeric_limits<int64_t>::max());
    auto lastMove = WebTransfer::Clock::now();
    int64_t lastReceived = -1;
    bool stalled = false;

    request.receiveBody = [this] (const char* data, size_t size)
    {
        if (! output->write (data, size))
        {
            fail (output->getStatus().getErrorMessage());
            return false;
        }

        downloaded += (juce::int64) size;
        return true;
    };

    request.keepGoing = [&] (int64_t received, int64_t announced)
    {
        const auto now = WebTransfer::Clock::now();

        if (received != lastReceived)
        {
            lastReceived = received;
            lastMove = now;
            contentLength = announced > 0 ? announced : -1;
            listener.progress (this, received, contentLength);
        }

        stalled = now - lastMove >= std::chrono::milliseconds (stallTimeoutMs);
        return ! (stalled || threadShouldExit());
    };

    const auto answer = WebTransfer::perform (request);
    httpCode = answer.statusCode;
    const auto seconds = juce::String (stallTimeoutMs / 1000);

    if (answer.statusCode == 0)
        fail (stalled ? "The server did not answer within " + seconds + " seconds" : juce::String ("Cannot connect to the server"));
    else if (answer.statusCode < 200 || answer.statusCode > 299)
        fail ("The server answered with the status " + juce::String (answer.statusCode));
    else if (stalled)
        fail ("The download stopped: nothing arrived for " + seconds + " seconds");
    else if (contentLength > 0 && downloaded < contentLength)
        fail ("The download ended after " + juce::String (downloaded) + " of " + juce::String (contentLength) + " bytes");
    else if (answer.outcome != WebTransfer::Outcome::complete)
        fail ("The connection failed during the download");

    // On this thread: the sync may take a while, the rename at the keep is quick.
    if (! error)
        if (const auto written = output->finishWriting(); written.failed())
            fail (written.getErrorMessage());
}

juce::Result FileDownloadTask::keepDownloadedFile()
{
    jassert (isFinished() && ! hadError() && ! kept);

    if (! isFinished() || hadError() || kept)
        return juce::Result::fail ("The download has not succeeded");

    int names = 0;
    const auto saved = output->commitAsNewFile ([&names] (const juce::File& taken)
    {
        return ++names < 1000 ? getFreeName (taken) : juce::File();
    });

    if (saved.failed())
        return saved;

    kept = true;
    targetLocation = output->getTarget();
    return saved;
}

} // namespace zarvo
