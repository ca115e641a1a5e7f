// The stored plug-in list's text: the list's own reader, and the outside XML reader behind it
// for other shapes. Text that the exact reader takes must be JUCE's own single-line text of
// the element it holds, and hold the list that reading that element gives: anything else
// traps.
#include "FuzzSupport.h"

#include "zarvo/data/OutsideText.h"
#include "zarvo/data/PluginList.h"
#include "zarvo/data/PluginListText.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void failWhen (bool failed, const char* what)
{
    if (! failed)
        return;

    std::fprintf (stderr, "plugin_list_text: %s\n", what);
    std::abort();
}
} // namespace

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
        failWhen (parsed.failed(), "the exact reader takes text that is not XML");
        failWhen (parsed.element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) != text,
                  "the exact reader takes text that JUCE writes otherwise");

        zarvo::PluginList fromElement, fromExact;
        fromElement.fromXml (*parsed.element);
        fromExact.fromXmlText (std::move (*exact));
        failWhen (fromElement.toXmlText() != fromExact.toXmlText(), "the exact reader reads another list than JUCE's element");
    }

    zarvo::fuzz::deliverMessages();
    return 0;
}
