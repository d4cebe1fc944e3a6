/*
 * Tests the preset selector component and the preset menu builder. Clicks on the arrows step
 * through the programs, wrapping at each end, while any other click opens a popup of all presets
 * grouped under category headers. Choosing an item loads that preset and clears the modified mark.
 * The fixture places a selector at a fixed size and sends it mouse-up events directly.
 * `ShownMenuRecorder` stands in as the look-and-feel, so tests can read the open menu and choose
 * from it without a real popup. `HostCallRecorder` counts host notifications, and the tests also
 * check repaint counts and pixel colours of a rendered selector.
 */
#include <memory>

#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"
#include "support/HostCallRecorder.h"
#include "support/MenuTestHelpers.h"
#include "support/ProcessorTestHelpers.h"
#include "support/WidgetTestHelpers.h"
#include "ui/DrawingHelpers.h"
#include "ui/PresetSelector.h"

using namespace testing_helpers;

namespace
{
/** A selector at the panel's size: its box runs from 110 to 470, the arrows take 34 at each end. */
struct PresetSelectorTest : public ::testing::Test
{
    PresetSelectorTest()
    {
        // At width 470 the left arrow spans 110 to 144, the right arrow 436 to 470, and the name
        // sits between them, 292 wide.
        selector->setBounds (150, 720, 470, 36);
    }

    ~PresetSelectorTest() override
    {
        // The look-and-feel is reset while the selector still exists; tests that destroy the
        // selector early leave the pointer null.
        if (selector != nullptr)
            selector->setLookAndFeel (nullptr);
    }

    void click (juce::Point<float> position, juce::Point<float> downPosition)
    {
        // Only the mouse-up is sent; a separate down position lets a test press in one place and
        // release in another.
        selector->mouseUp (mouseEvent (*selector, position, downPosition));
    }

    void click (float x)
    {
        // y 18 is the vertical centre of the 36-high selector.
        click ({ x, 18.0f }, { x, 18.0f });
    }

    MarnelAudioProcessor processor;
    std::unique_ptr<PresetSelector> selector = std::make_unique<PresetSelector> (processor);
};

/** Text on the dark box: much lighter than the box. */
bool isLetter (juce::Colour c)
{
    return c.getRed() > 0x80 && c.getBlue() > 0x50;
}

/** What a menu entry must read: a header's text, or an item's ID and name. */
struct ExpectedEntry
{
    bool isHeader;
    int itemId;
    juce::String text;
};
} // namespace

TEST_F (PresetSelectorTest, ArrowsStepThroughThePresetsWrappingAroundAndTellTheHostOnce)
{
    struct Case
    {
        int start;
        float x;
        int expected;
    };

    // From 0, a click at 120 on the left arrow wraps to 12; from 12, 460 on the right arrow wraps
    // to 0; 143 and 437 are just inside the arrows' inner edges.
    for (const auto& c : { Case { 0, 120.0f, 12 }, Case { 12, 460.0f, 0 }, Case { 5, 143.0f, 4 }, Case { 5, 437.0f, 6 } })
    {
        SCOPED_TRACE (juce::String (c.start) + " at " + juce::String (c.x));
        processor.setCurrentProgram (c.start);
        // `outputGain` is moved first, so reading 0 afterwards shows the preset's values were
        // applied.
        setParameter (processor, ParameterIds::outputGain, 6.0f);
        HostCallRecorder host (processor);

        click (c.x);

        EXPECT_EQ (processor.getCurrentProgram(), c.expected);
        EXPECT_EQ (host.programChanges, 1);
        EXPECT_FALSE (processor.presetModified.load());
        EXPECT_EQ (getParameter (processor, ParameterIds::outputGain), 0.0f) << "the whole preset is applied";
        EXPECT_EQ (selector->getShownName(), processor.getProgramName (c.expected)) << "shown at once";
    }
}

