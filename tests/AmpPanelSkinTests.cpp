/*
 * Checks how the amp panel loads skins from a definition table, takes its tint from one fixed
 * pixel, picks a skin when it opens and applies a skin chosen later. The Skins tests call
 * loadSkins and getPanelTint directly. The PanelTest cases start each case from a fresh processor
 * and a settings file the test writes itself, open a panel, and then compare its currentSkin,
 * panelImage and panelTint with the processor's skin choice and the stored chosenSkin setting. The
 * two local helpers turn a panel or a skin list into names, so the expectations read as plain name
 * lists.
 */
#include <gtest/gtest.h>

#include "support/PanelTestHelpers.h"
#include "support/WidgetTestHelpers.h"

using namespace testing_helpers;

namespace
{
juce::String currentSkinName (const AmpPanel& panel)
{
    // at() throws when currentSkin lies outside skins, so a bad index fails the test instead of
    // reading past the vector.
    return panel.skins.at (static_cast<size_t> (panel.currentSkin)).name;
}

std::vector<juce::String> skinNames (const std::vector<Skin>& skins)
{
    // Names keep the vector's order, so comparing them with a literal list checks the order as
    // well as the contents.
    std::vector<juce::String> names;

    for (const auto& skin : skins)
        names.push_back (skin.name);

    return names;
}
} // namespace

TEST (Skins, LoadsTheThreePanelImagesInTableOrderAndSkipsAnyThatIsMissing)
{
    const auto all = loadSkins (skinTable);
    EXPECT_EQ (skinNames (all), (std::vector<juce::String> { "black", "red", "green" }));

    // Expected ARGB swatch for each loaded row, in the same order as the names checked above.
    const std::vector<juce::uint32> swatches { 0xff1c1a18u, 0xff7a161bu, 0xff3d4a2cu };

    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ (all[i].swatchColour.getARGB(), swatches[i]);
        EXPECT_GE (all[i].image.getWidth(), 1941);
        EXPECT_EQ (all[i].image.getHeight(), 810);
    }

    // A panel image that is not there leaves its row out; the others keep their order.
    const std::array<SkinDefinition, 4> damaged { {
        { "black", "panel_black_missing", 0xff000000u },
        { "red", "panel_red_png", 0xff7a161bu },
        { "blue", "", 0xff000000u },
        { "green", "panel_green_png", 0xff3d4a2cu },
    } };

    // The black row names an image key that does not resolve and the blue row an empty key; both
    // are dropped, and red stays ahead of green.
    EXPECT_EQ (skinNames (loadSkins (damaged)), (std::vector<juce::String> { "red", "green" }));
}

// The tint pixel is (825, 307), so an image needs at least 826 x 308 pixels to contain it. The
// cases are that exact minimum, the full panel size, one pixel too narrow, one pixel too short,
// and a null image; every miss gives the default Colour().
TEST (Skins, TheTintIsThePanelColourUnderTheThresholdKnobWhenTheImageReachesIt)
{
    struct Case
    {
        int width, height;
        bool sampled;
    };

    for (const auto& c : { Case { 826, 308, true }, Case { 1941, 810, true }, Case { 825, 810, false }, Case { 1941, 307, false }, Case { 0, 0, false } })
    {
        juce::Image image;

        if (c.width > 0)
        {
            image = solidImage (c.width, c.height, juce::Colour (0xff102030u));
            // jmin moves the marker onto the last pixel of an image that is too small. The
            // expected default colour then shows that getPanelTint does not fall back to the
            // nearest pixel.
            image.setPixelAt (juce::jmin (825, c.width - 1), juce::jmin (307, c.height - 1), juce::Colour (0xff804020u));
        }

        EXPECT_EQ (getPanelTint (image), c.sampled ? juce::Colour (0xff804020u) : juce::Colour()) << c.width << " x " << c.height;
    }

    // The same rule holds for the real first skin image.
    EXPECT_EQ (getPanelTint (loadSkins (skinTable).front().image), loadSkins (skinTable).front().image.getPixelAt (825, 307));
}

