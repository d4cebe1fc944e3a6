#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "PlateButton.h"
#include "UpdateChecker.h"

/** The overlay that the header menu opens over the whole main panel: a dimmed backdrop and a card
    with the product name, the version and plug-in format, a message from the maker, the state of
    the update check and four plate buttons. It follows the update checker while it is open. */
class AboutPanel : public juce::Component,
                   public juce::ChangeListener
{
public:
    /** checkerToFollow must outlive the panel; formatToShow names the plug-in format. */
    AboutPanel (UpdateChecker& checkerToFollow, const juce::String& formatToShow);
    ~AboutPanel() override;

    /** Asks the owner to close the panel on a click outside the card or on its close box. */
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Shows the check button or the get-update button, and the status sentence, for the
        checker's current status, and repaints. */
    void updateStatus();

    /** The card, 900 x 500, centred in the panel. */
    juce::Rectangle<float> getCardArea() const;

    /** The close box in the card's top right corner. */
    juce::Rectangle<float> getCloseBoxArea() const;

    const juce::String& getStatusLine() const noexcept { return statusLine; }
    juce::Colour getStatusColour() const noexcept { return statusColour; }

    /** The row under the subtitle: the version, the plug-in format and the maker. */
    juce::String getVersionLine() const;

    /** The maker's few words to the person using the plug-in. */
    static juce::String getMakerMessage();

    /** The bottom row: the maker's credit, the web host and the trademark notice. */
    static juce::String getFooterText();

    /** Called when the user asks to close the panel; the owner deletes it later, never from inside
        this call. Not set: clicks outside the card do nothing. */
    std::function<void()> onClose;

private:
    UpdateChecker& checker;
    const juce::String formatName;
    juce::String statusLine;
    juce::Colour statusColour;

    PlateButton kofiButton { "Support on Ko-fi", true };
    PlateButton websiteButton { selvane::websiteHost, false };
    PlateButton checkButton { "Check for updates", false };
    PlateButton getUpdateButton { {}, true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutPanel)
};
