/*
 * The editor's main panel, laid out at fixed design coordinates. It binds each knob, LED switch
 * and selector to a parameter of the processor's state. It also holds the meters, the tube window
 * and the preset selector, and may hold an about overlay. The constructor installs the panel's
 * look-and-feel, loads and restores the skin, and registers with the shared update checker. It may
 * start an automatic check, sizes the panel and starts a 33 ms timer. The destructor undoes the
 * listener, timer and look-and-feel.
 */
#include "AmpPanel.h"

#include "BinaryData.h"
#include "processor/PluginProcessor.h"

namespace
{
// 33 ms is about 30 refreshes a second.
constexpr int refreshPeriodMs = 33;
// 86400000 ms is 24 hours.
constexpr juce::int64 automaticCheckIntervalMs = 86400000;

// The four red LEDs all load the same data, so repeated loads are served from the image cache.
juce::Image loadImage (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Image redLedOn()
{
    return loadImage (BinaryData::led_red_on_png, BinaryData::led_red_on_pngSize);
}

juce::Image redLedOff()
{
    return loadImage (BinaryData::led_red_off_png, BinaryData::led_red_off_pngSize);
}

std::unique_ptr<SwitchAttachment> makeButtonAttachment (juce::AudioProcessorValueTreeState& state, const char* parameterId, juce::Button& button)
{
    // The id must name a parameter in state, because the result is dereferenced.
    return std::make_unique<SwitchAttachment> (*state.getParameter (parameterId), button);
}

/** The rotary square of side 160 (large) or 116 around the centre, with the text box under it. */
void knobBoundsFromCentre (juce::Slider& knob, int cx, int cy, bool isLarge)
{
    // A large knob at (1658, 319) becomes a 160 x 186 box at (1578, 239); the extra 26 is the text
    // box.
    const auto half = isLarge ? 80 : 58;
    knob.setBounds (cx - half, cy - half, 2 * half, 2 * half + 26);
}

void squareAround (juce::Component& component, int cx, int cy, int side)
{
    // Integer division: an odd side puts the extra pixel on the right and bottom.
    component.setBounds (cx - side / 2, cy - side / 2, side, side);
}
} // namespace

bool isAutomaticCheckDue (bool autoCheck, juce::int64 lastCheckMs, juce::int64 nowMs)
{
    // A last check stamped later than now (a clock that ran ahead, an edited settings file) would
    // otherwise hold off every automatic check until that time. Compared without a difference, which
    // a stored value far in the past could overflow.
    return autoCheck && (lastCheckMs > nowMs || lastCheckMs < nowMs - automaticCheckIntervalMs);
}

AmpPanel::AmpPanel (MarnelAudioProcessor& processor)
    : updateChecker (getSharedUpdateChecker()),
      audioProcessor (processor),
      compThresholdKnob (processor.parameters, ParameterIds::compThreshold, KnobKind::small),
      compRatioKnob (processor.parameters, ParameterIds::compRatio, KnobKind::small),
      compAttackKnob (processor.parameters, ParameterIds::compAttack, KnobKind::small),
      compReleaseKnob (processor.parameters, ParameterIds::compRelease, KnobKind::small),
      compDriveKnob (processor.parameters, ParameterIds::compDrive, KnobKind::small),
      compMakeupKnob (processor.parameters, ParameterIds::compMakeup, KnobKind::small),
      outputGainKnob (processor.parameters, ParameterIds::outputGain, KnobKind::large),
      delayTimeKnob (processor.parameters, ParameterIds::delayTime, KnobKind::small),
      delayFeedbackKnob (processor.parameters, ParameterIds::delayFeedback, KnobKind::small),
      delayToneKnob (processor.parameters, ParameterIds::delayTone, KnobKind::small),
      delayMixKnob (processor.parameters, ParameterIds::delayMix, KnobKind::small),
      reverbSizeKnob (processor.parameters, ParameterIds::reverbSize, KnobKind::small),
      reverbDampingKnob (processor.parameters, ParameterIds::reverbDamping, KnobKind::small),
      reverbWidthKnob (processor.parameters, ParameterIds::reverbWidth, KnobKind::small),
      reverbPreDelayKnob (processor.parameters, ParameterIds::reverbPreDelay, KnobKind::small),
      reverbLowCutKnob (processor.parameters, ParameterIds::reverbLowCut, KnobKind::small),
      reverbMixKnob (processor.parameters, ParameterIds::reverbMix, KnobKind::small),
      deessAmountKnob (processor.parameters, ParameterIds::deessAmount, KnobKind::tiny),
      deessFreqKnob (processor.parameters, ParameterIds::deessFreq, KnobKind::tiny),
      deessOnLed (redLedOn(), redLedOff()),
      compOnLed (redLedOn(), redLedOff()),
      delayOnLed (redLedOn(), redLedOff()),
      reverbOnLed (redLedOn(), redLedOff()),
      amberLedOnImage (loadImage (BinaryData::led_amber_on_png, BinaryData::led_amber_on_pngSize)),
      amberLedOffImage (loadImage (BinaryData::led_amber_off_png, BinaryData::led_amber_off_pngSize)),
      tubeSelector (dynamic_cast<ChoiceParameter*> (processor.parameters.getParameter (ParameterIds::tubeType))),
      presetSelector (processor)
{
    auto& state = processor.parameters;

    // The destructor resets this to nullptr, so no component still points at ampLookAndFeel when
    // that member is destroyed.
    setLookAndFeel (&ampLookAndFeel);
    setOpaque (true);

    // Skins must be loaded before restoreSkin below picks one.
    skins = loadSkins (skinTable);

    for (auto* knob : getKnobs())
        addAndMakeVisible (knob);

    // The tiny knobs have no text box: the panel paints their values in the strip.
    deessAmountKnob.onValueChange = [this] { repaint (deEsserStripArea); };
    deessFreqKnob.onValueChange = [this] { repaint (deEsserStripArea); };

    addAndMakeVisible (tubeWindow);
    addAndMakeVisible (tubeSelector);
    addAndMakeVisible (presetSelector);
    addAndMakeVisible (vuMeter);
    addAndMakeVisible (ledMeter);

    outputGainKnob.getProperties().set ("drawTicks", true);
    // The stored pointer reads the parameter's live value directly.
    compOnValue = state.getRawParameterValue (ParameterIds::compOn);

    addAndMakeVisible (deessOnLed);
    addAndMakeVisible (compOnLed);
    addAndMakeVisible (delayOnLed);
    addAndMakeVisible (reverbOnLed);
    addAndMakeVisible (pingPongToggle);

    deessOnAttachment = makeButtonAttachment (state, ParameterIds::deessOn, deessOnLed);
    compOnAttachment = makeButtonAttachment (state, ParameterIds::compOn, compOnLed);
    delayOnAttachment = makeButtonAttachment (state, ParameterIds::delayOn, delayOnLed);
    reverbOnAttachment = makeButtonAttachment (state, ParameterIds::reverbOn, reverbOnLed);
    pingPongAttachment = makeButtonAttachment (state, ParameterIds::delayPingPong, pingPongToggle);

    // The switches are images without text; a screen reader names each by its parameter.
    for (auto [button, id] : { std::pair<juce::Button*, const char*> { &deessOnLed, ParameterIds::deessOn },
                               { &compOnLed, ParameterIds::compOn },
                               { &delayOnLed, ParameterIds::delayOn },
                               { &reverbOnLed, ParameterIds::reverbOn },
                               { &pingPongToggle, ParameterIds::delayPingPong } })
        button->setTitle (state.getParameter (id)->getName (128));

    // The panel paints the ping-pong LED, so every state change of the toggle refreshes it.
    pingPongToggle.onStateChange = [this] { repaint (pingPongLedArea); };

    meterModeParam = dynamic_cast<ChoiceParameter*> (state.getParameter (ParameterIds::meterMode));
    // Each click on the VU meter flips the meter mode.
    vuMeter.onClick = [this] { toggleMeterMode(); };

    restoreSkin();

    // Registered before the automatic check starts, so any status change from that check repaints
    // the notice area.
    updateChecker->addChangeListener (this);
    startAutomaticUpdateCheck();

    // setSize runs resized; aboutPanel is still null at this point.
    setSize (designWidth, designHeight);
    startTimer (refreshPeriodMs);
}

AmpPanel::~AmpPanel()
{
    updateChecker->removeChangeListener (this);
    stopTimer();
    setLookAndFeel (nullptr);
}

// The array size must equal the number of knobs listed, 19.
std::array<ImageKnob*, 19> AmpPanel::getKnobs()
{
    return { &compThresholdKnob, &compRatioKnob,     &compAttackKnob,     &compReleaseKnob,  &compDriveKnob,
             &compMakeupKnob,    &outputGainKnob,    &delayTimeKnob,      &delayFeedbackKnob, &delayToneKnob,
             &delayMixKnob,      &reverbSizeKnob,    &reverbDampingKnob,  &reverbWidthKnob,  &reverbPreDelayKnob,
             &reverbLowCutKnob,  &reverbMixKnob,     &deessAmountKnob,    &deessFreqKnob };
}

void AmpPanel::toggleMeterMode()
{
    // Index 0 becomes 1, and any other index becomes 0.
    const auto newIndex = meterModeParam->getIndex() == 0 ? 1 : 0;

    // The begin and end gesture calls let the host record the flip as one change.
    meterModeParam->beginChangeGesture();
    meterModeParam->setValueNotifyingHost (meterModeParam->convertTo0to1 (static_cast<float> (newIndex)));
    meterModeParam->endChangeGesture();
}

void AmpPanel::startAutomaticUpdateCheck()
{
    const auto wrapper = audioProcessor.wrapperType;

    // With no plug-in wrapper, no format name is set and no check is made.
    if (wrapper == juce::AudioProcessor::wrapperType_Undefined)
        return;

    // The format name is set before startCheck, so the check already has it.
    updateChecker->setFormatName (juce::AudioProcessor::getWrapperTypeDescription (wrapper));

    if (isAutomaticCheckDue (updateChecker->autoCheck.load(), updateChecker->lastCheckMs.load(), juce::Time::currentTimeMillis()))
        updateChecker->startCheck();
}

void AmpPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Only the notice area depends on the checker's status, so only it is repainted.
    repaint (updateNoticeArea);
}

