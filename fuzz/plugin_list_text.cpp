// The stored plug-in list's text: the list's own reader, and the outside XML reader behind it
// for other shapes. Text that the exact reader takes must be JUCE's own single-line text of
// the element it holds, and hold the list that reading that element gives: anything else
// traps.
#include "FuzzSupport.h"

#include "zarvo/data/OutsideText.h"
#include "zarvo/data/PluginList.h"
#include "zarvo/data/PluginListText.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = zarvo::OutsideText::fromUtf8Replacing (zarvo::fuzz::text (data), size);

    {
        zarvo::PluginList list;
        list.fromXmlText (text);
        list.toXmlText();
    }

    if (auto exact = zarvo::PluginListText::readExact (text))
    {
        auto parsed = zarvo::OutsideText::parseXml (text, { 1024 * 1024 * 1024, 64 });
        zarvo::fuzz::failWhen (parsed.failed(), "the exact reader takes text that is not XML");
        zarvo::fuzz::failWhen (parsed.element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) != text,
                               "the exact reader takes text that JUCE writes otherwise");

        zarvo::PluginList fromElement, fromExact;
        fromElement.fromXml (*parsed.element);
        fromExact.fromXmlText (std::move (*exact));
        zarvo::fuzz::failWhen (fromElement.toXmlText() != fromExact.toXmlText(), "the exact reader reads another list than JUCE's element");
    }

    zarvo::fuzz::deliverMessages();
    return 0;
}
