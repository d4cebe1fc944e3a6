/*
 * Drives the amp panel's mouse handlers directly and checks the results: brand-plate hover and its
 * repaints, the update notice, skin swatch hit areas, the header menu with each of its actions,
 * and opening and closing the about panel. The fixture records opened links and shown menus in
 * place of the desktop, so each test can read them back, or call a recorded menu's callback later
 * as a real menu would. Positions are in the panel's design units unless a transform is applied.
 */
#include <gtest/gtest.h>

#include "MessagePump.h"
#include "support/HeaderMenuReading.h"
#include "support/PanelTestHelpers.h"
#include "support/WidgetTestHelpers.h"
#include "ui/DesktopActions.h"
#include "ui/HeaderMenu.h"

using namespace testing_helpers;

namespace
{
const juce::String hostPrefix = "https://" + juce::String (selvane::websiteHost) + "/";
// The plate's bounds grown on every side; a single hover change must repaint exactly this
// rectangle once.
const juce::Rectangle<int> brandGlowArea { 847, 713, 246, 50 };

bool showsPointingHand (juce::Component& component)
{
    return component.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor);
}

/** A panel whose links and menus are recorded instead of reaching the desktop. */
class PanelMouseTest : public PanelTest
{
protected:
    struct ShownMenu
    {
        juce::PopupMenu menu;
        juce::PopupMenu::Options options;
        std::function<void (int)> onResult;
    };

    // Calls the panel's handler directly, so nothing passes through a real peer or hit test.
    void move (float x, float y) { panel->mouseMove (mouseEvent (*panel, { x, y }, { x, y })); }

    // Sends only the button release, which is all the panel's click handling is driven by in these
    // tests.
    void click (float x, float y, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
    {
        panel->mouseUp (mouseEvent (*panel, { x, y }, { x, y }, buttons));
    }

    /** The settings an update check left behind: a newer version and its page. */
    void cacheAvailableUpdate (const juce::String& page)
    {
        writeSettingsFile ({ { SettingsKeys::updateLatestVersion, "1.2.0" }, { SettingsKeys::updateUrl, page } });
    }

    /** Opens the header menu from the plate and picks itemId, as the menu's callback would. */
    void choose (int itemId)
    {
        // Counted first so the assertion proves the click opened exactly one new menu, making
        // back() that menu.
        const auto numShown = shownMenus.size();
        click (900.0f, 740.0f);
        ASSERT_EQ (shownMenus.size(), numShown + 1);
        shownMenus.back().onResult (itemId);
    }

    juce::StringArray openedUrls;
    std::vector<ShownMenu> shownMenus;
    // Declared after the two containers its lambdas fill, so it is constructed after them and
    // destroyed before them.
    const ScopedDesktopActions desktop {
        [this] (const juce::String& url) { openedUrls.add (url); },
        [this] (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options, std::function<void (int)> onResult)
        { shownMenus.push_back ({ menu, options, std::move (onResult) }); }
    };
};
} // namespace

//==============================================================================
TEST_F (PanelMouseTest, TheBrandPlateLightsUnderTheMouseAndRepaintsItsGlowOnceEachWay)
{
    openPanel();
    auto& repaints = RepaintCounter::installOn (*panel);

    // Entering the plate sets the hover flag, shows the hand and repaints the glow area once;
    // moving within it repaints nothing more.
    move (855.0f, 721.0f);
    EXPECT_TRUE (panel->brandHover);
    EXPECT_TRUE (showsPointingHand (*panel));
    EXPECT_EQ (repaints.countOf (brandGlowArea), 1);

    move (1000.0f, 750.0f);
    EXPECT_EQ (repaints.countOf (brandGlowArea), 1);

    // The plate's right edge is off it.
    move (1085.0f, 740.0f);
    EXPECT_FALSE (panel->brandHover);
    EXPECT_FALSE (showsPointingHand (*panel));
    EXPECT_EQ (repaints.countOf (brandGlowArea), 2);

    move (1085.0f, 721.0f);
    EXPECT_EQ (repaints.countOf (brandGlowArea), 2);

    // Re-entering is the third glow repaint and leaving the component the fourth; the second exit
    // changes nothing, and the total of 4 shows no other area was repainted.
    move (900.0f, 730.0f);
    panel->mouseExit (mouseEvent (*panel, { 900.0f, 730.0f }, { 900.0f, 730.0f }));
    EXPECT_FALSE (panel->brandHover);
    EXPECT_FALSE (showsPointingHand (*panel));
    EXPECT_EQ (repaints.countOf (brandGlowArea), 4);

    panel->mouseExit (mouseEvent (*panel, { 0.0f, 0.0f }, { 0.0f, 0.0f }));
    EXPECT_EQ (repaints.countOf (brandGlowArea), 4);
    EXPECT_EQ (repaints.count, 4);
}

