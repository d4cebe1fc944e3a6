#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <span>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "AboutPanel.h"
#include "AmpLookAndFeel.h"
#include "ImageKnob.h"
#include "ImageToggle.h"
#include "SwitchAttachment.h"
#include "LedButton.h"
#include "LedMeter.h"
#include "PresetSelector.h"
#include "TubeSelector.h"
#include "TubeWindow.h"
#include "UpdateChecker.h"
#include "VuMeter.h"

class MarnelAudioProcessor;

/** One panel skin: its name, its decoded panel image and the fill of its swatch. */
struct Skin
{
    juce::String name;
    juce::Image image;
    juce::Colour swatchColour;
};

/** A row of the skin table: a skin's name, its panel image's resource and its swatch colour. */
struct SkinDefinition
{
    const char* name;
    const char* resourceName;
    juce::uint32 swatchColour;
};

/** The skins, in the order of their swatches: black, red, green. */
extern const std::array<SkinDefinition, 3> skinTable;

/** The skins of table whose panel image is a resource that decodes, in table order. */
std::vector<Skin> loadSkins (std::span<const SkinDefinition> table);

/** The colour of panelImage under the compressor's threshold knob, which the output knob's socket
    takes on; transparent black when the image does not reach that far. */
juce::Colour getPanelTint (const juce::Image& panelImage);

/** Whether an opening editor starts the daily update check: only with automatic checks on, and
    more than 24 hours after the last successful check or at any time before it. */
bool isAutomaticCheckDue (bool autoCheck, juce::int64 lastCheckMs, juce::int64 nowMs);

/** The editor's one panel: every control, meter and chooser, laid out in a fixed design space of
    1941 x 810 that the editor scales as a whole. It paints the skin and the decorations between
    its children, polls the processor's meters every 33 ms, and holds this editor's share of the
    process's update checker.

    The members are public, as the widgets' are, so that the tests can read what the panel shows;
    only the panel itself writes them. */