// Each case sets the processor's skin choice, writes chosenSkin to the settings, or does both. The
// state wins over the settings, and the settings are used only when the state is empty. An unknown
// state choice ("blue") gives the first loaded skin even when the settings name green. Names are
// compared case-sensitively, so "Red" also gives black.
TEST_F (PanelTest, TheStateChoiceWinsOverTheSettingsAndNeitherIsRewrittenWhenOpening)
{
    struct Case
    {
        juce::String skinChoice, chosenSkin, expected;
    };

    for (const auto& c : { Case { "green", "red", "green" },
                           Case { "", "red", "red" },
                           Case { "", "", "black" },
                           Case { "blue", "", "black" },
                           Case { "blue", "green", "black" },
                           Case { "", "Red", "black" } })
    {
        SCOPED_TRACE ("skinChoice '" + c.skinChoice + "', chosenSkin '" + c.chosenSkin + "'");
        // Both the settings folder and the processor are recreated, so no choice carries over from
        // an earlier case.
        removeSettingsFolder();
        processor = std::make_unique<MarnelAudioProcessor>();

        if (c.skinChoice.isNotEmpty())
            processor->setSkinChoice (c.skinChoice);

        if (c.chosenSkin.isNotEmpty())
            writeSettingsFile ({ { SettingsKeys::chosenSkin, c.chosenSkin } });

        auto& opened = openPanel();

        EXPECT_EQ (currentSkinName (opened), c.expected);
        EXPECT_TRUE (opened.panelImage == opened.skins[static_cast<size_t> (opened.currentSkin)].image);
        EXPECT_EQ (opened.panelTint, getPanelTint (opened.panelImage));
        // Opening reads both sources but writes neither of them back.
        EXPECT_EQ (processor->getSkinChoice(), c.skinChoice);
        EXPECT_EQ (readSetting (SettingsKeys::chosenSkin), c.chosenSkin);

        panel.reset();
    }
}

// Each selectSkin repaints the whole panel once and writes the name to the state and to the
// settings. Choosing green twice in a row still repaints and stores it.
TEST_F (PanelTest, ChoosingASkinAppliesItAndStoresItInTheStateAndTheSettings)
{
    auto& shown = openPanel();
    auto& repaints = RepaintCounter::installOn (shown);

    for (const juce::String name : { "red", "green", "green", "black" })
    {
        repaints.reset();
        shown.selectSkin (name);

        EXPECT_EQ (currentSkinName (shown), name);
        EXPECT_TRUE (shown.panelImage == shown.skins[static_cast<size_t> (shown.currentSkin)].image);
        EXPECT_EQ (shown.panelTint, getPanelTint (shown.panelImage));
        EXPECT_EQ (repaints.countOf (shown.getLocalBounds()), 1) << name;
        EXPECT_EQ (processor->getSkinChoice(), name);
        EXPECT_EQ (readSetting (SettingsKeys::chosenSkin), name);
    }

    // Another instance chose meanwhile; choosing the applied skin stores it again in both places.
    writeSettingsFile ({ { SettingsKeys::chosenSkin, "red" } });
    shown.selectSkin ("black");
    EXPECT_EQ (readSetting (SettingsKeys::chosenSkin), "black");

    // The next editor of this processor opens with the choice.
    panel.reset();
    writeSettingsFile ({ { SettingsKeys::chosenSkin, "red" } });
    // The state choice, green, beats the red in the settings when the next panel opens.
    processor->setSkinChoice ("green");
    EXPECT_EQ (currentSkinName (openPanel()), "green");
}

// An unknown name leaves the applied skin in place without a repaint. When no skin has been
// applied yet, index 0 is used.
TEST_F (PanelTest, AnUnknownSkinKeepsTheAppliedOneAndWithoutAnyAppliedTheFirstLoadedOneIsUsed)
{
    auto& shown = openPanel();
    shown.applySkin ("red");

    auto& repaints = RepaintCounter::installOn (shown);
    shown.applySkin ("blue");
    EXPECT_EQ (currentSkinName (shown), "red");
    EXPECT_EQ (repaints.count, 0);

    // Only red and green decoded: red comes first and is the default.
    shown.skins = loadSkins (std::array<SkinDefinition, 2> { { { "red", "panel_red_png", 0xff7a161bu }, { "green", "panel_green_png", 0xff3d4a2cu } } });
    // Clearing panelImage makes the panel look as if nothing has been applied, so applySkin takes
    // the first-application path.
    shown.panelImage = {};
    shown.applySkin ("black");
    EXPECT_EQ (shown.currentSkin, 0);
    EXPECT_TRUE (shown.panelImage == shown.skins[0].image);
    EXPECT_EQ (repaints.count, 0) << "the first application paints nothing itself";
    // Swatches are 20 x 20 squares at y 728, spaced 30 px apart from x 1690: index 0 sits at 1690
    // and index 1 at 1720.
    EXPECT_EQ (AmpPanel::getSkinSwatchArea (0), juce::Rectangle<float> (1690.0f, 728.0f, 20.0f, 20.0f));
    EXPECT_EQ (AmpPanel::getSkinSwatchArea (1), juce::Rectangle<float> (1720.0f, 728.0f, 20.0f, 20.0f));

    // With no skin at all nothing is applied and nothing breaks.
    shown.skins.clear();
    shown.panelImage = {};
    shown.panelTint = {};
    shown.applySkin ("red");
    EXPECT_FALSE (shown.panelImage.isValid());
    EXPECT_EQ (shown.panelTint, juce::Colour());
}