TEST_F (PanelMouseTest, TheUpdateNoticeTakesTheMouseOnlyWhileAnUpdateIsAvailable)
{
    const auto page = hostPrefix + "selvane/download/1.2.0";

    for (const auto available : { true, false })
    {
        SCOPED_TRACE (available ? "available" : "idle");
        // Each pass starts from no settings, so the idle pass cannot see the previous pass's
        // cached update.
        removeSettingsFolder();
        openedUrls.clear();

        if (available)
            cacheAvailableUpdate (page);

        openPanel();
        ASSERT_EQ (panel->updateChecker->getStatus() == UpdateStatus::updateAvailable, available);

        move (1400.0f, 730.0f);
        EXPECT_EQ (showsPointingHand (*panel), available);
        EXPECT_FALSE (panel->brandHover);

        // Two clicks inside the notice, one at its left edge, each open the page, hence the page
        // twice; the third lies past its right end and opens nothing.
        click (1400.0f, 730.0f);
        click (1125.0f, 721.0f);
        click (1555.0f, 740.0f); // right of the notice
        EXPECT_EQ (openedUrls, available ? juce::StringArray (page, page) : juce::StringArray());
        EXPECT_TRUE (shownMenus.empty());

        // Destroyed here so the next pass's openPanel builds a panel with a fresh update checker.
        panel.reset();
    }
}

TEST_F (PanelMouseTest, ASwatchClickChoosesItsSkinWithinFourUnitsOfTheSwatch)
{
    openPanel();
    ASSERT_EQ (panel->skins.size(), 3u);

    // From these cases, the swatches take clicks from x 1686 to 1774 and y 724 to 752, with the
    // right and bottom edges excluded (1773.9 hits green, 1774 misses; 751.9 hits, 752 misses) and
    // a gap at x 1714.
    const struct Case
    {
        float x, y;
        const char* chosen;
    } cases[] {
        { 1716.0f, 724.0f, "red" },
        { 1686.0f, 724.0f, "black" },
        { 1714.0f, 740.0f, "" },     // the gap between the first two
        { 1773.9f, 751.9f, "green" },
        { 1774.0f, 740.0f, "" },     // right of the last
        { 1700.0f, 752.0f, "" },     // under the row
        { 1700.0f, 723.9f, "" },     // over it
    };

    for (const auto& c : cases)
    {
        // Cleared first so a click that chooses nothing reads back as an empty choice.
        processor->setSkinChoice ({});
        click (c.x, c.y);
        EXPECT_EQ (processor->getSkinChoice(), c.chosen) << c.x << ", " << c.y;
    }

    // The swatches move the cursor no more than the rest of the panel does.
    move (1700.0f, 738.0f);
    EXPECT_FALSE (showsPointingHand (*panel));
}

TEST_F (PanelMouseTest, WithoutASkinRowTheSwatchPlacesTakeNoClicks)
{
    openPanel();
    // With a single skin left there is no row to choose from.
    panel->skins.resize (1);
    click (1700.0f, 738.0f);
    EXPECT_EQ (processor->getSkinChoice(), "");

    // A new panel, with all its skins back, so only the disabled flag keeps the click from
    // landing.
    openPanel();
    panel->skinRowEnabled = false;
    click (1730.0f, 738.0f);
    EXPECT_EQ (processor->getSkinChoice(), "");
}

