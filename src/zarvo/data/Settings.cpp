#include "zarvo/data/Settings.h"

#include "zarvo/data/PluginListText.h"
#include "zarvo/data/SettingsSaver.h"
#include "zarvo/data/UserFileWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>

namespace zarvo
{

namespace
{
/** Collects written text with amortised growth. JUCE's memory stream grows by at most a
    megabyte at a time, which makes the text of a list of many thousands of plug-ins cost
    quadratic copying. */
class TextCollector final : public juce::OutputStream
{
public:
    void flush() override {}
    bool setPosition (juce::int64) override                 { return false; }
    juce::int64 getPosition() override                      { return static_cast<juce::int64> (text.size()); }
    bool write (const void* data, size_t numBytes) override { text.append (static_cast<const char*> (data), numBytes); return true; }

    juce::String toString() const                           { return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size())); }
    std::string_view getText() const noexcept               { return text; }

private:
    std::string text;
};

/** JUCE's parser reads an attribute's value by appending each piece between references to a
    string, measuring and copying the whole string again each time: a long value full of
    references (as JUCE's writer escapes every character that is not ASCII, and every
    ampersand) takes it quadratic time. In text that JUCE wrote a double quote only ever
    delimits an attribute's value. */
bool isCostlyForJuce (std::string_view juceText)
{
    constexpr uint64_t maxCost = 16 * 1024 * 1024;
    bool inValue = false;
    size_t start = 0;
    uint64_t references = 0;

    for (size_t i = 0; i < juceText.size(); ++i)
    {
        if (juceText[i] == '"')
        {
            if (inValue && references * (i - start) > maxCost)
                return true;

            inValue = ! inValue;
            start = i;
            references = 0;
        }
        else if (inValue && juceText[i] == '&')
        {
            ++references;
        }
    }

    return false;
}
} // namespace

namespace Keys
{
constexpr const char* pluginList = "pluginList";
constexpr const char* brandList = "brandList";
constexpr const char* config = "config";
constexpr const char* createEntryDefaults = "createEntryDefaults";
constexpr const char* uiScaleFactor = "uiScaleFactor";
constexpr const char* localDevelopmentAvailable = "localDevelopmentAvailable";
constexpr const char* localDevelopment = "localDevelopment";
constexpr const char* pluginListHeaderLayout = "pluginListHeaderLayout";
constexpr const char* pluginFormatFilter = "pluginFormatFilter";
constexpr const char* httpLogging = "httpLogging";
constexpr const char* scanTimeoutMs = "scanTimeoutMs";
constexpr const char* httpTimeoutMs = "httpTimeoutMs";
constexpr const char* scanPathClap = "lastPluginScanPath_CLAP";
constexpr const char* scanPathKontakt = "lastPluginScanPath_Kontakt";
constexpr const char* scanPathVst3 = "lastPluginScanPath_VST3";
constexpr const char* askToLeaveZarvoWebsite = "askToLeaveZarvoWebsite";
} // namespace Keys

Settings::Settings (juce::PropertiesFile& propertiesFile, const juce::File& settingsFile)
    : properties (propertiesFile),
      file (settingsFile != juce::File() ? settingsFile : propertiesFile.getFile())
{
    properties.addChangeListener (this);
}

Settings::~Settings()
{
    properties.removeChangeListener (this);
}

void Settings::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &properties)
        sendChangeMessage();
}

juce::File Settings::getSettingsFile() const
{
    return file;
}

namespace
{
/** The values of a settings file's text as JUCE's properties file takes them from its
    elements, or why the text is not read. */
struct ReadValues
{
    juce::StringPairArray values { false };

    /** The keys whose value is the text of an element, not of an attribute or a text. */
    juce::StringArray keysOfElements;

