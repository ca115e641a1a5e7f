/*
 * Checks how BrandEntry reads a parsed JSON object, writes and reads its XML form, and builds its
 * logo URL. Also checks how ReportResponse reads a server answer, including parts of the wrong
 * shape. The parse helper turns JSON text into the juce::var that both constructors take.
 */
#include "zarvo/data/BrandEntry.h"
#include "zarvo/data/ReportResponse.h"

#include <gtest/gtest.h>

using namespace zarvo;

namespace
{
juce::var parse (const juce::String& json) { return juce::JSON::parse (json); }
}

TEST (BrandEntry, ReadsJsonAndRoundTripsXml)
{
    // pdbDevId is given as the text "42" and is expected to read as the number 42.
    const BrandEntry entry (parse (R"({"pdbDevId":"42","brand":"Acme","pdbDevName":"Acme Inc","logo50":"a50.png",
        "logo100":"a100.png","portal":{"name":"P","url":"https://p.example","desc":"D"},"url":"https://acme.example"})"));

    EXPECT_EQ (entry.pdbDevId, 42);
    EXPECT_EQ (entry.pdbDevName, "Acme Inc");
    EXPECT_EQ (entry.portal, (BrandEntry::PortalInfo { "P", "https://p.example", "D" }));

    const auto xml = entry.toXml();
    // The XML holds exactly these eight attributes in this order; pdbDevName is not among them.
    const juce::StringArray expectedNames { "pdbDevId", "brand", "logo50", "logo100", "portalName", "portalUrl", "portalDesc", "url" };
    ASSERT_EQ (xml->getNumAttributes(), expectedNames.size());
    for (int i = 0; i < expectedNames.size(); ++i)
        EXPECT_EQ (xml->getAttributeName (i), expectedNames[i]);

    BrandEntry read;
    // Since the XML lacks pdbDevName, fromXml is expected to leave this earlier value in place, so
    // the expected entry carries "kept" too.
    read.pdbDevName = "kept";
    ASSERT_TRUE (read.fromXml (*juce::parseXML (xml->toString())));
    auto expected = entry;
    expected.pdbDevName = "kept";
    EXPECT_EQ (read, expected);

    // An element without the attributes fails to read and leaves the entry exactly as it was.
    EXPECT_FALSE (read.fromXml (juce::XmlElement ("BrandInformation")));
    EXPECT_EQ (read, expected);

    // An empty object gives an entry equal to a default one.
    EXPECT_EQ (BrandEntry (parse ("{}")), BrandEntry());
}

TEST (BrandEntry, LogoUrl)
{
    BrandEntry entry;
    EXPECT_FALSE (entry.getLogoUrl().has_value());

    entry.logo50 = "acme logo.png";
    ASSERT_TRUE (entry.getLogoUrl().has_value());
    // The file name is appended after "/i/news/50/" unchanged, its space included.
    EXPECT_EQ (entry.getLogoUrl()->toString (true), juce::String (BrandEntry::imageServer) + "/i/news/50/acme logo.png");
    EXPECT_TRUE (entry.getLogoUrl()->toString (true).startsWith ("https://"));
}

TEST (ReportResponse, ReadsAnswer)
{
    // The uid "ff" reads as hex, and the second product has no status. Brands "a" and "b" share
    // pdbDevId 7, so the later "Second" wins and only ids 7 and 9 remain.
    const ReportResponse response (parse (R"({"status":"ok","products":[{"uid":"ff","status":"upToDate"},{"uid":"1"}],
        "brands":{"a":{"pdbDevId":7,"brand":"First"},"b":{"pdbDevId":7,"brand":"Second"},"c":{"pdbDevId":9}},
        "deviceGroupId":12,"goToUrl":"/next"})"));

    ASSERT_EQ (response.products.size(), 2u);
    EXPECT_EQ (response.products[0].uid, 0xff);
    EXPECT_EQ (response.products[0].status, ProductEntry::Status::upToDate);
    EXPECT_EQ (response.products[1].uid, 1);
    ASSERT_EQ (response.brands.size(), 2u);
    EXPECT_EQ (response.brands.at (7).brand, "Second");
    EXPECT_EQ (response.getDeviceGroupId(), 12);
    EXPECT_EQ (response.getGoToUrl(), "/next");

    // Products given as an object and brands given as an array both read as empty. The missing
    // deviceGroupId gives 0, and the missing goToUrl gives an empty text.
    const ReportResponse minimal (parse (R"({"status":"ok","products":{"uid":"1"},"brands":[{"pdbDevId":7}]})"));
    EXPECT_TRUE (minimal.products.empty());
    EXPECT_TRUE (minimal.brands.empty());
    EXPECT_EQ (minimal.getDeviceGroupId(), 0);
    EXPECT_TRUE (minimal.getGoToUrl().isEmpty());
}