TEST_F (PanelMouseTest, AClickWithAnyButtonOnThePlateOpensTheHeaderMenuThere)
{
    cacheAvailableUpdate (hostPrefix + "selvane/download/1.2.0");
    juce::Component editor;
    editor.addAndMakeVisible (openPanel());
    panel->setTransform (juce::AffineTransform::scale (0.5f));

    // Right, left and middle buttons, at both corners and the middle of the plate, each open a
    // menu.
    click (855.0f, 721.0f, juce::ModifierKeys::rightButtonModifier);
    click (1084.0f, 754.0f);
    click (900.0f, 740.0f, juce::ModifierKeys::middleButtonModifier);
    ASSERT_EQ (shownMenus.size(), 3u);

    // The items of this moment, at the plate as the scaled panel shows it.
    EXPECT_EQ (readMenu (shownMenus.front().menu), readMenu (createHeaderMenu (*panel->updateChecker)));
    EXPECT_EQ (readMenu (shownMenus.front().menu)[2], MenuLine::item (4, "Get version 1.2.0 (free update)"));
    // The plate (x 855 to 1085, y 721 to 755) halved by the 0.5 transform and rounded outward:
    // 427.5 to 542.5 becomes 427 wide 116, and 360.5 to 377.5 becomes 360 high 18.
    EXPECT_EQ (shownMenus.front().options.getTargetScreenArea(), juce::Rectangle<int> (427, 360, 116, 18));
    EXPECT_TRUE (openedUrls.isEmpty());
}

TEST_F (PanelMouseTest, EachMenuItemCarriesOutItsAction)
{
    const auto page = hostPrefix + "selvane/download/1.2.0";
    cacheAvailableUpdate (page);
    openPanel();

    // Ids that match no item, including 0 for a dismissed menu, open no link and no about panel.
    for (const auto ignored : { 0, 7, -1 })
        choose (ignored);

    EXPECT_EQ (panel->aboutPanel, nullptr);
    EXPECT_TRUE (openedUrls.isEmpty());

    choose (static_cast<int> (HeaderMenuItem::getUpdate));
    choose (static_cast<int> (HeaderMenuItem::supportOnKofi));
    choose (static_cast<int> (HeaderMenuItem::visitWebsite));
    EXPECT_EQ (openedUrls, juce::StringArray (page, hostPrefix + "go/kofi?from=plugin", hostPrefix + "selvane/"));

    // Toggling flips the flag, stores it as "0" or "1", and leaves the cached update status alone.
    const auto autoCheckBefore = panel->updateChecker->autoCheck.load();
    choose (static_cast<int> (HeaderMenuItem::toggleAutoCheck));
    EXPECT_NE (panel->updateChecker->autoCheck.load(), autoCheckBefore);
    EXPECT_EQ (readSetting (SettingsKeys::updateAutoCheck), autoCheckBefore ? "0" : "1");
    EXPECT_EQ (panel->updateChecker->getStatus(), UpdateStatus::updateAvailable);

    choose (static_cast<int> (HeaderMenuItem::about));
    ASSERT_NE (panel->aboutPanel, nullptr);
    // The about panel covers the whole panel and is added last, so it sits above every other
    // child.
    EXPECT_EQ (panel->aboutPanel->getBounds(), juce::Rectangle<int> (0, 0, 1941, 810));
    EXPECT_EQ (panel->getChildren().getLast(), panel->aboutPanel.get());
    EXPECT_TRUE (panel->aboutPanel->isVisible());
    EXPECT_EQ (panel->aboutPanel->getStatusLine(), "Version 1.2.0 is available. It's free, as always.");
}

TEST_F (PanelMouseTest, CheckForUpdatesStartsACheckAndOpensTheAboutPanelOnIt)
{
    // With outside requests refused the check fails quickly, so the test need not reach the
    // network.
    const NoOutsideRequests offline;
    openPanel();
    choose (static_cast<int> (HeaderMenuItem::checkForUpdates));

    ASSERT_NE (panel->aboutPanel, nullptr);
    EXPECT_EQ (panel->aboutPanel->getStatusLine(), juce::String::fromUTF8 ("Checking for updates\xe2\x80\xa6"));

    // The refused request ends the check, and the open about panel follows it.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return panel->updateChecker->getStatus() == UpdateStatus::failed; }));
    // Extra messages let the about panel pick up the failed status after the checker reports it.
    pumpMessages (20);
    EXPECT_TRUE (panel->aboutPanel->getStatusLine().startsWith ("Couldn't reach "));
}