    juce::String error;
};

/** The text of an element as JUCE's property set keeps it, in one line without a header: its
    toString, without the quadratic growth of JUCE's memory stream. */
juce::String singleLineTextOf (const juce::XmlElement& element)
{
    TextCollector text;
    element.writeTo (text, juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return text.toString();
}

ReadValues readValues (const juce::String& text)
{
    const auto parsed = OutsideText::parseXml (text, Settings::fileLimits);

    if (parsed.failed())
        return { {}, {}, parsed.error };

    if (! parsed.element->hasTagName ("PROPERTIES"))
        return { {}, {}, "not a settings file (its element is <" + OutsideText::head (parsed.element->getTagName(), 100) + ">)" };

    // A value held as an element is JUCE's own text of that element; keys of another case are
    // other keys. A key named again takes its last value, as in JUCE's properties file, and
    // is an element's text only when that last value is.
    ReadValues read;

    for (auto* e : parsed.element->getChildWithTagNameIterator ("VALUE"))
    {
        const auto name = e->getStringAttribute ("name");

        if (name.isEmpty())
            continue;

        // Each value is looked up among the others as it is set.
        if (read.values.size() >= Settings::maxValues)
            return { {}, {}, "more than " + juce::String (Settings::maxValues) + " values" };

        const auto* child = e->getFirstChildElement();
        read.values.set (name, child != nullptr ? singleLineTextOf (*child) : e->getStringAttribute ("val"));
        read.keysOfElements.removeString (name);

        if (child != nullptr && ! child->isTextElement())
            read.keysOfElements.add (name);
    }

    return read;
}

/** JUCE's properties file saves a value that is XML as an element, and reads back that
    element's single-line text. A plug-in list held in an attribute as a text of XML (JUCE's
    text of the list, in one line or with its header and line breaks) is taken as that line
    here: the saver writes the list's line as it is, so that the file written again reads back
    the same, where the element it parses to would go out in lines and come back in one. */
void takeListTextAsElement (ReadValues& read)
{
    if (read.keysOfElements.contains (Keys::pluginList) || ! read.values.containsKey (Keys::pluginList))
        return;

    if (const auto parsed = OutsideText::parseXml (read.values[Keys::pluginList], Settings::fileLimits); ! parsed.failed())
    {
        read.values.set (Keys::pluginList, singleLineTextOf (*parsed.element));
        read.keysOfElements.add (Keys::pluginList);
    }
}

/** The values in the saver's layout. Only the plug-in list's element text goes out as it is:
    it is JUCE's text of an element that was read as outside XML. */
juce::Result writeValues (const ReadValues& read, TextCollector& written)
{
    return SettingsSaver::writeXml (read.values, written,
                                    [&read] (const juce::String& key, const juce::String&)
                                    { return key == Keys::pluginList && read.keysOfElements.contains (key); });
}

/** The file as the saver writes it, read without an element tree of the plug-in list: the
    list is most of the file, and building and writing back a tree of a hundred thousand
    entries is what a start spent most of its time on. The list's line must be in the list's
    own shape; the rest of the file, with an empty list in its place, must be the saver's text
    of its values. The list's text is then moved to the front of the file's own buffer, which
    becomes the list's value: every fresh copy of tens of megabytes costs as much again in page
    faults. Anything else is left to the full check, with the text as it was. */
std::optional<Settings::CheckedFile> readSaversLayout (juce::String& text)
{
    constexpr std::string_view listStart = "\r\n  <VALUE name=\"pluginList\">";
    constexpr std::string_view valueEnd = "</VALUE>\r\n";

    const std::string_view file (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto at = file.find (listStart);

    if (at == std::string_view::npos || file.find (listStart, at + 1) != std::string_view::npos || isCostlyForJuce (file))
        return std::nullopt;

    const auto begin = at + listStart.size();
    const auto end = file.find (valueEnd, begin);

    if (end == std::string_view::npos)
        return std::nullopt;

    const auto emptyList = PluginListText::write ({});
    std::string rest;
    rest.reserve (file.size() - (end - begin) + emptyList.getNumBytesAsUTF8());
    rest.append (file.substr (0, begin)).append (emptyList.toRawUTF8()).append (file.substr (end));

    auto read = readValues (OutsideText::copyOfValidUtf8 (rest.data(), rest.size()));

    if (read.error.isNotEmpty() || ! read.keysOfElements.contains (Keys::pluginList) || read.values[Keys::pluginList] != emptyList)
        return std::nullopt;

    TextCollector again;

    if (writeValues (read, again).failed() || again.getText() != rest)
        return std::nullopt;

    // The file's text is this object's alone once it has room for itself.
    const auto length = end - begin;
    text.preallocateBytes (file.size());
    auto* buffer = text.getCharPointer().getAddress();
    std::memmove (buffer, buffer + begin, length);
    buffer[length] = 0;

    // Only text in the list's own shape is taken as it is: it is JUCE's text of its element.
    auto list = PluginListText::readExact (text);

    if (! list.has_value())
    {
        // The file's text again: only its front was written over, and the rest holds it.
        std::memmove (buffer + begin, buffer, length);
        std::memcpy (buffer, rest.data(), begin);
        return std::nullopt;
    }

    read.values.set (Keys::pluginList, std::move (text));
    Settings::CheckedFile checked { std::move (read.values), {}, std::move (read.keysOfElements) };
    checked.pluginList = std::move (list);
    return checked;
}
} // namespace

juce::String Settings::checkFile (const juce::File& file)
{
    return readCheckedFile (file).error;
}

Settings::CheckedFile Settings::readCheckedFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    auto text = OutsideText::readFile (file, fileLimits.maxBytes);

    if (text.failed())
        return { {}, text.error };

    if (auto checked = readSaversLayout (text.text))
        return std::move (*checked);

    auto read = readValues (text.text);

    if (read.error.isNotEmpty())
        return { {}, read.error };

    takeListTextAsElement (read);

    // JUCE's reader must only ever see text that JUCE wrote: the values go back in the saver's
    // layout, and the file is replaced when that text differs from it. A file the saver wrote
    // stays as it is.
    TextCollector written;

    if (const auto result = writeValues (read, written); result.failed())
        return { {}, result.getErrorMessage() };

    if (isCostlyForJuce (written.getText()))
        return { {}, "holds a value too long to read" };

    if (written.getText() == std::string_view (text.text.toRawUTF8(), text.text.getNumBytesAsUTF8()))
        return { std::move (read.values), {}, std::move (read.keysOfElements) };

    // What the program holds is what the new text gives, which is what JUCE and the next
    // start read from it: a value that the layout writes as an element comes back as JUCE's
    // text of it. That text, read again, must be written the same.
    auto reread = readValues (written.toString());
    TextCollector again;

    if (reread.error.isNotEmpty() || writeValues (reread, again).failed() || again.getText() != written.getText())
        return { {}, "cannot be written again in the settings' own form" };

    // The values are sound: a file that cannot be written again is read all the same and left
    // as it was, and the program goes on with what it read.
    if (const auto saved = UserFileWriter::replace (file, written.getText().data(), written.getText().size()); saved.failed())
        return { std::move (reread.values), {}, std::move (reread.keysOfElements), saved.getErrorMessage() };

    juce::Logger::writeToLog ("Settings: the settings file " + file.getFullPathName() + " is written again in its own form");
    return { std::move (reread.values), {}, std::move (reread.keysOfElements) };
}

std::unique_ptr<juce::XmlElement> Settings::getXml (juce::StringRef key) const
{
    const auto text = properties.getValue (key);

    if (text.isEmpty())
        return nullptr;

    auto parsed = OutsideText::parseXml (text, fileLimits);

    if (parsed.failed())
        juce::Logger::writeToLog ("Settings: the stored value of " + juce::String (key) + " is not read: "
                                  + OutsideText::head (parsed.error, 200));

    return std::move (parsed.element);
}

void Settings::setXml (juce::StringRef key, const juce::XmlElement& xml)
{
    // The same single-line text without a header that the property set would make itself.
    properties.setValue (key, singleLineTextOf (xml));
}

double Settings::NumberRange::constrain (double value) const
{
    if (! std::isfinite (value))
        return defaultValue;

    return juce::jlimit (minimum, maximum, value);
}

double Settings::NumberRange::read (const juce::String& storedText) const
{
    // The whole text must be the number: JUCE's own reading takes "abc" as 0 and "NaN" as NaN.
    const auto text = storedText.trim();
    const auto* begin = text.toRawUTF8();
    const auto* end = begin + text.getNumBytesAsUTF8();
    double value = 0.0;
    const auto [rest, error] = std::from_chars (begin, end, value);

    if (text.isEmpty() || error != std::errc() || rest != end)
        return defaultValue;

    return constrain (value);
}

double Settings::getNumber (juce::StringRef key, const NumberRange& range) const
{
    return range.read (properties.getValue (key));
}

void Settings::setNumber (juce::StringRef key, const NumberRange& range, double value)
{
    properties.setValue (key, range.constrain (value));
}

int Settings::getMilliseconds (juce::StringRef key, const NumberRange& range) const
{
    return juce::roundToInt (getNumber (key, range));
}

void Settings::setMilliseconds (juce::StringRef key, const NumberRange& range, int value)
{
    properties.setValue (key, juce::roundToInt (range.constrain ((double) value)));
}

juce::FileSearchPath Settings::getSearchPath (juce::StringRef key, PluginFormat::Type format) const
{
    return juce::FileSearchPath (properties.getValue (key, PluginFormat::getDefaultSearchPaths (format).toString()));
}

std::unique_ptr<juce::XmlElement> Settings::getPluginListXml() const          { return getXml (Keys::pluginList); }
void Settings::setPluginListXml (const juce::XmlElement& xml)                 { setXml (Keys::pluginList, xml); }
juce::String Settings::getPluginListXmlText() const                           { return properties.getValue (Keys::pluginList); }
void Settings::setPluginListXmlText (const juce::String& text)                { properties.setValue (Keys::pluginList, text); }
std::unique_ptr<juce::XmlElement> Settings::getBrandListXml() const           { return getXml (Keys::brandList); }
void Settings::setBrandListXml (const juce::XmlElement& xml)                  { setXml (Keys::brandList, xml); }
std::unique_ptr<juce::XmlElement> Settings::getConfigXml() const              { return getXml (Keys::config); }
void Settings::setConfigXml (const juce::XmlElement& xml)                     { setXml (Keys::config, xml); }
std::unique_ptr<juce::XmlElement> Settings::getCreateEntryDefaultsXml() const { return getXml (Keys::createEntryDefaults); }
void Settings::setCreateEntryDefaultsXml (const juce::XmlElement& xml)        { setXml (Keys::createEntryDefaults, xml); }
void Settings::removeCreateEntryDefaults()                                    { properties.removeValue (Keys::createEntryDefaults); }

double Settings::getUiScaleFactor() const              { return getNumber (Keys::uiScaleFactor, uiScaleFactorRange); }
void Settings::setUiScaleFactor (double factor)        { setNumber (Keys::uiScaleFactor, uiScaleFactorRange, factor); }

bool Settings::isLocalDevelopmentAvailable() const     { return properties.getBoolValue (Keys::localDevelopmentAvailable, false); }
bool Settings::isLocalDevelopment() const              { return properties.getBoolValue (Keys::localDevelopment, false); }
void Settings::setLocalDevelopment (bool b)            { properties.setValue (Keys::localDevelopment, b); }

juce::String Settings::getPluginListHeaderLayout() const                 { return properties.getValue (Keys::pluginListHeaderLayout); }
void Settings::setPluginListHeaderLayout (const juce::String& layout)    { properties.setValue (Keys::pluginListHeaderLayout, layout); }
juce::String Settings::getPluginFormatFilter() const                     { return properties.getValue (Keys::pluginFormatFilter); }
void Settings::setPluginFormatFilter (const juce::String& filter)        { properties.setValue (Keys::pluginFormatFilter, filter); }

bool Settings::isHttpLogging() const                   { return properties.getBoolValue (Keys::httpLogging, false); }
void Settings::setHttpLogging (bool b)                 { properties.setValue (Keys::httpLogging, b); }
int Settings::getScanTimeoutMs() const                 { return getMilliseconds (Keys::scanTimeoutMs, scanTimeoutMsRange); }
void Settings::setScanTimeoutMs (int ms)               { setMilliseconds (Keys::scanTimeoutMs, scanTimeoutMsRange, ms); }
int Settings::getHttpTimeoutMs() const                 { return getMilliseconds (Keys::httpTimeoutMs, httpTimeoutMsRange); }
void Settings::setHttpTimeoutMs (int ms)               { setMilliseconds (Keys::httpTimeoutMs, httpTimeoutMsRange, ms); }

juce::FileSearchPath Settings::getLastPluginScanPathClap() const                 { return getSearchPath (Keys::scanPathClap, PluginFormat::Type::CLAP); }
void Settings::setLastPluginScanPathClap (const juce::FileSearchPath& path)     { properties.setValue (Keys::scanPathClap, path.toString()); }
juce::FileSearchPath Settings::getLastPluginScanPathKontakt() const              { return getSearchPath (Keys::scanPathKontakt, PluginFormat::Type::Kontakt); }
juce::FileSearchPath Settings::getLastPluginScanPathVst3() const                 { return getSearchPath (Keys::scanPathVst3, PluginFormat::Type::VST3); }
void Settings::setLastPluginScanPathVst3 (const juce::FileSearchPath& path)     { properties.setValue (Keys::scanPathVst3, path.toString()); }

bool Settings::getAskToLeaveZarvoWebsite() const       { return properties.getBoolValue (Keys::askToLeaveZarvoWebsite, true); }
void Settings::setAskToLeaveZarvoWebsite (bool b)      { properties.setValue (Keys::askToLeaveZarvoWebsite, b); }

} // namespace zarvo
