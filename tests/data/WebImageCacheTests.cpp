/*
 * Tests WebImageCache, which hands back an invalid image at first and then fills the image in from
 * its folder or from a download through WebDownload::fetch. Each image is stored under a key made
 * from the address text, and the cache then calls the owner's loaded-image callback. A local HTTP
 * server counts requests, connections and hang-ups. The message loop is pumped until the callback
 * or the image arrives. The tests check the folder's contents, the time limits, and that a call
 * never reaches a cache that is gone or a callback that was cleared. BrandList is tested through
 * this cache for brand logos.
 */
#include "DataTestHelpers.h"
#include "LocalHttpServer.h"
#include "support/TemporaryFolder.h"

#include "zarvo/data/BrandList.h"
#include "zarvo/data/WebImageCache.h"
#include "zarvo/web/WebDownload.h"

#include <gtest/gtest.h>

using namespace zarvo;
using namespace zarvo::test;

namespace
{
// The image is red, with the given width and a height of 3, so a test can tell from the width
// which image came back.
juce::MemoryBlock makePng (int width)
{
    juce::Image image (juce::Image::ARGB, width, 3, true);
    image.clear (image.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// Every test gets a fresh temporary folder, and callbacks counts the calls to the loaded-image
// callback that makeCache sets.
class WebImageCacheTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TemporaryFolder folder;
    std::atomic<int> callbacks { 0 };

    std::unique_ptr<WebImageCache> makeCache()
    {
        auto cache = std::make_unique<WebImageCache> (folder / "images", WebDownload::fetch);
        cache->setImageLoadedCallback ([this] { ++callbacks; });
        return cache;
    }
};
} // namespace

TEST (WebImageCacheKey, HashOfTheAddressText)
{
    // The key is the hexadecimal text of JUCE's String hashCode of the address: 96354 is 0x17862,
    // which gives "17862", and an empty URL gives "0".
    EXPECT_EQ (juce::String ("abc").hashCode(), 96354);
    EXPECT_EQ (WebImageCache::getCacheKey (juce::URL ("abc")), "17862");
    EXPECT_EQ (WebImageCache::getCacheKey (juce::URL()), "0");
    EXPECT_EQ (WebImageCache::getCacheKey (juce::URL ("https://x.example/a.png?s=1")),
               juce::String::toHexString (juce::String ("https://x.example/a.png?s=1").hashCode()));
}

TEST_F (WebImageCacheTest, DownloadsOnceThenServesTheImage)
{
    LocalHttpServer server;
    server.serve ("/logo.png", makePng (5));
    const juce::URL url (server.getRoot() + "/logo.png");

    auto cache = makeCache();
    // Both asks return an invalid image while the download runs, and the request count of 1 later
    // shows that the second ask started no second download.
    EXPECT_FALSE (cache->getImage (url).isValid());
    EXPECT_FALSE (cache->getImage (url).isValid());

    ASSERT_TRUE (runMessagesUntil ([&] { return callbacks.load() > 0; }));
    const auto image = cache->getImage (url);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 5);
    EXPECT_EQ (server.getRequestCount ("/logo.png"), 1);
    EXPECT_TRUE (((folder / "images").getChildFile (WebImageCache::getCacheKey (url))).existsAsFile());

    // A later run reads the file without asking the server.
    cache.reset();
    // A new cache on the same folder stands for a later run. With the count reset, reading the
    // file must bring exactly one callback and no new request.
    callbacks = 0;
    cache = makeCache();
    EXPECT_FALSE (cache->getImage (url).isValid());
    ASSERT_TRUE (runMessagesUntil ([&] { return callbacks.load() > 0; }));
    EXPECT_TRUE (cache->getImage (url).isValid());
    EXPECT_EQ (server.getRequestCount ("/logo.png"), 1);
    // The extra pumping shows that no second callback arrives for the same image.
    pumpMessages (100);
    EXPECT_EQ (callbacks.load(), 1);
}

