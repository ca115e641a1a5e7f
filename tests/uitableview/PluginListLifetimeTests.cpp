#include "TableViewTestSupport.h"

#include "support/Display.h"
#include "support/WindowDriver.h"

#include "zarvo/data/WebImageCache.h"
#include "zarvo/ui/LogoCellComponent.h"

using namespace zarvo;
using namespace zarvo::test;

namespace
{
/** A brand whose logo lies in the image cache's folder already, so the cache loads it from
    there (off the message thread) and then calls the brand list's image-loaded callback. */
class LogoTest : public TableViewTest
{
protected:
    void SetUp() override
    {
        BrandEntry brand;
        brand.pdbDevId = 42;
        brand.brand = "Acme";
        brand.logo50 = "acme.png";
        stored->getBrandList().update ({ { 42, brand } });

        juce::Image logo (juce::Image::RGB, 50, 50, true);
        logo.clear (logo.getBounds(), juce::Colours::orange);
        const auto file = dataFolder.getChildFile ("images").getChildFile (WebImageCache::getCacheKey (*brand.getLogoUrl()));
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (logo, out));
        out.flush();

        fill ({ { .id = 1, .name = "Alpha", .pdbDevId = 42 },
                { .id = 2, .name = "Bravo", .pdbDevId = 42 },
                { .id = 3, .name = "Charlie" } });
    }

    bool pumpUntil (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 300 && ! condition(); ++i)
            pump (20);

        return condition();
    }
};
} // namespace

TEST_F (LogoTest, ALogoThatArrivesLaterShowsInItsCells)
{
    makeComponent();

    // The cells asked for the logo, which the cache loads off the message thread.
    ASSERT_TRUE (pumpUntil ([&]
    {
        auto* cell = cellOf<LogoCellComponent> (rowOf ("Alpha"), PluginTableModel::logoColumn);
        return cell != nullptr && cell->getImageComponent().getImage().isValid();
    }));

    const auto shown = cellOf<LogoCellComponent> (rowOf ("Bravo"), PluginTableModel::logoColumn)->getImageComponent().getImage();
    ASSERT_TRUE (shown.isValid());
    EXPECT_EQ (shown.getPixelAt (25, 25), juce::Colours::orange);

    // The plug-in without brand shows the placeholder all along.
    EXPECT_TRUE (cellOf<LogoCellComponent> (rowOf ("Charlie"), PluginTableModel::logoColumn)->getImageComponent().getImage()
                 == model().getLogoForRow (rowOf ("Charlie")));
}

TEST_F (LogoTest, NoImageCallbackOrChangeMessageReachesADestroyedTable)
{
    // The logo is asked for and loads while the table goes away.
    makeComponent();
    model().setRowChecked (0, true);                                // a change message of the model
    list().setHidden (PluginKey { 3, PluginFormat::Type::VST3 }, true);   // one of the list
    settings().setUiScaleFactor (1.25);                              // one of the settings
    component.reset();
    pump (300);

    // A table made later gets the callback again.
    makeComponent();
    EXPECT_EQ (model().getNumRows(), 2);
    ASSERT_TRUE (pumpUntil ([&]
    {
        auto* cell = cellOf<LogoCellComponent> (rowOf ("Alpha"), PluginTableModel::logoColumn);
        return cell != nullptr && cell->getImageComponent().getImage().isValid();
    }));
}

TEST_F (LogoTest, AMenuOpenWhenTheTableGoesAwayClosesWithoutActing)
{
    ZARVO_SKIP_WITHOUT_DISPLAY();

    for (const auto* buttonName : { "format", "more" })
    {
        SCOPED_TRACE (buttonName);
        juce::DocumentWindow window ("Plug-ins", juce::Colours::black, 0);
        window.setUsingNativeTitleBar (true);
        makeComponent (900, 500);
        window.setContentNonOwned (component.get(), true);
        window.setVisible (true);
        ASSERT_TRUE (runMessagesUntil ([&] { return component->isShowing(); }));

        auto& button = juce::String (buttonName) == "format" ? component->getFormatFilterButton() : component->getMoreFiltersButton();
        button.triggerClick();
        ASSERT_TRUE (runMessagesUntil ([]() -> bool { return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0; }));

        const auto menu = component->createMoreFiltersMenu();
        window.clearContentComponent();
        component.reset();

        // An item of a menu of a destroyed table acts on nothing.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().action != nullptr)
                it.getItem().action();

        ASSERT_TRUE (runMessagesUntil ([]() -> bool { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
        EXPECT_EQ (settings().getPluginFormatFilter(), "");
    }
}
