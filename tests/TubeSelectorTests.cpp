#include <memory>

#include <gtest/gtest.h>

#include "dsp/TubeModels.h"
#include "processor/PluginProcessor.h"
#include "support/HostCallRecorder.h"
#include "support/MenuTestHelpers.h"
#include "support/WidgetTestHelpers.h"
#include "ui/TubeSelector.h"

using namespace testing_helpers;

namespace
{
/** A selector at the panel's size on a fresh processor's "tubeType". */
struct TubeSelectorTest : public ::testing::Test
{
    TubeSelectorTest()
    {
        selector->setBounds (152, 404, 80, 32);
    }

    ~TubeSelectorTest() override
    {
        if (selector != nullptr)
            selector->setLookAndFeel (nullptr);
    }

    void setIndex (int index)
    {
        tube->setValueNotifyingHost (tube->convertTo0to1 (static_cast<float> (index)));
    }

    void clickAt (float x, float downX)
    {
        selector->mouseUp (mouseEvent (*selector, { x, 16.0f }, { downX, 16.0f }));
    }

    float normalised (int index) const
    {
        return tube->convertTo0to1 (static_cast<float> (index));
    }

    MarnelAudioProcessor processor;
    ChoiceParameter* tube = dynamic_cast<ChoiceParameter*> (processor.parameters.getParameter (ParameterIds::tubeType));
    std::unique_ptr<TubeSelector> selector = std::make_unique<TubeSelector> (tube);
};

bool isGold (juce::Colour c)
{
    return c.getAlpha() > 0x80 && c.getRed() > 0xc0 && c.getBlue() < 0x95;
}

bool isCream (juce::Colour c)
{
    return c.getAlpha() > 0x80 && c.getRed() > 0xc0 && c.getBlue() > 0x98;
}
} // namespace

TEST_F (TubeSelectorTest, ClicksInTheOuterZonesStepAndWrapAroundInOneGesture)
{
    struct Case
    {
        int start;
        float x, downX;
        int expected;
    };

    // The zones are the outer 22 % (17.6 pixels of 80); a release beside the selector steps too.
    for (const auto& c : { Case { 0, 5.0f, 5.0f, 8 },
                           Case { 8, 75.0f, 75.0f, 0 },
                           Case { 3, 17.0f, 17.0f, 2 },
                           Case { 3, 63.0f, 63.0f, 4 },
                           Case { 4, -100.0f, 40.0f, 3 },
                           Case { 4, 180.0f, 40.0f, 5 } })
    {
        SCOPED_TRACE (juce::String (c.start) + " at " + juce::String (c.x));
        setIndex (c.start);
        HostCallRecorder host (processor);

        clickAt (c.x, c.downX);

        EXPECT_EQ (tube->getIndex(), c.expected);
        EXPECT_TRUE (host.sawOneGesture (*tube, normalised (c.expected)));
    }
}

TEST_F (TubeSelectorTest, SetTubeIndexWrapsAnyIndexIntoTheNineModels)
{
    for (const auto [index, expected] : { std::pair { -1, 8 }, { 9, 0 }, { -10, 8 }, { 22, 4 }, { -18, 0 }, { 5, 5 } })
    {
        setIndex (expected == 0 ? 1 : 0);
        HostCallRecorder host (processor);

        selector->setTubeIndex (index);

        EXPECT_EQ (tube->getIndex(), expected) << index;
        EXPECT_TRUE (host.sawOneGesture (*tube, normalised (expected))) << index;
    }
}

TEST_F (TubeSelectorTest, MiddleClickOpensTheMenuOfNineModelsWithTheCurrentOneTicked)
{
    ShownMenuRecorder menus;
    selector->setLookAndFeel (&menus);
    setIndex (4);

    // Just inside the middle on either side, and the centre.
    for (const auto x : { 18.0f, 40.0f, 62.0f })
    {
        HostCallRecorder host (processor);
        clickAt (x, x);

        const auto items = menus.readOpenMenu();
        ASSERT_EQ (items.size(), 10u) << x;
        EXPECT_TRUE (items[0].isHeader);
        EXPECT_EQ (items[0].text, "TUBE");

        for (int i = 0; i < numTubeModels; ++i)
        {
            const auto& item = items[static_cast<size_t> (i + 1)];
            const auto& model = tubeModels[static_cast<size_t> (i)];
            EXPECT_FALSE (item.isHeader);
            EXPECT_EQ (item.itemId, i + 1);
            EXPECT_EQ (item.text, juce::String (model.name) + "   " + model.tube);
            EXPECT_TRUE (item.isEnabled);
            EXPECT_EQ (item.isTicked, i == 4) << i;
        }

        EXPECT_EQ (menus.targetComponent, selector.get());
        EXPECT_EQ (menus.minimumWidth, 0);
        EXPECT_TRUE (host.calls.empty()) << "opening the menu sets nothing";

        menus.choose (0);
        EXPECT_EQ (menus.getOpenMenu(), nullptr);
        EXPECT_EQ (tube->getIndex(), 4);
        EXPECT_TRUE (host.calls.empty()) << "a dismissed menu sets nothing";
    }
}