TEST_F (WebImageCacheTest, PostedCallbacksNeverReachAGoneCacheOrACallbackTakenBack)
{
    // The .invalid host cannot be reached, so the image can only come from the file written
    // beforehand under the URL's key.
    const juce::URL url ("https://images.invalid/logo.png");
    const auto png = makePng (4);
    ASSERT_TRUE ((folder / "images").createDirectory());
    ASSERT_TRUE ((folder / "images").getChildFile (WebImageCache::getCacheKey (url)).replaceWithData (png.getData(), png.getSize()));

    // Each case lets the worker read the cached file and post its call, then takes the
    // owner's callback away (by clearing it, or with the whole cache) before the message
    // loop runs; the call then arrives to nothing.
    for (const auto destroyCache : { false, true })
    {
        std::atomic<int> calls { 0 };
        auto cache = std::make_unique<WebImageCache> (folder / "images", WebDownload::fetch);
        cache->setImageLoadedCallback ([&calls] { ++calls; });
        cache->getImage (url);

        // The image is stored just before the call is posted.
        for (int i = 0; i < 5000 && ! cache->getImage (url).isValid(); ++i)
            juce::Thread::sleep (1);

        ASSERT_TRUE (cache->getImage (url).isValid());
        // This pause lets the worker post its call after storing the image, so that the call is
        // still pending when the callback is taken away.
        juce::Thread::sleep (50);

        if (destroyCache)
            cache.reset();
        else
            cache->setImageLoadedCallback ({});

        pumpMessages (200);
        EXPECT_EQ (calls.load(), 0) << (destroyCache ? "cache destroyed" : "callback cleared");
    }
}

TEST_F (WebImageCacheTest, UndecodableAnswersAreDropped)
{
    LocalHttpServer server;
    juce::MemoryBlock page;
    page.append ("<html>not found</html>", 22);
    server.serve ("/page", page);
    const juce::URL notAnImage (server.getRoot() + "/page");
    const juce::URL missing (server.getRoot() + "/missing.png");
    const juce::URL good (server.getRoot() + "/good.png");
    server.serve ("/good.png", makePng (2));

    // A stale cached file that does not decode is replaced by a fresh download.
    (folder / "images").createDirectory();
    ((folder / "images").getChildFile (WebImageCache::getCacheKey (good))).replaceWithText ("garbage");

    // The "garbage" file under the good address's key does not decode, so the good image must come
    // from a fresh download.
    auto cache = makeCache();
    cache->getImage (notAnImage);
    cache->getImage (missing);
    cache->getImage (good);

    ASSERT_TRUE (runMessagesUntil ([&] { return cache->getImage (good).isValid(); }));
    // Waits until both bad addresses have been asked once. The further pumping leaves time for a
    // retry, which a request count of 1 then rules out.
    ASSERT_TRUE (runMessagesUntil ([&] { return server.getRequestCount ("/page") == 1 && server.getRequestCount ("/missing.png") == 1; }));
    pumpMessages (300);
    EXPECT_FALSE (cache->getImage (notAnImage).isValid());
    EXPECT_FALSE (cache->getImage (missing).isValid());
    // An HTML answer is not written into the cache's folder.
    EXPECT_FALSE (((folder / "images").getChildFile (WebImageCache::getCacheKey (notAnImage))).exists());
    EXPECT_EQ (server.getRequestCount ("/page"), 1);
}

TEST_F (WebImageCacheTest, QuitsWhileADownloadIsStillConnecting)
{
    LocalHttpServer silentServer (true);
    auto cache = makeCache();
    cache->getImage (juce::URL (silentServer.getRoot() + "/never.png"));
    cache->getImage (juce::URL (silentServer.getRoot() + "/never2.png"));

    // The cache is destroyed only once both downloads have connected, so it has to stop them
    // mid-request.
    ASSERT_TRUE (runMessagesUntil ([&] { return silentServer.getConnectionCount() >= 2; }));

    const auto start = juce::Time::getMillisecondCounter();
    cache.reset();
    // Destroying the cache must take less than one download's time-out, and no callback may come
    // from the stopped downloads.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) WebImageCache::downloadTimeoutMs);
    EXPECT_EQ (callbacks.load(), 0);
}

