/*
 * The about overlay: a translucent backdrop over the whole panel, with a centred card holding the
 * title, version line, message, update status, footer and a row of plate buttons. The constructor
 * registers with the update checker and calls updateStatus once. Each later broadcast from the
 * checker runs updateStatus again, which picks which of the two update buttons shows and stores
 * the status text and colour that paint draws. Clicks that land on the panel itself, outside the
 * card or on its close box, go to onClose. The destructor unregisters from the checker.
 */
#include "AboutPanel.h"

#include <cmath>

#include "DesktopActions.h"
#include "DrawingHelpers.h"
#include "MakerLinks.h"

namespace
{
constexpr float cardWidth = 900.0f;
constexpr float cardHeight = 500.0f;
constexpr float cardCorner = 12.0f;

// The text column and the button row, inside the card.
constexpr int columnInset = 60;
// With the inset on both sides the column fills the card exactly: 60 + 780 + 60 = 900.
constexpr int columnWidth = 780;

const juce::Colour dimCreamColour { 0xbfead6abu };
const juce::Colour updateColour { 0xffffb347u };

// Built with fromUTF8 so the escaped bytes are read as one UTF-8 sequence; it joins the fields of
// the version line and the footer.
const juce::String separator = juce::String::fromUTF8 ("  \xc2\xb7  ");

/** One line of text, centred in area and shortened with an ellipsis when it is too long. */
void drawCentredLine (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font, juce::Colour colour)
{
    g.setFont (font);
    g.setColour (colour);
    // The final true asks for an ellipsis when the text is wider than area.
    g.drawText (text, area, juce::Justification::centred, true);
}
} // namespace

AboutPanel::AboutPanel (UpdateChecker& checkerToFollow, const juce::String& formatToShow)
    : checker (checkerToFollow),
      formatName (formatToShow)
{
    // All four are added; updateStatus then hides one of checkButton and getUpdateButton.
    for (auto* button : { &kofiButton, &websiteButton, &checkButton, &getUpdateButton })
        addAndMakeVisible (button);

    kofiButton.onClick = [] { openUrl (MakerLinks::donationPage()); };
    websiteButton.onClick = [] { openUrl (MakerLinks::productPage()); };
    // These lambdas capture this; the buttons are members, so they cannot outlive the panel they
    // call into.
    checkButton.onClick = [this] { checker.startCheck(); };
    getUpdateButton.onClick = [this] { openUrl (checker.getDownloadUrl()); };

    // Registering before the first updateStatus means the panel shows the current status at once
    // and hears every change after it.
    checker.addChangeListener (this);
    updateStatus();
}

AboutPanel::~AboutPanel()
{
    // The checker outlives the panel, so without this it would keep calling a destroyed listener.
    checker.removeChangeListener (this);
}

void AboutPanel::updateStatus()
{
    const auto latestVersion = checker.getLatestVersion();
    const auto status = checker.getStatus();
    const auto updateAvailable = status == UpdateStatus::updateAvailable;

    checkButton.setVisible (! updateAvailable);
    getUpdateButton.setVisible (updateAvailable);
    // The text is set even while the button is hidden, so it is already right when the status
    // turns to updateAvailable.
    getUpdateButton.setButtonText ("Get version " + latestVersion);

    switch (status)
    {
        case UpdateStatus::idle:
            // Idle clears the line, so paint draws an empty status row.
            statusLine = {};
            break;
        case UpdateStatus::checking:
            statusLine = juce::String::fromUTF8 ("Checking for updates\xe2\x80\xa6");
            break;
        case UpdateStatus::upToDate:
            statusLine = "You have the latest version.";
            break;
        case UpdateStatus::updateAvailable:
            statusLine = "Version " + latestVersion + " is available. It's free, as always.";
            break;
        case UpdateStatus::failed:
            statusLine = "Couldn't reach " + juce::String (selvane::websiteHost) + ". Check your connection and try again.";
            break;
    }

    // Only an available update gets the highlight colour; every other status uses the dim cream.
    statusColour = updateAvailable ? updateColour : dimCreamColour;
    repaint();
}

// Not floored, so a fractional origin is possible. Example: a 1200 x 800 panel gives (150, 150,
// 900, 500).
juce::Rectangle<float> AboutPanel::getCardArea() const
{
    return { static_cast<float> (getWidth()) / 2.0f - cardWidth / 2.0f,
             static_cast<float> (getHeight()) / 2.0f - cardHeight / 2.0f,
             cardWidth,
             cardHeight };
}

juce::Rectangle<float> AboutPanel::getCloseBoxArea() const
{
    const auto card = getCardArea();
    // The box spans 844..888 across and 12..56 down, leaving 12 to the card's right edge. Its
    // centre (866, 34) is also the centre of the cross paint draws from 856..876 by 24..44.
    return { card.getX() + 844.0f, card.getY() + 12.0f, 44.0f, 44.0f };
}

juce::String AboutPanel::getVersionLine() const
{
    return "Version " + juce::String (selvane::versionString) + separator + formatName + separator + "by Vorn Audio";
}