class AmpPanel : public juce::Component,
                 private juce::Timer,
                 private juce::ChangeListener
{
public:
    static constexpr int designWidth = 1941;
    static constexpr int designHeight = 810;

    explicit AmpPanel (MarnelAudioProcessor& processor);
    ~AmpPanel() override;

    /** The brand plate lights under the mouse; the plate and the update notice show a pointing hand. */
    void mouseMove (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    /** A click on the brand plate opens the header menu, one on the update notice the download
        page, one on a swatch chooses its skin. Any button counts. */
    void mouseUp (const juce::MouseEvent& event) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One refresh tick: meters, tube glow, choosers and status line. */
    void timerCallback() override;

    /** The update checker's status changed: shows or hides the update notice. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** Applies the named skin; an unknown name keeps the applied skin, or applies the first skin
        when none is applied yet. */
    void applySkin (const juce::String& name);

    /** The user's choice: applies the skin and stores its name in the plug-in state and in the
        settings file, which seeds editors whose state names no skin. */
    void selectSkin (const juce::String& name);

    /** Swatch i of the skin row. */
    static juce::Rectangle<float> getSkinSwatchArea (int index);

    /** The maker's plate, which opens the header menu. */
    static juce::Rectangle<float> getBrandPlateArea();

    /** Where an available update is announced; it opens the download page. */
    static juce::Rectangle<float> getUpdateNoticeArea();

    /** Opens the header menu at the brand plate, with the update checker's state of this moment. */
    void showHeaderMenu();

    /** Carries out the header menu's chosen item (a HeaderMenuItem, 0 when dismissed) on the
        panel, unless the panel has been deleted while the menu was open. */
    static void handleHeaderMenuResult (juce::Component::SafePointer<AmpPanel> panel, int result);

    /** Opens the about panel over the whole panel, replacing one already open. */
    void showAboutPanel();

    // Areas that callbacks repaint.
    static inline const juce::Rectangle<int> deEsserStripArea { 1040, 64, 520, 72 };
    static inline const juce::Rectangle<int> pingPongLedArea { 795, 662, 40, 40 };
    static inline const juce::Rectangle<int> updateNoticeArea { 1125, 721, 430, 34 };
    static inline const juce::Rectangle<int> statusTextArea { 1513, 98, 300, 36 };

    // Declared in construction order; destroyed in reverse, so this panel's share of the update
    // checker goes last and the attachments go before the switches they bind.
    std::shared_ptr<UpdateChecker> updateChecker;
    std::unique_ptr<AboutPanel> aboutPanel;
    bool brandHover = false;
    MarnelAudioProcessor& audioProcessor;
    AmpLookAndFeel ampLookAndFeel;
    std::vector<Skin> skins;
    int currentSkin = 0;
    bool skinRowEnabled = true;
    juce::Image panelImage;
    juce::Colour panelTint;
    juce::String statusText;

    ImageKnob compThresholdKnob;
    ImageKnob compRatioKnob;
    ImageKnob compAttackKnob;
    ImageKnob compReleaseKnob;
    ImageKnob compDriveKnob;
    ImageKnob compMakeupKnob;
    ImageKnob outputGainKnob;
    ImageKnob delayTimeKnob;
    ImageKnob delayFeedbackKnob;
    ImageKnob delayToneKnob;
    ImageKnob delayMixKnob;
    ImageKnob reverbSizeKnob;
    ImageKnob reverbDampingKnob;
    ImageKnob reverbWidthKnob;
    ImageKnob reverbPreDelayKnob;
    ImageKnob reverbLowCutKnob;
    ImageKnob reverbMixKnob;
    ImageKnob deessAmountKnob;
    ImageKnob deessFreqKnob;

    LedButton deessOnLed;
    LedButton compOnLed;
    LedButton delayOnLed;
    LedButton reverbOnLed;
    ImageToggle pingPongToggle;

    using ButtonAttachment = SwitchAttachment;
    std::unique_ptr<ButtonAttachment> compOnAttachment;
    std::unique_ptr<ButtonAttachment> delayOnAttachment;
    std::unique_ptr<ButtonAttachment> reverbOnAttachment;
    std::unique_ptr<ButtonAttachment> pingPongAttachment;
    std::unique_ptr<ButtonAttachment> deessOnAttachment;

    juce::Image amberLedOnImage;
    juce::Image amberLedOffImage;

    TubeWindow tubeWindow;
    TubeSelector tubeSelector;
    PresetSelector presetSelector;
    VuMeter vuMeter;
    LedMeter ledMeter;

    ChoiceParameter* meterModeParam = nullptr;
    std::atomic<float>* compOnValue = nullptr;

private:
    /** The 19 knobs in declaration order. */
    std::array<ImageKnob*, 19> getKnobs();

    /** Flips the needle between output level and gain reduction, as one gesture for the host. */
    void toggleMeterMode();

    /** The plug-in state's skin, else the settings file's, else the first loaded one. */
    void restoreSkin();

    /** Starts the daily update check when the editor runs under a plug-in wrapper. */
    void startAutomaticUpdateCheck();

    void updateNeedleMeter();
    void updateTubeWindow();
    void updateLedMeter();
    void updateStatusText();

    void paintPanelImage (juce::Graphics& g);
    void paintDeEsserStrip (juce::Graphics& g);
    void paintOutputSocket (juce::Graphics& g);
    void paintBrandPlate (juce::Graphics& g);
    void paintUpdateNotice (juce::Graphics& g);
    void paintSkinRow (juce::Graphics& g);

    /** Whether position is on the update notice while it shows. */
    bool isOnUpdateNotice (juce::Point<float> position) const;

    // The skin at the scale it was last painted at, and the image it was made from.
    juce::Image scaledPanelImage;
    juce::Image scaledPanelSource;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AmpPanel)
};