TEST_F (WebImageCacheTest, ADownloadEndsWithinItsTimeOutAndItsSizeWhateverTheAnswer)
{
    // A trickle faster than curl's low-speed limit, and a flood without end: neither ends by
    // itself, and neither may hold a download, or fill the disk, past its bounds.
    struct Case { const char* name; int bytesPerSecond; };

    // The trickle sends 400 bytes a second and the flood passes 0. Per the comment above, neither
    // answer ever ends.
    for (const auto& c : { Case { "trickle", 400 }, Case { "flood", 0 } })
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server;
        const juce::String path = juce::String ("/") + c.name + ".png";
        server.serveEndless (path, c.bytesPerSecond);

        constexpr int timeoutMs = 2000;
        // The short 2000 ms time-out keeps the test brief, and the waits below allow 8000 ms on
        // top of it.
        auto cache = std::make_unique<WebImageCache> (folder / "images", WebDownload::fetch, timeoutMs);
        const juce::URL url (server.getRoot() + path);
        const auto start = juce::Time::getMillisecondCounter();
        cache->getImage (url);

        // Ended, and nothing of it left in the cache's folder (no image, no temporary file).
        const auto images = folder / "images";
        // Waits for the server to see the connection dropped and for the folder to be empty, so no
        // image and no partial file is left behind.
        ASSERT_TRUE (runMessagesUntil ([&] { return server.getHangUpCount() == 1
                                                    && images.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*") == 0; },
                                       timeoutMs + 8000));
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) timeoutMs + 8000);
        EXPECT_FALSE (cache->getImage (url).isValid());
    }
}

TEST_F (WebImageCacheTest, BrandLogos)
{
    LocalHttpServer server;
    auto cache = makeCache();
    BrandList brands (cache.get());

    BrandEntry noLogo;
    noLogo.pdbDevId = 1;
    noLogo.brand = "Plain";
    BrandEntry withLogo;
    withLogo.pdbDevId = 2;
    withLogo.brand = "Fancy";
    withLogo.logo50 = "fancy.png";
    // Brand 1 has no logo field. Brand 2 has logo50, from which getLogoUrl gives the address that
    // is cached below.
    brands.update ({ { 1, noLogo }, { 2, withLogo } });

    // Each of these has no value: an unknown id, a brand without a logo, and a name whose case
    // differs, since "fancy" does not match "Fancy".
    EXPECT_FALSE (brands.getBrandLogo (99).has_value());
    EXPECT_FALSE (brands.getBrandLogo (1).has_value());
    EXPECT_FALSE (brands.getBrandLogoByName ("Plain").has_value());
    EXPECT_FALSE (brands.getBrandLogoByName ("fancy").has_value());

    // The logo's address is on the image server, which a test cannot reach; the cached file
    // stands in for an earlier download.
    const auto logoUrl = *withLogo.getLogoUrl();
    ((folder / "images").getChildFile (WebImageCache::getCacheKey (logoUrl))).replaceWithData (makePng (4).getData(), makePng (4).getSize());

    // For a brand with a logo the answer has a value at once, but it holds an invalid image until
    // the cached file is read and the callback fires.
    const auto pending = brands.getBrandLogo (2);
    ASSERT_TRUE (pending.has_value());
    EXPECT_FALSE (pending->isValid());
    ASSERT_TRUE (runMessagesUntil ([&] { return callbacks.load() > 0; }));
    EXPECT_EQ (brands.getBrandLogoByName ("Fancy")->getWidth(), 4);
}