TEST_F (PanelMouseTest, AMenuThatReturnsAfterTheEditorClosedDoesNothing)
{
    openPanel();
    click (900.0f, 740.0f);
    ASSERT_EQ (shownMenus.size(), 1u);

    // The callback outlives the panel; calling it afterwards must open no link and touch no freed
    // panel.
    panel.reset();
    shownMenus.back().onResult (static_cast<int> (HeaderMenuItem::visitWebsite));
    shownMenus.back().onResult (static_cast<int> (HeaderMenuItem::about));
    EXPECT_TRUE (openedUrls.isEmpty());
}

TEST_F (PanelMouseTest, TheAboutPanelClosesLaterFromAClickOutsideItsCardOrOnItsCloseBox)
{
    openPanel();

    // A click at 500, 400 lies outside the card, 600, 400 inside it, and 1370, 170 on the close
    // box.
    const struct Case
    {
        float x, y;
        bool closes;
    } cases[] {
        { 500.0f, 400.0f, true },
        { 600.0f, 400.0f, false },
        { 1370.0f, 170.0f, true },
    };

    for (const auto& c : cases)
    {
        panel->showAboutPanel();
        // A SafePointer turns null when the about panel is deleted, showing whether and when the
        // close happened.
        juce::Component::SafePointer<AboutPanel> about (panel->aboutPanel.get());

        // Twice: the second posted call finds nothing left to close.
        for (int i = 0; i < 2; ++i)
            about->mouseUp (mouseEvent (*about, { c.x, c.y }, { c.x, c.y }));

        EXPECT_NE (about, nullptr) << "never deleted inside its own click";
        pumpMessages (30);
        EXPECT_EQ (about == nullptr, c.closes) << c.x << ", " << c.y;
        EXPECT_EQ (panel->aboutPanel == nullptr, c.closes);
    }

    // A panel that closed before the posted call runs is left alone.
    panel->showAboutPanel();
    // Outside the card, so a close is posted; the panel and its about panel are then destroyed
    // before the messages run.
    panel->aboutPanel->mouseUp (mouseEvent (*panel->aboutPanel, { 10.0f, 10.0f }, { 10.0f, 10.0f }));
    panel.reset();
    pumpMessages (30);
}

TEST_F (PanelMouseTest, TheAboutPanelNamesTheFormatAndReplacesOneAlreadyOpen)
{
    // Under a wrapper the panel would start the daily check: automatic checks are off.
    writeSettingsFile ({ { SettingsKeys::updateAutoCheck, false } });

    const struct Case
    {
        // The undefined wrapper case is expected to name VST3.
        juce::AudioProcessor::WrapperType wrapper;
        const char* format;
    } cases[] {
        { juce::AudioProcessor::wrapperType_Standalone, "Standalone" },
        { juce::AudioProcessor::wrapperType_VST3, "VST3" },
        { juce::AudioProcessor::wrapperType_Undefined, "VST3" },
    };

    for (const auto& c : cases)
    {
        processor = makeProcessorUnder (c.wrapper);
        openPanel();
        panel->showAboutPanel();
        juce::Component::SafePointer<AboutPanel> first (panel->aboutPanel.get());
        EXPECT_TRUE (first->getVersionLine().contains (juce::String::fromUTF8 ("\xc2\xb7  ") + c.format + "  "));

        // Opening again deletes the first about panel and puts the new one on top as the last
        // child.
        panel->showAboutPanel();
        EXPECT_EQ (first, nullptr);
        EXPECT_NE (panel->aboutPanel, nullptr);
        EXPECT_EQ (panel->getIndexOfChildComponent (panel->aboutPanel.get()), panel->getNumChildComponents() - 1);
        panel.reset();
    }
}
