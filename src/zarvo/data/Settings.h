#pragma once

#include "zarvo/data/OutsideText.h"
#include "zarvo/data/PluginFormat.h"
#include "zarvo/data/PluginListText.h"

#include <juce_data_structures/juce_data_structures.h>

#include <memory>
#include <optional>

namespace zarvo
{

/** Typed access to the user's settings file, one getter and setter per key, and a change
    message of its own whenever the file's values change. Message thread, except for the
    search-path getters, which the property set's own lock makes safe on any thread. */
class Settings final : public juce::ChangeBroadcaster,
                       private juce::ChangeListener
{
public:
    /** The file belongs to the application's properties and must outlive this object. The
        settings are kept in `settingsFile`; by default in the properties file's own file. */
    explicit Settings (juce::PropertiesFile& properties, const juce::File& settingsFile = {});
    ~Settings() override;

    juce::File getSettingsFile() const;

    /** The values of a settings file as `readCheckedFile` leaves it, or why it is not read. */
    struct CheckedFile
    {
        juce::StringPairArray values { false };
        juce::String error;

        /** The keys whose value is JUCE's single-line text of an element of the file. */
        juce::StringArray keysOfElements;

        /** Why a file read whole could not be written again in the saver's layout (a full
            disk): its values are read all the same, and the file is left as it was. */
        juce::String notWritten;

        /** The plug-in list as read, when the file holds it in the list's own text: a start
            need not read that text again. */
        std::optional<PluginListText::Contents> pluginList;

        bool failed() const noexcept { return error.isNotEmpty(); }
    };

    /** Reads the settings file once, for the program to hold its values: JUCE's reader trusts
        the file and never returns from some damaged or hostile ones, so the file is read as
        outside XML within `fileLimits`, and a readable one is written again from what was
        read, in the layout of the settings' saver, unless it is in that layout already. The
        values are exactly those that JUCE's properties file reads from the file as it is then
        left, and reading it again leaves it as it is. A missing file has no values. */
    static CheckedFile readCheckedFile (const juce::File& file);

    /** readCheckedFile's reason for not reading the file; empty when it is read. */
    static juce::String checkFile (const juce::File& file);

    /** The settings hold the plug-in list: far more than 100,000 plug-ins fit. */
    static constexpr OutsideText::Limits fileLimits { 1024 * 1024 * 1024, 64, false };

    /** The most values a settings file holds; the program writes a few dozen. */
    static constexpr int maxValues = 1000;

    /** The values a stored number may take: the range that its settings page offers. The one
        rule for reading and writing such a number, so that the program uses what the page
        shows: a text that is not a number (NaN and infinities included) gives the default,
        any other number is clamped into the range. */
    struct NumberRange
    {
        double minimum, maximum, defaultValue;

        double constrain (double value) const;
        double read (const juce::String& storedText) const;
    };

    static constexpr NumberRange uiScaleFactorRange { 1.0, 2.0, 1.0 };
    static constexpr NumberRange scanTimeoutMsRange { 5000.0, 30000.0, 10000.0 };
    static constexpr NumberRange httpTimeoutMsRange { 30000.0, 200000.0, 120000.0 };

    std::unique_ptr<juce::XmlElement> getPluginListXml() const;
    void setPluginListXml (const juce::XmlElement& xml);

    /** The stored list as its text, for lists that write and read it themselves. */
    juce::String getPluginListXmlText() const;
    void setPluginListXmlText (const juce::String& text);

    std::unique_ptr<juce::XmlElement> getBrandListXml() const;
    void setBrandListXml (const juce::XmlElement& xml);
    std::unique_ptr<juce::XmlElement> getConfigXml() const;
    void setConfigXml (const juce::XmlElement& xml);
    std::unique_ptr<juce::XmlElement> getCreateEntryDefaultsXml() const;
    void setCreateEntryDefaultsXml (const juce::XmlElement& xml);
    void removeCreateEntryDefaults();

    /** Within uiScaleFactorRange, as every number below within its range: the getter and the
        setter clamp. */
    double getUiScaleFactor() const;
    void setUiScaleFactor (double factor);

    /** Only an edit of the file turns it on. */
    bool isLocalDevelopmentAvailable() const;
    bool isLocalDevelopment() const;
    void setLocalDevelopment (bool shouldUseLocalServer);

    juce::String getPluginListHeaderLayout() const;
    void setPluginListHeaderLayout (const juce::String& layout);
    juce::String getPluginFormatFilter() const;
    void setPluginFormatFilter (const juce::String& filter);

    bool isHttpLogging() const;
    void setHttpLogging (bool shouldLog);
    int getScanTimeoutMs() const;
    void setScanTimeoutMs (int timeoutMs);
    int getHttpTimeoutMs() const;
    void setHttpTimeoutMs (int timeoutMs);

    juce::FileSearchPath getLastPluginScanPathClap() const;
    void setLastPluginScanPathClap (const juce::FileSearchPath& path);
    juce::FileSearchPath getLastPluginScanPathKontakt() const;
    juce::FileSearchPath getLastPluginScanPathVst3() const;
    void setLastPluginScanPathVst3 (const juce::FileSearchPath& path);

    bool getAskToLeaveZarvoWebsite() const;
    void setAskToLeaveZarvoWebsite (bool shouldAsk);

private:
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    std::unique_ptr<juce::XmlElement> getXml (juce::StringRef key) const;
    void setXml (juce::StringRef key, const juce::XmlElement& xml);
    juce::FileSearchPath getSearchPath (juce::StringRef key, PluginFormat::Type format) const;
    double getNumber (juce::StringRef key, const NumberRange& range) const;
    void setNumber (juce::StringRef key, const NumberRange& range, double value);
    int getMilliseconds (juce::StringRef key, const NumberRange& range) const;
    void setMilliseconds (juce::StringRef key, const NumberRange& range, int value);

    juce::PropertiesFile& properties;
    const juce::File file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};

} // namespace zarvo