TEST_F (PresetSelectorTest, EveryOtherClickOpensTheMenuOfAllPresetsGroupedByCategory)
{
    ShownMenuRecorder menus;
    selector->setLookAndFeel (&menus);
    processor.setCurrentProgram (7);

    // Item IDs are program index plus one; Default has no header, and headers come before IDs 2,
    // 7, 9 and 12.
    std::vector<ExpectedEntry> expected { { false, 1, "Default" }, { true, 0, "MUSIC" } };

    for (int id = 2; id <= 13; ++id)
    {
        if (id == 7)
            expected.push_back ({ true, 0, "SPEECH" });
        else if (id == 9)
            expected.push_back ({ true, 0, "CHARACTER" });
        else if (id == 12)
            expected.push_back ({ true, 0, "EFFECTS" });

        expected.push_back ({ false, id, processor.getProgramName (id - 1) });
    }

    struct Click
    {
        juce::Point<float> position, downPosition;
    };

    // The caption, the name, the arrows' inner edges, and presses on the box released outside it.
    for (const auto& c : { Click { { 50, 18 }, { 50, 18 } },
                           Click { { 300, 18 }, { 300, 18 } },
                           Click { { 144, 18 }, { 144, 18 } },
                           Click { { 436, 18 }, { 436, 18 } },
                           Click { { 125, 60 }, { 125, 18 } },
                           Click { { 520, 18 }, { 455, 18 } } })
    {
        SCOPED_TRACE (c.position.toString());
        HostCallRecorder host (processor);
        click (c.position, c.downPosition);

        const auto items = menus.readOpenMenu();
        ASSERT_EQ (items.size(), expected.size());

        for (size_t i = 0; i < items.size(); ++i)
        {
            EXPECT_EQ (items[i].isHeader, expected[i].isHeader) << i;
            EXPECT_EQ (items[i].itemId, expected[i].itemId) << i;
            EXPECT_EQ (items[i].text, expected[i].text) << i;
            // Program 7 is current, so only item ID 8 is ticked.
            EXPECT_EQ (items[i].isTicked, items[i].itemId == 8) << i;
        }

        EXPECT_EQ (menus.targetComponent, selector.get());
        // 360 is the box width: 470 minus 110.
        EXPECT_EQ (menus.minimumWidth, 360);

        // Choosing 0 dismisses the menu, so the program and the host must stay untouched.
        menus.choose (0);
        EXPECT_EQ (menus.getOpenMenu(), nullptr);
        EXPECT_EQ (processor.getCurrentProgram(), 7);
        EXPECT_EQ (host.programChanges, 0);
        EXPECT_TRUE (host.calls.empty());
    }
}

TEST_F (PresetSelectorTest, WithoutRoomForTheBoxEveryClickOpensTheMenu)
{
    ShownMenuRecorder menus;
    selector->setLookAndFeel (&menus);
    // At width 100 there is no room for the box, so the arrow area is empty at x 110 and the menu
    // gets no minimum width.
    selector->setSize (100, 36);
    EXPECT_EQ (selector->getArrowArea(), juce::Rectangle<float> (110.0f, 0.0f, 0.0f, 36.0f));

    for (const auto x : { 5.0f, 99.0f, 110.0f, 130.0f })
    {
        click (x);
        EXPECT_FALSE (menus.readOpenMenu().empty()) << x;
        EXPECT_EQ (menus.minimumWidth, 0);
        menus.choose (0);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
    }
}

TEST_F (PresetSelectorTest, PickingAPresetLoadsItAndPickingTheTickedOneAgainClearsTheMark)
{
    ShownMenuRecorder menus;
    selector->setLookAndFeel (&menus);
    processor.setCurrentProgram (3);
    setParameter (processor, ParameterIds::delayMix, 50.0f);
    // `delayMix` was moved, so the refreshed name carries the ` *` mark.
    selector->refresh();
    EXPECT_EQ (selector->getShownName(), processor.getProgramName (3) + " *");

    // Item 4 is the already current program 3, so choosing it reloads the preset and clears the
    // mark; item 7 is program 6.
    for (const auto [itemId, program] : { std::pair { 4, 3 }, { 7, 6 } })
    {
        HostCallRecorder host (processor);
        selector->showPresetMenu();
        menus.choose (itemId);

        EXPECT_EQ (processor.getCurrentProgram(), program);
        EXPECT_EQ (host.programChanges, 1);
        EXPECT_FALSE (host.calls.empty()) << "the preset's values reach the host";
        EXPECT_EQ (selector->getShownName(), processor.getProgramName (program));
    }

    processor.setCurrentProgram (3);
    // Program 3 gives back its preset value of 18, not the 50 set earlier.
    EXPECT_EQ (getParameter (processor, ParameterIds::delayMix), 18.0f);
}

TEST_F (PresetSelectorTest, AMenuClosingAfterItsSelectorIsGoneChangesNothing)
{
    ShownMenuRecorder menus;
    selector->setLookAndFeel (&menus);
    selector->showPresetMenu();
    ASSERT_NE (menus.getOpenMenu(), nullptr);

    // The look-and-feel is cleared before the selector is destroyed, and the fixture destructor
    // then finds a null pointer.
    selector->setLookAndFeel (nullptr);
    selector.reset();
    HostCallRecorder host (processor);
    // Choosing after the selector is gone must not change the program or reach the host.
    menus.choose (5);

    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (host.programChanges, 0);
    EXPECT_TRUE (host.calls.empty());
}

TEST (PresetMenu, HeadsEachRunOfACategoryAndLeavesPresetsWithoutOneInTheSectionAbove)
{
    // Presets with an empty category stay in the section above them; a category that returns after
    // another one gets a new header.
    const std::vector<FactoryPreset> presets { { "Plain", "", {} },     { "One", "Music", {} }, { "Two", "Music", {} },
                                               { "Loose", "", {} },     { "Talk", "Speech", {} }, { "Back", "Music", {} },
                                               { "Again", "Music", {} } };

    // Index 4 ("Talk", item ID 5) is the ticked one.
    const auto menu = createPresetMenu (presets, 4);
    std::vector<juce::String> seen;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        seen.push_back (item.isSectionHeader ? "[" + item.text + "]"
                                             : juce::String (item.itemID) + " " + item.text + (item.isTicked ? " ticked" : ""));
    }

    const std::vector<juce::String> expected { "1 Plain", "[MUSIC]", "2 One", "3 Two", "4 Loose", "[SPEECH]", "5 Talk ticked", "[MUSIC]", "6 Back", "7 Again" };
    EXPECT_EQ (seen, expected);
}

