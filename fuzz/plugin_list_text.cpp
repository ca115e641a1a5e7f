// The stored plug-in list's text: the list's own reader, and the outside XML reader behind it
// for other shapes.
#include "FuzzSupport.h"

#include "zarvo/data/OutsideText.h"
#include "zarvo/data/PluginList.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto text = zarvo::OutsideText::fromUtf8Replacing (zarvo::fuzz::text (data), size);

    {
        zarvo::PluginList list;
        list.fromXmlText (text);
        list.toXmlText();
    }

    zarvo::fuzz::deliverMessages();
    return 0;
}
