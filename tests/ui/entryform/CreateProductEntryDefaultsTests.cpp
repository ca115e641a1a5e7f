/*
 * Checks how CreateProductEntryDefaults turns its ten optional ticks, four for operating systems
 * and six for plug-in formats, into XML and back. Writing is compared against one header-less line
 * of text. Reading goes through a table of documents, each starting from the same state. A round
 * trip compares every tick by name. The helper ticksOf renders the state so that an unset tick
 * reads as "-" and a set one as name=value, in index order.
 */
#include "zarvo/ui/entryform/CreateProductEntryDefaults.h"

#include <gtest/gtest.h>

using zarvo::CreateProductEntryDefaults;
using System = CreateProductEntryDefaults::OperatingSystem;
using Format = CreateProductEntryDefaults::Format;

namespace
{
juce::String toText (const CreateProductEntryDefaults& defaults)
{
    // Single-line and without a header, so the expected strings carry neither an XML declaration
    // nor line breaks.
    return defaults.toXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
}

/** The ticks as "name=value" for the ticks that are set, "-" for the rest. */
juce::String ticksOf (const CreateProductEntryDefaults& defaults)
{
    juce::StringArray texts;

    const auto add = [&] (juce::StringRef name, const std::optional<bool>& tick)
    {
        texts.add (tick.has_value() ? juce::String (name) + "=" + (*tick ? "1" : "0") : juce::String ("-"));
    };

    // Casting each index back to the enum walks the systems before the formats, the same order in
    // which the attributes are written.
    for (int i = 0; i < (int) System::count; ++i)
        add (CreateProductEntryDefaults::getAttributeName ((System) i), defaults[(System) i]);

    for (int i = 0; i < (int) Format::count; ++i)
        add (CreateProductEntryDefaults::getAttributeName ((Format) i), defaults[(Format) i]);

    return texts.joinIntoString (" ");
}
} // namespace

TEST (CreateProductEntryDefaults, WritesBothChildrenWithEveryAttributeInOrder)
{
    CreateProductEntryDefaults defaults;
    // Mac and the four formats left unset are still written, as "0", so the output names every
    // attribute.
    defaults[System::windows] = true;
    defaults[System::macArm] = true;
    defaults[System::linux] = false;
    defaults[Format::vst] = true;
    defaults[Format::standalone] = true;

    EXPECT_EQ (toText (defaults),
               R"(<CreateProductEntryDefaults><OperatingSystems windows="1" mac="0" macArm="1" linux="0"/>)"
               R"(<PluginFormats vst3="0" vst="1" au="0" clap="0" aax="0" standalone="1"/></CreateProductEntryDefaults>)");
}

TEST (CreateProductEntryDefaults, ReadsWhatItNamesAndLeavesTheRestEmpty)
{
    // Each row holds the document, whether fromXml should accept it, and the ticks it should
    // leave. An accepted element clears the ticks it does not name, so the empty element yields
    // ten dashes even though mac started set. The lowercase tag is still accepted. Values such as
    // "yes" and "t" read as set, while "no" and an empty value read as clear.
    const struct
    {
        const char* xml;
        bool accepted;
        const char* ticks;
    } cases[] {
        { R"(<CreateProductEntryDefaults><OperatingSystems windows="1" mac="0" macArm="1" linux="0"/><PluginFormats vst3="0" vst="1" au="0" clap="1" aax="0" standalone="1"/></CreateProductEntryDefaults>)",
          true, "windows=1 mac=0 macArm=1 linux=0 vst3=0 vst=1 au=0 clap=1 aax=0 standalone=1" },
        { R"(<CreateProductEntryDefaults/>)", true, "- - - - - - - - - -" },
        { R"(<createproductentrydefaults><PluginFormats clap="yes" aax="t" au="no"/></createproductentrydefaults>)",
          true, "- - - - - - au=0 clap=1 aax=1 -" },
        { R"(<CreateProductEntryDefaults><OperatingSystems mac="1" linux=""/></CreateProductEntryDefaults>)",
          true, "- mac=1 - linux=0 - - - - - -" },
        { R"(<Defaults><OperatingSystems windows="1"/></Defaults>)", false, "- mac=1 - - - - - - - -" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        const auto xml = juce::parseXML (c.xml);
        ASSERT_NE (xml, nullptr);

        // A refused element changes nothing: start from a tick it would otherwise clear.
        CreateProductEntryDefaults defaults;
        defaults[System::mac] = true;

        EXPECT_EQ (defaults.fromXml (*xml), c.accepted);
        EXPECT_EQ (ticksOf (defaults), c.ticks);
    }
}

TEST (CreateProductEntryDefaults, RoundTrip)
{
    // Stepping by 37 samples 28 of the 1024 patterns, with bits 0-3 for the systems and bits 4-9
    // for the formats. For 37 (binary 100101) that sets windows and macArm, plus vst, since 37 >>
    // 4 is 2.
    for (int bits = 0; bits < (1 << 10); bits += 37)
    {
        CreateProductEntryDefaults written;

        for (int i = 0; i < 4; ++i)
            written[(System) i] = ((bits >> i) & 1) != 0;

        for (int i = 0; i < 6; ++i)
            written[(Format) i] = ((bits >> (4 + i)) & 1) != 0;

        // Every tick of written is set, so matching ticksOf output shows that no tick was lost or
        // read back as unset.
        CreateProductEntryDefaults read;
        ASSERT_TRUE (read.fromXml (*juce::parseXML (toText (written))));
        EXPECT_EQ (ticksOf (read), ticksOf (written));
    }
}