TEST_F (PresetSelectorTest, RepaintsOnHoverAndWhenRefreshFindsTheProgramOrTheMarkChanged)
{
    auto& repaints = RepaintCounter::installOn (*selector);
    const auto expectRepaints = [&] (int expected, const char* step)
    {
        EXPECT_EQ (repaints.count, expected) << step;
        repaints.count = 0;
    };

    selector->mouseEnter (mouseEvent (*selector, { 300, 18 }, { 300, 18 }));
    selector->mouseExit (mouseEvent (*selector, { 300, 50 }, { 300, 50 }));
    // Entering and leaving each cause one repaint.
    expectRepaints (2, "hover");

    // The name stays empty until the first refresh.
    EXPECT_EQ (selector->getShownName(), "");
    selector->refresh();
    expectRepaints (1, "first refresh");
    EXPECT_EQ (selector->getShownName(), "Default");

    selector->refresh();
    expectRepaints (0, "nothing changed");

    processor.setCurrentProgram (5); // as the host would
    selector->refresh();
    expectRepaints (1, "host program change");
    EXPECT_EQ (selector->getShownName(), processor.getProgramName (5));

    setParameter (processor, ParameterIds::meterMode, 1.0f);
    selector->refresh();
    // Changing the meter mode does not mark the preset as modified, so refresh finds nothing to
    // repaint.
    expectRepaints (0, "meter mode");

    setParameter (processor, ParameterIds::reverbSize, 80.0f);
    selector->refresh();
    expectRepaints (1, "parameter change");
    EXPECT_EQ (selector->getShownName(), processor.getProgramName (5) + " *");

    // Choosing the same program again clears the mark, which causes one repaint.
    processor.setCurrentProgram (5);
    selector->refresh();
    expectRepaints (1, "preset reloaded");
    EXPECT_EQ (selector->getShownName(), processor.getProgramName (5));
}

TEST_F (PresetSelectorTest, PaintsTheCaptionTheBoxWithItsArrowsAndTheName)
{
    // This is the name region between the arrows: x 144 to 436.
    const juce::Rectangle<int> nameArea (144, 0, 292, 36);
    const auto before = render (*selector);
    EXPECT_EQ (countPixels (before, nameArea, isLetter), 0) << "no name before the first refresh";

    selector->refresh();
    const auto image = render (*selector);

    // The caption, in pale gold over its shadow.
    EXPECT_GT (countPixels (image, { 0, 0, 100, 36 }, [] (juce::Colour c) { return c.getAlpha() > 0xc0 && c.getRed() > 0xc0 && c.getBlue() > 0x70; }), 40);
    // The gap between the caption and the box, from x 101 to 108, stays fully transparent.
    EXPECT_EQ (countPixels (image, { 101, 0, 8, 36 }, isVisible), 0);

    // The body over its shadow, then an arrow in each end zone.
    const auto shadow = juce::Colours::black.withAlpha (static_cast<juce::uint8> (0x80));
    const auto body = shadow.overlaidWith (juce::Colour (0xff120d0au).withAlpha (static_cast<juce::uint8> (0xe6)));
    const auto arrow = body.overlaidWith (juce::Colour (0xffe8d09eu).withAlpha (static_cast<juce::uint8> (0xcc)));
    EXPECT_TRUE (coloursNear (image.getPixelAt (200, 18), body, 3));
    EXPECT_TRUE (coloursNear (image.getPixelAt (126, 18), arrow, 4));
    EXPECT_TRUE (coloursNear (image.getPixelAt (454, 18), arrow, 4));
    // y 9 is 9 pixels from the centre, outside an arrow reaching 7 pixels above and below it.
    EXPECT_TRUE (coloursNear (image.getPixelAt (126, 9), body, 3)) << "the arrows are 14 high";

    const auto plain = countPixels (image, nameArea, isLetter);
    EXPECT_GT (plain, 100);
    EXPECT_GT (maxAlpha (image, nameArea, [] (juce::Colour c) { return coloursNear (c, creamColour, 12); }), 0xe0) << "cream letters";

    setParameter (processor, ParameterIds::reverbSize, 80.0f);
    selector->refresh();
    const auto rightmostLetter = [&] (const juce::Image& rendered)
    {
        for (int x = nameArea.getRight() - 1; x >= nameArea.getX(); --x)
            if (countPixels (rendered, { x, 0, 1, 36 }, isLetter) > 0)
                return x;

        return -1;
    };

    // Centred, the name grows by the width of " *" and so reaches further right.
    EXPECT_GT (rightmostLetter (render (*selector)), rightmostLetter (image) + 4);
}
