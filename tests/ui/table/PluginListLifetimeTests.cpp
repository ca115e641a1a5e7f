#include "TableViewTestSupport.h"

#include "support/Display.h"
#include "support/WindowDriver.h"

#include "zarvo/data/WebImageCache.h"
#include "zarvo/ui/table/LogoCellComponent.h"

using namespace zarvo;
using namespace zarvo::test;

namespace
{
/** A brand whose logo lies in the image cache's folder already, so that the cache, once asked,
    loads it from there (off the message thread) and then calls the brand list's image-loaded
    callback. The brand names its logo only when a sync brings it (`publishLogo`): the cells
    ask for it then, and the callback is the only way they hear that it has arrived. */
class LogoTest : public TableViewTest
{
protected:
    void SetUp() override
    {
        brand.pdbDevId = 42;
        brand.brand = "Acme";
        stored->getBrandList().update ({ { 42, brand } });

        BrandEntry withLogo = brand;
        withLogo.logo50 = "acme.png";
        juce::Image logo (juce::Image::RGB, 50, 50, true);
        logo.clear (logo.getBounds(), juce::Colours::orange);
        const auto file = dataFolder.getChildFile ("images").getChildFile (WebImageCache::getCacheKey (*withLogo.getLogoUrl()));
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (logo, out));
        out.flush();

        fill ({ { .id = 1, .name = "Alpha", .pdbDevId = 42 },
                { .id = 2, .name = "Bravo", .pdbDevId = 42 },
                { .id = 3, .name = "Charlie" } });
    }

    /** What a sync does: the brand list takes the brand's logo, the plug-in list changes. */
    void publishLogo()
    {
        brand.logo50 = "acme.png";
        stored->getBrandList().update ({ { 42, brand } });
        list().sendChangeMessage();
    }

    bool showsLogo (const juce::String& name)
    {
        auto* cell = cellOf<LogoCellComponent> (rowOf (name), PluginTableModel::logoColumn);
        return cell != nullptr && cell->getImageComponent().getImage().isValid()
            && cell->getImageComponent().getImage().getPixelAt (25, 25) == juce::Colours::orange;
    }

    BrandEntry brand;
};
} // namespace

TEST_F (LogoTest, ALogoThatArrivesLaterShowsInItsCells)
{
    makeComponent();
    const auto placeholder = model().getLogoForRow (rowOf ("Charlie"));
    EXPECT_TRUE (cellOf<LogoCellComponent> (rowOf ("Alpha"), PluginTableModel::logoColumn)->getImageComponent().getImage() == placeholder);

    publishLogo();
    ASSERT_TRUE (runMessagesUntil ([&] { return showsLogo ("Alpha") && showsLogo ("Bravo"); }));

    // The plug-in without brand keeps the placeholder.
    EXPECT_TRUE (cellOf<LogoCellComponent> (rowOf ("Charlie"), PluginTableModel::logoColumn)->getImageComponent().getImage() == placeholder);
}

TEST_F (LogoTest, NoImageCallbackOrChangeMessageReachesADestroyedTable)
{
    makeComponent();
    publishLogo();                                                   // the logo loads
    model().setRowChecked (0, true);                                 // a change message of the model
    list().setHidden (PluginKey { 3, PluginFormat::Type::VST3 }, true);   // one of the list
    settings().setUiScaleFactor (1.25);                              // one of the settings
    component.reset();
    pump (300);

    // A table made later shows the logo.
    makeComponent();
    EXPECT_EQ (model().getNumRows(), 2);
    EXPECT_TRUE (runMessagesUntil ([&] { return showsLogo ("Alpha"); }));
}

TEST_F (LogoTest, ATableThatGoesAwayLeavesTheCallbackOfANewerOne)
{
    // As when a new main view is built before the old one is gone.
    auto older = std::make_unique<PluginListComponent> (*stored);
    makeComponent();
    older.reset();

    publishLogo();
    ASSERT_TRUE (runMessagesUntil ([&] { return showsLogo ("Alpha"); }));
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
