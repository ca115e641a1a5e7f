/*
 * Tests how ProductEntry reads from JSON and XML, its status names, how update merges an answer
 * into an entry, and how an entry is matched against Developer records, plus reading a Developer
 * from JSON. Entries are built from juce::JSON::parse and compared field by field or whole with
 * operator==.
 */
#include "zarvo/data/ProductEntry.h"

#include <gtest/gtest.h>

using namespace zarvo;
using Status = ProductEntry::Status;

namespace
{
juce::var parse (const juce::String& json) { return juce::JSON::parse (json); }
}

TEST (ProductEntry, ReadsUidAsHexadecimalText)
{
    // The uid is taken as hexadecimal text: "ffffffff" wraps to -1 in an int32_t, and a missing
    // key leaves 0.
    const struct { const char* json; int32_t uid; } cases[] = {
        { R"({"uid":"1a2b"})", 0x1a2b },
        { R"({"uid":"0x10"})", 16 },        // the x is skipped
        { R"({"uid":255})", 0x255 },        // a number is read through its text
        { R"({"uid":"ffffffff"})", -1 },
        { R"({})", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ProductEntry (parse (c.json)).uid, c.uid) << c.json;
}

TEST (ProductEntry, ReadsEveryJsonKey)
{
    const ProductEntry entry (parse (R"({"uid":"ab","status":"pdbNewer","brand":"B","pdbVersion":"2.0",
        "pdbPath":"p/q","pdbDevId":"17","url":"https://b.example","pdbUpdatedTo":"2.1","statusInfo":"info"})"));

    EXPECT_EQ (entry.uid, 0xab);
    EXPECT_EQ (entry.status, Status::pdbNewer);
    EXPECT_EQ (entry.brand, "B");
    EXPECT_EQ (entry.pdbVersion, "2.0");
    EXPECT_EQ (entry.pdbPath, "p/q");
    EXPECT_EQ (entry.pdbDevId, 17);
    EXPECT_EQ (entry.url, "https://b.example");
    EXPECT_EQ (entry.pdbUpdatedTo, "2.1");
    EXPECT_EQ (entry.statusInfo, "info");
}

TEST (ProductEntry, StatusNames)
{
    // Names are matched case-sensitively, so "UpToDate" and the empty name fall back to unsynced,
    // while "neverSynced" is accepted as another name for unsynced.
    const struct { const char* name; Status status; } cases[] = {
        { "unsynced", Status::unsynced },   { "neverSynced", Status::unsynced }, { "notFound", Status::notFound },
        { "localNewer", Status::localNewer }, { "pdbNewer", Status::pdbNewer },  { "upToDate", Status::upToDate },
        { "ignore", Status::ignore },       { "UpToDate", Status::unsynced },    { "", Status::unsynced },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ProductEntry::statusFromString (c.name), c.status) << c.name;

    EXPECT_EQ (ProductEntry::statusToString (Status::ignore), "ignore");
    // A value outside the enum gives an empty name, and an unknown JSON status reads as unsynced.
    EXPECT_EQ (ProductEntry::statusToString (static_cast<Status> (9)), "");
    EXPECT_EQ (ProductEntry (parse (R"({"status":"bogus"})")).status, Status::unsynced);
}

TEST (ProductEntry, XmlWritesAllAttributesAndRoundTrips)
{
    // The default XML holds every stored field in a fixed order; uid and pdbUpdatedTo are not
    // written.
    const auto defaultXml = ProductEntry().toXml();
    EXPECT_EQ (defaultXml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               R"(<PdbEntry brand="" pdbVersion="" pdbPath="" pdbDevId="0" url="" pdbStatus="unsynced" statusInfo=""/>)");

    ProductEntry entry;
    entry.uid = 5;
    entry.brand = "Brand & Co";
    entry.pdbVersion = "1.2";
    entry.pdbPath = "x/y";
    entry.pdbDevId = 42;
    entry.url = "https://e.example";
    entry.pdbUpdatedTo = "9";
    entry.statusInfo = "s";
    entry.status = Status::localNewer;

    // uid and pdbUpdatedTo are set beforehand to show that fromXml leaves the fields it does not
    // store as they were.
    ProductEntry read;
    read.uid = 77;
    read.pdbUpdatedTo = "keep";
    ASSERT_TRUE (read.fromXml (*juce::parseXML (entry.toXml()->toString())));

    auto expected = entry;
    expected.uid = 77;
    expected.pdbUpdatedTo = "keep";
    EXPECT_EQ (read, expected);

    // An element without attributes resets everything that is stored.
    ASSERT_TRUE (read.fromXml (juce::XmlElement ("pdbentry")));
    // The lower-case tag above is accepted, so the tag check ignores case, and absent attributes
    // reset the stored fields to their defaults.
    ProductEntry reset;
    reset.uid = 77;
    reset.pdbUpdatedTo = "keep";
    EXPECT_EQ (read, reset);
}

TEST (ProductEntry, FromXmlRefusesOtherTags)
{
    ProductEntry entry;
    entry.brand = "untouched";
    juce::XmlElement other ("PluginDescription");
    other.setAttribute ("brand", "changed");
    EXPECT_FALSE (entry.fromXml (other));
    EXPECT_EQ (entry.brand, "untouched");
}

TEST (ProductEntry, UpdateMergesAnswer)
{
    ProductEntry current;
    current.uid = 1;
    current.brand = "B";
    current.pdbVersion = "1.0";
    current.status = Status::pdbNewer;

    // The test expects update to return true when the answer leaves the entry as it was; the
    // differing uid is not taken over, so nothing changes.
    auto same = current;
    same.uid = 99;                           // not merged
    EXPECT_TRUE (current.update (same));

    // When pdbUpdatedTo is set it becomes pdbVersion and the status becomes upToDate, whatever the
    // answer's own version and status. update then returns false because the entry changed, and
    // pdbUpdatedTo is not kept.
    ProductEntry raised = current;
    raised.pdbUpdatedTo = "2.0";
    raised.pdbVersion = "0.5";
    raised.status = Status::notFound;
    EXPECT_FALSE (current.update (raised));
    EXPECT_EQ (current.pdbVersion, "2.0");
    EXPECT_EQ (current.status, Status::upToDate);
    EXPECT_EQ (current.uid, 1);
    EXPECT_TRUE (current.pdbUpdatedTo.isEmpty());

    // A later answer without pdbUpdatedTo is taken as it is.
    ProductEntry plain = current;
    plain.pdbUpdatedTo = {};
    EXPECT_TRUE (current.update (plain));
    plain.statusInfo = "new";
    EXPECT_FALSE (current.update (plain));
    EXPECT_EQ (current.statusInfo, "new");
}

TEST (ProductEntry, IsFromDeveloper)
{
    ProductEntry entry;
    entry.pdbDevId = 5;
    entry.brand = "Acme";

    // An entry matches a developer by pdbDevId, or by a brand equal to the developer's name or to
    // one of its aka names. The comparison is case-sensitive, so "acme" and "ACME" do not match.
    const struct { std::vector<Developer> developers; bool expected; } cases[] = {
        { {}, false },
        { { Developer (5, "Other", {}) }, true },
        { { Developer (6, "Acme", {}) }, true },
        { { Developer (6, "X", { "Y", "Acme" }) }, true },
        { { Developer (6, "X", { "acme" }) }, false },
        { { Developer (6, "ACME", {}), Developer (7, "Z", {}) }, false },
    };

    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (entry.isFromDeveloper (cases[i].developers), cases[i].expected) << "case " << i;
}

TEST (Developer, ReadsLoginRecord)
{
    // The id is read from text as well as from a number, and an aka that is not an array leaves
    // the list empty.
    const Developer developer (parse (R"({"id":"17","name":"N","aka":["A","B"]})"));
    EXPECT_EQ (developer, Developer (17, "N", { "A", "B" }));
    EXPECT_TRUE (Developer (parse (R"({"id":3,"aka":"notAnArray"})")).aka.isEmpty());
}
