/*
 * Tests the about panel against a checker driven into each update status, laid out at the main
 * panel's full size. Buttons are found by their text among the panel's direct children and clicked
 * through the message loop. Every URL the panel asks the desktop to open is recorded instead of
 * opened. The tests cover which status button shows and where, the status sentence and its colour,
 * which clicks ask to close, what paint puts on screen, and whether the fixed texts fit their
 * boxes.
 */
#include <gtest/gtest.h>

#include "FreshSettingsFile.h"
#include "MessagePump.h"
#include "support/CheckerInStatus.h"
#include "support/WidgetTestHelpers.h"
#include "ui/AboutPanel.h"
#include "ui/DesktopActions.h"
#include "ui/DrawingHelpers.h"

using namespace testing_helpers;

namespace
{
const juce::String hostPrefix = "https://" + juce::String (selvane::websiteHost) + "/";
const juce::String ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
const juce::String middleDot = juce::String::fromUTF8 ("\xc2\xb7");

const juce::Colour dimCream { 0xbfead6abu };
const juce::Colour updateOrange { 0xffffb347u };

/** The child button that shows text, or null. */
juce::Button* findButton (juce::Component& panel, const juce::String& text)
{
    // Only direct children are searched, and the first button whose text matches is returned.
    for (auto* child : panel.getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;

    return nullptr;
}

/** A panel laid out on the main panel's whole area, as the main panel opens it. */
struct OpenPanel
{
    explicit OpenPanel (UpdateChecker& checker, const juce::String& format = "VST3")
        : panel (checker, format)
    {
        // At 1941 × 810 the 900 × 500 card centres at ((1941 − 900) / 2, (810 − 500) / 2) =
        // (520.5, 155), the card area the close test expects.
        panel.setBounds (0, 0, 1941, 810);
    }

    void clickAt (float x, float y)
    {
        // Down and up happen at the same point and go straight to mouseUp, without the message
        // loop.
        panel.mouseUp (mouseEvent (panel, { x, y }, { x, y }));
    }

    /** Clicks the button as the mouse does; the click arrives through the message loop. */
    static void click (juce::Button& button)
    {
        // triggerClick delivers its click asynchronously, so pumping lets the click reach the
        // panel before the test looks.
        button.triggerClick();
        pumpMessages (20);
    }

    AboutPanel panel;
};

class AboutPanelTest : public FreshSettingsFileTest
{
protected:
    juce::StringArray openedUrls;
    // Each URL the panel hands to the desktop lands in openedUrls, in order, and nothing is really
    // opened.
    const ScopedDesktopActions desktop { [this] (const juce::String& url) { openedUrls.add (url); } };
};
} // namespace

//==============================================================================
TEST_F (AboutPanelTest, ShowsTheButtonAndTheStatusSentenceOfEveryStatus)
{
    struct Case
    {
        UpdateStatus status;
        bool updateButtonShown;
        juce::String line;
        juce::Colour colour;
    };

    const Case cases[] {
        { UpdateStatus::idle, false, {}, dimCream },
        { UpdateStatus::checking, false, "Checking for updates" + ellipsis, dimCream },
        { UpdateStatus::upToDate, false, "You have the latest version.", dimCream },
        { UpdateStatus::updateAvailable, true, "Version 1.2.0 is available. It's free, as always.", updateOrange },
        { UpdateStatus::failed, false, "Couldn't reach " + juce::String (selvane::websiteHost) + ". Check your connection and try again.", dimCream },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (static_cast<int> (c.status));
        // Each case clears the settings folder first, so each checker starts from the same files.
        removeSettingsFolder();
        CheckerInStatus state (c.status);
        ASSERT_TRUE (state.reached);
        OpenPanel open (state.checker);

        auto* check = findButton (open.panel, "Check for updates");
        auto* getUpdate = findButton (open.panel, "Get version 1.2.0");
        ASSERT_NE (check, nullptr);

        if (c.updateButtonShown)
        {
            ASSERT_NE (getUpdate, nullptr);
            EXPECT_TRUE (getUpdate->isVisible());
            // The update button takes the check button's exact place, and in each case exactly one
            // of the two is visible.
            EXPECT_EQ (getUpdate->getBounds(), juce::Rectangle<int> (1112, 505, 246, 52));
        }
        else if (getUpdate != nullptr)
        {
            EXPECT_FALSE (getUpdate->isVisible());
        }

        EXPECT_EQ (check->isVisible(), ! c.updateButtonShown);
        EXPECT_EQ (check->getBounds(), juce::Rectangle<int> (1112, 505, 246, 52));
        EXPECT_EQ (open.panel.getStatusLine(), c.line);
        EXPECT_EQ (open.panel.getStatusColour(), c.colour);
    }
}

TEST_F (AboutPanelTest, TheLinkButtonsStandSideBySideAndOpenTheMakersPages)
{
    const auto page = hostPrefix + "selvane/download/1.2.0";
    CheckerInStatus state (UpdateStatus::updateAvailable, "1.2.0", page);
    ASSERT_TRUE (state.reached);
    OpenPanel open (state.checker);

    auto* kofi = findButton (open.panel, "Support on Ko-fi");
    auto* website = findButton (open.panel, selvane::websiteHost);
    auto* getUpdate = findButton (open.panel, "Get version 1.2.0");
    ASSERT_TRUE (kofi != nullptr && website != nullptr && getUpdate != nullptr);

    // The buttons are 246 wide with 20 between them: 580 + 266 = 846 and 846 + 266 = 1112, where
    // the check or update button stands.
    EXPECT_EQ (kofi->getBounds(), juce::Rectangle<int> (580, 505, 246, 52));
    EXPECT_EQ (website->getBounds(), juce::Rectangle<int> (846, 505, 246, 52));

    OpenPanel::click (*kofi);
    OpenPanel::click (*website);
    OpenPanel::click (*getUpdate);

    // The pages must open in click order. The update button opens the page that the checker was
    // given.
    EXPECT_EQ (openedUrls, juce::StringArray (hostPrefix + "go/kofi?from=plugin", hostPrefix + "selvane/", page));
}

TEST_F (AboutPanelTest, TheCheckButtonStartsACheckAndThePanelFollowsItToItsOutcome)
{
    LoopbackHttpServer server (LoopbackHttpServer::Reply::answer (200, versionReply ("1.2.0"), 300));
    ASSERT_TRUE (server.isListening());
    UpdateChecker checker (server.getEndpoint());
    OpenPanel open (checker);

    auto* check = findButton (open.panel, "Check for updates");
    ASSERT_NE (check, nullptr);
    OpenPanel::click (*check);

    // This is read before any reply is pumped through, so the panel must already show its checking
    // sentence.
    EXPECT_EQ (open.panel.getStatusLine(), "Checking for updates" + ellipsis);

    // In the status table only an available update is orange, so the colour change marks the end
    // of the check.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return open.panel.getStatusColour() == updateOrange; }));
    EXPECT_EQ (open.panel.getStatusLine(), "Version 1.2.0 is available. It's free, as always.");
    EXPECT_FALSE (check->isVisible());

    auto* getUpdate = findButton (open.panel, "Get version 1.2.0");
    ASSERT_NE (getUpdate, nullptr);
    EXPECT_TRUE (getUpdate->isVisible());
    // The one click sent exactly one request.
    EXPECT_EQ (server.getTargets().size(), 1);
}

TEST_F (AboutPanelTest, AClickOutsideTheCardOrOnTheCloseBoxAsksToClose)
{
    CheckerInStatus state (UpdateStatus::idle);
    OpenPanel open (state.checker);

    // The close box is 44 square and 12 in from the card's top right corner: 520.5 + 900 − 12 − 44
    // = 1364.5 and 155 + 12 = 167.
    EXPECT_EQ (open.panel.getCardArea(), juce::Rectangle<float> (520.5f, 155.0f, 900.0f, 500.0f));
    EXPECT_EQ (open.panel.getCloseBoxArea(), juce::Rectangle<float> (1364.5f, 167.0f, 44.0f, 44.0f));

    struct Case
    {
        float x, y;
        bool closes;
    };

    // The edges follow half-open rectangles: left and top edges belong to an area, right and
    // bottom edges do not. A point just past the close box but inside the card is on the card.
    const Case cases[] {
        { 500.0f, 400.0f, true },     // left of the card
        { 600.0f, 400.0f, false },    // on the card, off the buttons
        { 1370.0f, 170.0f, true },    // in the close box
        { 520.5f, 155.0f, false },    // the card's top left corner is on it
        { 1420.5f, 400.0f, true },    // its right edge is not
        { 1000.0f, 655.0f, true },    // nor its bottom edge
        { 1408.5f, 190.0f, false },   // the close box's right edge is card again
        { 1364.5f, 211.0f, false },   // and so is its bottom edge
    };

    for (const auto& c : cases)
    {
        int closeRequests = 0;
        // Each case gets a fresh counter, so each click is judged on its own.
        open.panel.onClose = [&] { ++closeRequests; };
        open.clickAt (c.x, c.y);
        EXPECT_EQ (closeRequests, c.closes ? 1 : 0) << c.x << ", " << c.y;
    }

    // Without an owner listening a click outside does nothing.
    open.panel.onClose = nullptr;
    // This passes as long as the click returns without calling the empty onClose.
    open.clickAt (10.0f, 10.0f);
}

TEST_F (AboutPanelTest, PaintsTheStatusSentenceInItsColourOnTheCard)
{
    for (const auto status : { UpdateStatus::idle, UpdateStatus::updateAvailable, UpdateStatus::failed })
    {
        SCOPED_TRACE (static_cast<int> (status));
        removeSettingsFolder();
        CheckerInStatus state (status);
        ASSERT_TRUE (state.reached);
        OpenPanel open (state.checker);
        const auto image = render (open.panel);

        // The backdrop dims whatever lies under it; the card and its rim stand on top.
        EXPECT_TRUE (coloursNear (image.getPixelAt (100, 100), juce::Colour (0x9e000000u), 2));
        EXPECT_TRUE (coloursNear (image.getPixelAt (700, 160), juce::Colour (0xff1e1611u), 3));
        EXPECT_TRUE (anyPixelNear (image, { 521.5f, 400.0f }, [] (juce::Colour c) { return coloursNear (c, juce::Colour (0xffc9a666u), 16); }));
        EXPECT_TRUE (anyPixelNear (image, { 1386.5f, 189.0f }, [] (juce::Colour c) { return c.getRed() > 150; }));

        // The status row, (580, 567, 780, 30): its left end is bare card.
        const juce::Rectangle<int> row (580, 567, 780, 30);
        // The bare left end of the status row serves as the reference card colour.
        const auto card = image.getPixelAt (582, 582);
        // The status colour is blended over the card sample, as a translucent status colour lets
        // the card show through.
        const auto inStatusColour = countPixels (image, row, [&] (juce::Colour c) { return coloursNear (c, card.overlaidWith (open.panel.getStatusColour()), 10); });
        const auto marked = countPixels (image, row, [&] (juce::Colour c) { return ! coloursNear (c, card, 6); });

        if (status == UpdateStatus::idle)
        {
            // Idle has an empty sentence, so the row stays bare card.
            EXPECT_EQ (marked, 0);
        }
        else
        {
            EXPECT_GT (inStatusColour, 20);
            // Anti-aliased glyph edges differ from the card without reaching the full status
            // colour, so marked pixels outnumber full-colour ones.
            EXPECT_GT (marked, inStatusColour);
        }
    }
}

TEST_F (AboutPanelTest, TheVersionRowNamesTheVersionTheFormatAndTheMaker)
{
    CheckerInStatus state (UpdateStatus::idle);
    const auto separator = "  " + middleDot + "  ";

    // Only the format passed to the panel changes the line; the version and maker parts stay
    // fixed.
    EXPECT_EQ (AboutPanel (state.checker, "Standalone").getVersionLine(), "Version 1.1.3" + separator + "Standalone" + separator + "by Vorn Audio");
    EXPECT_EQ (AboutPanel (state.checker, "VST3").getVersionLine(), "Version 1.1.3" + separator + "VST3" + separator + "by Vorn Audio");
}

TEST (AboutPanelTexts, TheMakersMessageFitsItsFourLinesAndTheFooterItsOneLine)
{
    const auto message = AboutPanel::getMakerMessage();
    EXPECT_GE (message.length(), 250);
    EXPECT_LE (message.length(), 350);

    // Laid out as paint lays it out: a cut message would end in an ellipsis, not its own last letter.
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (serifFont (21.0f, false, 0.02f), message, 0.0f, 0.0f, 780.0f, 112.0f, juce::Justification::centredTop, 4, 1.0f);
    ASSERT_GT (glyphs.getNumGlyphs(), 0);
    EXPECT_EQ (glyphs.getGlyph (glyphs.getNumGlyphs() - 1).getCharacter(), message.getLastCharacter());
    // Even when nothing is cut, the last line must end within the 112 rows of the box.
    EXPECT_LE (glyphs.getBoundingBox (0, -1, false).getBottom(), 112.0f);

    const auto footer = AboutPanel::getFooterText();
    EXPECT_TRUE (footer.contains (juce::String (selvane::websiteHost)));
    EXPECT_TRUE (footer.endsWith ("  " + middleDot + "  VST is a registered trademark of Steinberg Media Technologies GmbH"));
    // The footer must fit one line of the same 780 width in the 15-point face.
    EXPECT_LE (juce::GlyphArrangement::getStringWidth (serifFont (15.0f, false, 0.06f), footer), 780.0f);
}
