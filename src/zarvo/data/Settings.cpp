#include "zarvo/data/Settings.h"

#include <charconv>
#include <cmath>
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

private:
    std::string text;
};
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

Settings::Settings (juce::PropertiesFile& propertiesFile)
    : properties (propertiesFile)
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
    return properties.getFile();
}

juce::String Settings::checkFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return {};

    const auto text = OutsideText::readFile (file, fileLimits.maxBytes);

    if (text.failed())
        return text.error;

    const std::string_view bytes (text.text.toRawUTF8(), text.text.getNumBytesAsUTF8());

    // JUCE first tries a binary form, chosen by the first four bytes, then reads only the first
    // 8192 bytes to see the root element's name, cutting them wherever they end.
    const auto start = bytes.find_first_not_of (" \t\r\n");

    if (start == std::string_view::npos || bytes[start] != '<')
        return "not an XML file";

    const auto root = bytes.find ("<PROPERTIES");
    const auto rootEnd = root == std::string_view::npos ? root : bytes.find ('>', root);

    if (rootEnd == std::string_view::npos || rootEnd >= 8000)
        return "no settings element at its start";

    return OutsideText::checkXml (bytes.data(), bytes.size(), fileLimits);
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
    TextCollector out;
    xml.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
    properties.setValue (key, out.toString());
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