juce::String AboutPanel::getMakerMessage()
{
    return "Thank you for making Selvane part of your voice. We built it to be warm, simple and free, "
           "and it will stay free for every singer and speaker. If it helps your recordings, a small gift "
           "on Ko-fi lets us keep improving it: new tubes, fixes and features come from your support.";
}

juce::String AboutPanel::getFooterText()
{
    return juce::String ("Vorn Audio") + separator + selvane::websiteHost + separator
         + "VST is a registered trademark of Steinberg Media Technologies GmbH";
}

void AboutPanel::mouseUp (const juce::MouseEvent& event)
{
    // Clicks on the buttons go to the buttons themselves. A click inside the card reaches this
    // point only when it is on the close box.
    if (getCardArea().contains (event.position) && ! getCloseBoxArea().contains (event.position))
        return;

    // The owner deletes the panel later: this call must return into a live component.
    if (onClose)
        onClose();
}

void AboutPanel::resized()
{
    const auto card = getCardArea();
    const auto x = static_cast<int> (std::floor (card.getX())) + columnInset;
    // Buttons are 246 wide with 20 between them, at 0, 266 and 532, so the row ends at 778, inside
    // the 780 column. They stop at bottom - 98, above the status row that starts at bottom - 88.
    const auto y = static_cast<int> (std::floor (card.getBottom())) - 150;

    kofiButton.setBounds (x, y, 246, 52);
    websiteButton.setBounds (x + 266, y, 246, 52);
    checkButton.setBounds (x + 532, y, 246, 52);

    // The two share one place; only one of them is ever visible.
    getUpdateButton.setBounds (checkButton.getBounds());
}

void AboutPanel::paint (juce::Graphics& g)
{
    // Painted first across the whole component, so the main panel beneath shows through dimmed.
    g.fillAll (juce::Colour (0x9e000000u));

    const auto card = getCardArea();
    const auto left = card.getX();
    const auto top = card.getY();

    g.setColour (juce::Colour (0x99000000u));
    // The shadow sits 4 right and 8 down and is drawn before the card, so the card covers all of
    // it except that offset.
    g.fillRoundedRectangle (card.translated (4.0f, 8.0f), cardCorner);

    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1e1611u), top, juce::Colour (0xff0e0a08u), top + cardHeight));
    g.fillRoundedRectangle (card, cardCorner);

    g.setColour (rimGoldColour);
    // Reduced by 1 so the 2-pixel stroke stays inside the card; the second, fainter rim sits 9 in.
    g.drawRoundedRectangle (card.reduced (1.0f), cardCorner, 2.0f);
    g.setColour (rimGoldColour.withAlpha (static_cast<juce::uint8> (0x59)));
    g.drawRoundedRectangle (card.reduced (9.0f), 8.0f, 1.0f);

    g.setColour (juce::Colour (0xcce8d09eu));
    g.drawLine (left + 856.0f, top + 24.0f, left + 876.0f, top + 44.0f, 2.0f);
    g.drawLine (left + 856.0f, top + 44.0f, left + 876.0f, top + 24.0f, 2.0f);

    // The column starts at the card's top. Rows are taken in turn: 44 blank, 66 title, 30
    // subtitle, 34 version, 22 blank, so the message starts 196 down and ends at 308.
    juce::Rectangle<int> column (juce::roundToInt (left + static_cast<float> (columnInset)), juce::roundToInt (top), columnWidth, static_cast<int> (cardHeight));
    column.removeFromTop (44);
    drawCentredLine (g, "Selvane", column.removeFromTop (66), serifFont (58.0f, false, 0.04f), creamColour);
    drawCentredLine (g, "VALVE VOCAL PROCESSOR", column.removeFromTop (30), serifFont (19.0f, false, 0.38f), paleGoldColour);
    drawCentredLine (g, getVersionLine(), column.removeFromTop (34), serifFont (19.0f, false, 0.06f), dimCreamColour);
    column.removeFromTop (22);

    g.setFont (serifFont (21.0f, false, 0.02f));
    g.setColour (creamColour);
    // At most 4 lines, with a minimum horizontal scale of 1.0, so the message is never squeezed
    // narrower.
    g.drawFittedText (getMakerMessage(), column.removeFromTop (112), juce::Justification::centredTop, 4, 1.0f);

    // The status and the footer rows stand on the card's bottom edge.
    const auto x = static_cast<int> (std::floor (left)) + columnInset;
    const auto bottom = static_cast<int> (std::floor (card.getBottom()));
    // Status fills bottom - 88 to bottom - 58 and the footer bottom - 48 to bottom - 18, both in
    // the same 780 column as the buttons.
    drawCentredLine (g, statusLine, { x, bottom - 88, columnWidth, 30 }, serifFont (19.0f, false, 0.04f), statusColour);
    drawCentredLine (g, getFooterText(), { x, bottom - 48, columnWidth, 30 }, serifFont (15.0f, false, 0.06f), juce::Colour (0x80ead6abu));
}

void AboutPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateStatus();
}
