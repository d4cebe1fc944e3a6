/*
 * Checks the header popup menu that createHeaderMenu builds for an update checker in each status,
 * and the automatic-check switch. toggleAutomaticUpdateCheck flips that switch, returns its new
 * state and saves it to the settings file at once. The fixture starts and ends each test without a
 * settings file. CheckerInStatus drives a checker into a given status against a server whose
 * requested targets can be read back.
 */
#include <gtest/gtest.h>

#include "FreshSettingsFile.h"
#include "support/CheckerInStatus.h"
#include "support/HeaderMenuReading.h"
#include "ui/HeaderMenu.h"

namespace
{
using HeaderMenuTest = FreshSettingsFileTest;
} // namespace

TEST_F (HeaderMenuTest, HoldsTheItemsOfEveryStatusWithTheAutomaticCheckTick)
{
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const auto checkItem = MenuLine::item (2, "Check for updates");
    const auto updateItem = MenuLine::item (4, "Get version 1.2.0 (free update)");

    // Only updateAvailable swaps the third line for the download item; every other status shows
    // "Check for updates". The tick on item 3 follows autoCheck.
    const struct Case
    {
        UpdateStatus status;
        bool autoCheck;
        MenuLine updateLine;
    } cases[] {
        { UpdateStatus::idle, true, checkItem },
        { UpdateStatus::checking, false, checkItem },
        { UpdateStatus::upToDate, true, checkItem },
        { UpdateStatus::updateAvailable, false, updateItem },
        { UpdateStatus::updateAvailable, true, updateItem },
        { UpdateStatus::failed, false, checkItem },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.status));
        // Removing the folder clears anything an earlier case saved, so each case starts without a
        // settings file.
        removeSettingsFolder();
        CheckerInStatus state (c.status);
        // reached tells whether the checker could be driven into the requested status; the menu
        // check is meaningless without it.
        ASSERT_TRUE (state.reached);
        state.checker.autoCheck = c.autoCheck;

        const std::vector<MenuLine> expected {
            MenuLine::header ("SELVANE 1.1.3"),
            MenuLine::item (1, "About Selvane" + ellipsis),
            c.updateLine,
            MenuLine::item (3, "Check for updates automatically", c.autoCheck),
            MenuLine::separator(),
            MenuLine::item (5, "Support Vorn Audio on Ko-fi" + ellipsis),
            MenuLine::item (6, "Visit " + juce::String (selvane::websiteHost)),
        };

        EXPECT_EQ (readMenu (createHeaderMenu (state.checker)), expected);
    }
}

TEST_F (HeaderMenuTest, TogglingTheAutomaticCheckSavesEachChangeAtOnceAndMovesTheTick)
{
    CheckerInStatus state (UpdateStatus::idle);
    // Index 3 is the automatic-check item, coming after the header, About and the update line.
    const auto tickOf = [&] { return readMenu (createHeaderMenu (state.checker))[3].ticked; };
    ASSERT_TRUE (state.checker.autoCheck.load());
    ASSERT_TRUE (tickOf());

    // The switch reads off: the returned state, the atomic, the saved "0" and the menu tick all
    // have to agree.
    EXPECT_FALSE (toggleAutomaticUpdateCheck (state.checker));
    EXPECT_FALSE (state.checker.autoCheck.load());
    EXPECT_EQ (readSetting (SettingsKeys::updateAutoCheck), "0");
    EXPECT_FALSE (tickOf());

    EXPECT_TRUE (toggleAutomaticUpdateCheck (state.checker));
    EXPECT_TRUE (state.checker.autoCheck.load());
    EXPECT_EQ (readSetting (SettingsKeys::updateAutoCheck), "1");
    EXPECT_TRUE (tickOf());

    // The switch neither starts nor stops a check.
    EXPECT_EQ (state.checker.getStatus(), UpdateStatus::idle);
    EXPECT_TRUE (state.server.getTargets().isEmpty());
}

TEST_F (HeaderMenuTest, AnUnwritableSettingsFileStillFlipsTheSwitch)
{
    CheckerInStatus state (UpdateStatus::idle);

    // A plain file where the settings folder belongs: the save cannot create the settings file.
    ASSERT_TRUE (settingsFile.getParentDirectory().replaceWithText ("in the way"));

    // The flag still flips and the call still returns the new state, even though no settings file
    // can be created.
    EXPECT_FALSE (toggleAutomaticUpdateCheck (state.checker));
    EXPECT_FALSE (state.checker.autoCheck.load());
    EXPECT_FALSE (settingsFile.exists());
}
