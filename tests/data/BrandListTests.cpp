/*
 * Checks BrandList's XML form, which is sorted by id and read back. Also checks update, which
 * replaces entries, returns the ids it already held and posts a change message on every call, even
 * an empty one. Each test starts a JUCE GUI initialiser because change messages are delivered only
 * by pumping the message loop.
 */
#include "DataTestHelpers.h"

#include "zarvo/data/BrandList.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
BrandEntry brand (int id, const juce::String& name)
{
    BrandEntry entry;
    entry.pdbDevId = id;
    entry.brand = name;
    entry.pdbDevName = "db " + name;
    return entry;
}
} // namespace

TEST (BrandList, XmlInIdOrder)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    BrandList list (nullptr);
    // The ids are given out of order, and toXml is expected to write them as 7, 42, 100.
    list.update ({ { 42, brand (42, "B") }, { 7, brand (7, "A") }, { 100, brand (100, "C") } });

    const auto xml = list.toXml();
    ASSERT_EQ (xml->getNumChildElements(), 3);
    const int expectedIds[] = { 7, 42, 100 };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), "BrandInformation");
        EXPECT_EQ (xml->getChildElement (i)->getChildByName ("BrandEntry")->getIntAttribute ("pdbDevId"), expectedIds[i]);
    }

    BrandList read (nullptr);
    ASSERT_TRUE (read.fromXml (*xml));
    ASSERT_EQ (read.getBrands().size(), 3u);
    EXPECT_EQ (read.getBrands().at (42).brand, "B");
    // pdbDevName is not part of the XML, so it reads back empty.
    EXPECT_TRUE (read.getBrands().at (42).pdbDevName.isEmpty());

    // An element named BrandList is not accepted.
    EXPECT_FALSE (read.fromXml (juce::XmlElement ("BrandList")));

    const auto twice = juce::parseXML (R"(<Brands><BrandInformation><BrandEntry pdbDevId="5" brand="first"/></BrandInformation>
        <Other/><BrandInformation><BrandEntry pdbDevId="5" brand="second"/></BrandInformation></Brands>)");
    // Reading into a list that already holds three brands adds to it, giving 4. The later entry
    // with id 5 wins, and the <Other/> element is passed over.
    ASSERT_TRUE (read.fromXml (*twice));
    EXPECT_EQ (read.getBrands().size(), 4u);
    EXPECT_EQ (read.getBrands().at (5).brand, "second");
}

TEST (BrandList, UpdateAndFind)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    BrandList list (nullptr);
    ChangeCounter changes (list);
    list.update ({ { 7, brand (7, "Old") } });
    // The first update's change is delivered here, and the counter is then reset so that only
    // later changes count.
    pumpMessages();
    changes.count = 0;

    const auto known = list.update ({ { 7, brand (7, "New") }, { 9, brand (9, "Nine") } });
    // Only 7 is returned, since 9 was not in the list before.
    EXPECT_EQ (known, (std::vector<int32_t> { 7 }));
    EXPECT_EQ (list.getBrands().at (7).brand, "New");
    EXPECT_TRUE (list.getBrands().contains (9));
    pumpMessages();
    EXPECT_EQ (changes.count, 1);

    // An empty update returns no ids but still posts a change, bringing the count to 2.
    EXPECT_TRUE (list.update ({}).empty());
    pumpMessages();
    EXPECT_EQ (changes.count, 2);

    EXPECT_EQ (list.findBrand ("Nine")->pdbDevId, 9);
    // Names are matched with their case.
    EXPECT_FALSE (list.findBrand ("nine").has_value());
}