TEST_F (TubeSelectorTest, PickingAMenuItemSelectsItsModelInOneGestureEvenWhenAlreadyTicked)
{
    ShownMenuRecorder menus;
    selector->setLookAndFeel (&menus);

    for (const auto [start, picked, expected] : { std::tuple { 0, 3, 2 }, { 2, 3, 2 }, { 5, 9, 8 } })
    {
        setIndex (start);
        HostCallRecorder host (processor);

        selector->showTubeMenu();
        menus.choose (picked);

        EXPECT_EQ (tube->getIndex(), expected);
        EXPECT_TRUE (host.sawOneGesture (*tube, normalised (expected)));
    }

    EXPECT_EQ (juce::String (tubeModels[2].name) + " " + tubeModels[2].tube, "CLEAN 12AT7");
}

TEST_F (TubeSelectorTest, AMenuClosingAfterItsSelectorIsGoneChangesNothing)
{
    ShownMenuRecorder menus;
    selector->setLookAndFeel (&menus);
    setIndex (1);
    selector->showTubeMenu();
    ASSERT_NE (menus.getOpenMenu(), nullptr);

    selector->setLookAndFeel (nullptr);
    selector.reset();
    HostCallRecorder host (processor);
    menus.choose (7);

    EXPECT_EQ (tube->getIndex(), 1);
    EXPECT_TRUE (host.calls.empty());
}

TEST_F (TubeSelectorTest, RepaintsOnHoverChangesAndWhenRefreshFindsTheChoiceMoved)
{
    auto& repaints = RepaintCounter::installOn (*selector);

    selector->mouseEnter (mouseEvent (*selector, { 40.0f, 16.0f }, { 40.0f, 16.0f }));
    selector->mouseExit (mouseEvent (*selector, { 90.0f, 16.0f }, { 90.0f, 16.0f }));
    EXPECT_EQ (repaints.count, 2);
    repaints.count = 0;

    selector->refresh();
    EXPECT_EQ (repaints.count, 1) << "the first refresh always repaints";

    selector->refresh();
    EXPECT_EQ (repaints.count, 1);

    setIndex (6); // as the host would automate it
    selector->refresh();
    EXPECT_EQ (repaints.count, 2);

    selector->refresh();
    EXPECT_EQ (repaints.count, 2);
}

TEST (TubeSelectorArrow, IsATriangleOfThreeTenthsOfTheShorterSideAroundTheCentre)
{
    // s = 0.3 x 12.8 = 3.84 about the centre (6.4, 16): base at +-s/2, tip at -+0.6 s.
    const juce::Rectangle<float> zone (0.0f, 0.0f, 12.8f, 32.0f);
    const auto left = makeArrowPath (zone, false).getBounds();
    const auto right = makeArrowPath (zone, true).getBounds();

    EXPECT_NEAR (left.getX(), 6.4f - 2.304f, 1.0e-4f);
    EXPECT_NEAR (left.getRight(), 6.4f + 1.92f, 1.0e-4f);
    EXPECT_NEAR (right.getX(), 6.4f - 1.92f, 1.0e-4f);
    EXPECT_NEAR (right.getRight(), 6.4f + 2.304f, 1.0e-4f);

    for (const auto& bounds : { left, right })
    {
        EXPECT_NEAR (bounds.getY(), 16.0f - 3.84f, 1.0e-4f);
        EXPECT_NEAR (bounds.getBottom(), 16.0f + 3.84f, 1.0e-4f);
    }

    // The tip of the right arrow is on the right: its left edge spans the whole height.
    EXPECT_TRUE (makeArrowPath (zone, true).contains (6.4f - 1.8f, 16.0f + 3.7f));
    EXPECT_FALSE (makeArrowPath (zone, false).contains (6.4f - 1.8f, 16.0f + 3.7f));
}

TEST_F (TubeSelectorTest, PaintsTheNameOverTheTubeBetweenTheArrows)
{
    setIndex (2);
    const auto image = render (*selector);

    // Gold display name in the upper 17 rows, cream tube name in the rest, both in the middle.
    EXPECT_GT (countPixels (image, { 13, 0, 54, 17 }, isGold), 20);
    EXPECT_EQ (countPixels (image, { 13, 18, 54, 14 }, isGold), 0);
    EXPECT_GT (countPixels (image, { 13, 17, 54, 15 }, isCream), 10);
    EXPECT_EQ (countPixels (image, { 13, 0, 54, 16 }, isCream), 0);

    // The arrows fill the outer 16 %, in gold at alpha 0xbf away from the mouse.
    for (const auto x : { 6, 73 })
        EXPECT_TRUE (coloursNear (image.getPixelAt (x, 16), juce::Colour (0xffe2c27eu).withAlpha (static_cast<juce::uint8> (0xbf)), 3)) << x;

    EXPECT_EQ (countPixels (image, { 11, 0, 2, 32 }, isVisible), 0);

    // Another model changes only the texts.
    setIndex (5);
    const auto other = render (*selector);

    int differentText = 0, differentArrows = 0;

    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 80; ++x)
            if (image.getPixelAt (x, y) != other.getPixelAt (x, y))
                ++(x >= 13 && x < 67 ? differentText : differentArrows);

    EXPECT_GT (differentText, 20);
    EXPECT_EQ (differentArrows, 0);
}
