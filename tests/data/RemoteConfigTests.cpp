/*
 * Tests Theme and Config as read from JSON and their XML form. A Theme takes colours only from
 * JSON whose version is 1. Config accepts any JSON value and keeps defaults for what is not an
 * object. Its XML round trip keeps helpUrl and the colours but not the theme version or the app
 * version and URL.
 */
#include "zarvo/data/Config.h"

#include <gtest/gtest.h>

using namespace zarvo;

namespace
{
juce::var parse (const juce::String& json) { return juce::JSON::parse (json); }

// Lists all sixteen colours in one order, so a test can check every field in a single loop.
std::vector<juce::Colour> coloursOf (const Theme& t)
{
    return { t.neverSyncedBg, t.neverSyncedTxt, t.notFoundBg, t.notFoundTxt, t.localNewerBg, t.localNewerTxt,
             t.upToDateBg, t.upToDateTxt, t.pdbNewerBg, t.pdbNewerTxt, t.ignoreBg, t.ignoreTxt,
             t.updateZarvoBg, t.updateZarvoTxt, t.updateZarvoBgHov, t.updateZarvoTxtHov };
}

// The JSON mixes six-digit colours, one eight-digit colour carrying alpha and one with a number
// sign, and leaves out ignoreTxt.
const char* fullTheme = R"({"version":1,
    "status":{"neverSyncedBg":"3366cc","neverSyncedTxt":"803366cc","notFoundBg":"#3366cc","notFoundTxt":"010101",
              "localNewerBg":"020202","localNewerTxt":"030303","upToDateBg":"040404","upToDateTxt":"050505",
              "pdbNewerBg":"060606","pdbNewerTxt":"070707","ignoreBg":"080808"},
    "buttons":{"updateZarvoBg":"0a0a0a","updateZarvoTxt":"0b0b0b","updateZarvoBgHov":"0c0c0c","updateZarvoTxtHov":"0d0d0d"}})";
}

TEST (Theme, OnlyVersionOneCarriesColours)
{
    // A missing version, 2 and 0 each leave every colour at 0, transparent black, even though a
    // status colour is given.
    for (auto version : { "", R"("version":2,)", R"("version":0,)" })
    {
        const Theme theme (parse (juce::String ("{") + version + R"("status":{"neverSyncedBg":"3366cc"}})"));
        for (auto colour : coloursOf (theme))
            EXPECT_EQ (colour.getARGB(), 0u) << version;
    }
}

TEST (Theme, ReadsColoursFromJson)
{
    const Theme theme (parse (fullTheme));
    EXPECT_EQ (theme.version, 1);
    // A six-digit colour gets full alpha: "3366cc" reads as 0xff3366cc.
    EXPECT_EQ (theme.neverSyncedBg.getARGB(), 0xff3366ccu);
    EXPECT_EQ (theme.neverSyncedTxt.getARGB(), 0x803366ccu);
    EXPECT_EQ (theme.notFoundBg.getARGB(), 0xff3366ccu);     // the number sign is skipped
    EXPECT_EQ (theme.ignoreTxt.getARGB(), 0x000000ffu);      // missing: "ff"
    EXPECT_EQ (theme.updateZarvoTxtHov.getARGB(), 0xff0d0d0du);
}

TEST (Config, ReadsJsonOfAnyShape)
{
    const Config config (parse (juce::String (R"({"helpUrl":"/help","appVersionWindows":"0.4.0.0",
        "appUrlWindows":"https://dl.example/setup.exe","theme":)") + fullTheme + "}"));
    EXPECT_EQ (config.helpUrl, "/help");
    EXPECT_EQ (config.appVersionWindows, "0.4.0.0");
    EXPECT_EQ (config.appUrlWindows.toString (true), "https://dl.example/setup.exe");
    EXPECT_EQ (config.theme, Theme (parse (fullTheme)));

    // A plain number is not an object, so every field keeps its default.
    const Config fromNumber { juce::var (3) };
    EXPECT_TRUE (fromNumber.helpUrl.isEmpty());
    EXPECT_EQ (fromNumber.theme, Theme());
}

TEST (Config, XmlForm)
{
    const auto defaultXml = Config().toXml();
    EXPECT_TRUE (defaultXml->hasTagName ("Config"));
    EXPECT_TRUE (defaultXml->hasAttribute ("helpUrl"));
    const auto* status = defaultXml->getChildByName ("Theme")->getChildByName ("Status");
    const auto* buttons = defaultXml->getChildByName ("Theme")->getChildByName ("Buttons");
    // The status element holds twelve colour attributes and the buttons element four, and a
    // default colour is written as "0".
    ASSERT_EQ (status->getNumAttributes(), 12);
    ASSERT_EQ (buttons->getNumAttributes(), 4);
    EXPECT_EQ (status->getAttributeName (0), "neverSyncedBg");
    EXPECT_EQ (status->getAttributeValue (0), "0");
    EXPECT_EQ (buttons->getAttributeName (3), "updateZarvoTxtHov");

    Config config (parse (juce::String (R"({"helpUrl":"/help","appVersionWindows":"9.0.0.0","appUrlWindows":"https://x.example","theme":)") + fullTheme + "}"));
    const Config read (*juce::parseXML (config.toXml()->toString()));
    EXPECT_EQ (read.helpUrl, "/help");
    auto expectedTheme = config.theme;
    expectedTheme.version = 0;                 // not stored
    EXPECT_EQ (read.theme, expectedTheme);
    EXPECT_TRUE (read.appVersionWindows.isEmpty());
    EXPECT_TRUE (read.appUrlWindows.isEmpty());
    // Colours are written as eight hex digits including alpha, so "3366cc" from the JSON comes
    // back as "ff3366cc".
    EXPECT_EQ (config.toXml()->getChildByName ("Theme")->getChildByName ("Status")->getStringAttribute ("neverSyncedBg"), "ff3366cc");
}

TEST (Config, FromXmlFailures)
{
    Config config;
    config.helpUrl = "keep";

    juce::XmlElement other ("PdbEntry");
    other.setAttribute ("helpUrl", "changed");
    // A tag other than Config is refused and nothing is changed.
    EXPECT_FALSE (config.fromXml (other));
    EXPECT_EQ (config.helpUrl, "keep");

    juce::XmlElement noTheme ("config");
    noTheme.setAttribute ("helpUrl", "/read");
    // A lower-case config tag is accepted and helpUrl is read, but without a Theme child fromXml
    // returns false and the theme equals the default.
    EXPECT_FALSE (config.fromXml (noTheme));
    EXPECT_EQ (config.helpUrl, "/read");
    EXPECT_EQ (config.theme, Theme());

    // Missing colour attributes and a missing child read as transparent black / kept values.
    const auto partial = juce::parseXML (R"(<Config helpUrl="h"><Theme><Status notFoundBg="ff00ff00"/></Theme></Config>)");
    Config fromPartial (*partial);
    EXPECT_EQ (fromPartial.theme.notFoundBg.getARGB(), 0xff00ff00u);
    EXPECT_EQ (fromPartial.theme.ignoreBg.getARGB(), 0u);
}