void AmpPanel::resized()
{
    // All coordinates are in the design size set by the constructor; nothing scales with the
    // component.
    knobBoundsFromCentre (compThresholdKnob, 825, 307, false);
    knobBoundsFromCentre (compRatioKnob, 955, 307, false);
    knobBoundsFromCentre (compAttackKnob, 1084, 307, false);
    knobBoundsFromCentre (compReleaseKnob, 1215, 307, false);
    knobBoundsFromCentre (compDriveKnob, 1345, 307, false);
    knobBoundsFromCentre (compMakeupKnob, 1475, 307, false);
    knobBoundsFromCentre (outputGainKnob, 1658, 319, true);
    knobBoundsFromCentre (delayTimeKnob, 196, 613, false);
    knobBoundsFromCentre (delayFeedbackKnob, 350, 613, false);
    knobBoundsFromCentre (delayToneKnob, 505, 613, false);
    knobBoundsFromCentre (delayMixKnob, 659, 613, false);
    knobBoundsFromCentre (reverbSizeKnob, 1037, 613, false);
    knobBoundsFromCentre (reverbDampingKnob, 1180, 613, false);
    knobBoundsFromCentre (reverbWidthKnob, 1322, 613, false);
    knobBoundsFromCentre (reverbPreDelayKnob, 1463, 613, false);
    knobBoundsFromCentre (reverbLowCutKnob, 1601, 613, false);
    knobBoundsFromCentre (reverbMixKnob, 1742, 613, false);

    // The tube's glass is (148, 205, 87, 235); the window reaches 40 beyond it for the glow.
    tubeWindow.setBounds (108, 165, 167, 315);
    tubeSelector.setBounds (152, 404, 80, 32);
    presetSelector.setBounds (150, 720, 470, 36);
    ledMeter.setBounds (1748, 216, 82, 205);

    if (aboutPanel != nullptr)
        aboutPanel->setBounds (getLocalBounds());

    // The needle geometry is fitted to the meter face of the panel artwork.
    vuMeter.setBounds (300, 195, 420, 250);
    // The pivot is in the meter's own coordinates: near the middle of its 420 width and just above
    // its 250 bottom.
    vuMeter.pivot = { 210.3f, 248.9f };
    vuMeter.needleLength = 153.2f;
    vuMeter.faceBounds = { 32.0f, 19.0f, 364.0f, 204.0f };
    vuMeter.minAngleDegrees = -62.9f;
    vuMeter.zeroAngleDegrees = 26.4f;
    vuMeter.maxAngleDegrees = 62.6f;
    // The geometry fields are set directly, so the meter is asked to repaint here.
    vuMeter.repaint();

    // Side 72 around (1170, 100) gives (1134, 64, 72, 72).
    squareAround (deessAmountKnob, 1170, 100, 72);
    squareAround (deessFreqKnob, 1390, 100, 72);
    squareAround (deessOnLed, 1082, 100, 32);
    squareAround (compOnLed, 790, 409, 36);
    squareAround (delayOnLed, 284, 488, 30);
    squareAround (reverbOnLed, 1128, 488, 30);
    squareAround (pingPongToggle, 815, 622, 96);
}
