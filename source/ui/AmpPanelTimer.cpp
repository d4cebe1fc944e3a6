#include "AmpPanel.h"

#include <cmath>

#include "processor/PluginProcessor.h"

namespace
{
constexpr float outputFloorDb = -60.0f;
constexpr float vuOffsetDb = 18.0f; // an output RMS of -18 dBFS reads 0 on the VU scale
constexpr float tubeFloorDb = -100.0f;
constexpr float tubeRangeDb = 36.0f;
constexpr float glowBase = 0.2f;
constexpr float glowSpan = 0.8f;
constexpr float glowRise = 0.6f;
constexpr float glowFallOn = 0.18f;
constexpr float glowFallOff = 0.06f;
constexpr float ledFloorDb = -80.0f;
constexpr float ledFallDbPerTick = 0.7f;
constexpr float ledHoldThresholdDb = -0.1f;
constexpr int ledHoldTicks = 30;

/** The level in dB, or floorDb for silence and anything quieter. */
float toDecibels (float linear, float floorDb)
{
    return linear > 0.0f ? juce::jmax (20.0f * std::log10 (linear), floorDb) : floorDb;
}
} // namespace

void AmpPanel::timerCallback()
{
    updateNeedleMeter();
    updateTubeWindow();
    tubeSelector.refresh();
    presetSelector.refresh();
    updateLedMeter();
    updateStatusText();
}

void AmpPanel::updateNeedleMeter()
{
    // Both are taken on every tick, so the one not shown never piles up.
    const auto gainReduction = audioProcessor.gainReductionDb.exchange (0.0f);
    const auto rms = audioProcessor.outputRms.exchange (0.0f);

    if (meterModeParam->getIndex() == 1)
    {
        vuMeter.setLabel ("GAIN REDUCTION");
        vuMeter.setLevel (gainReduction);
    }
    else
    {
        vuMeter.setLabel ("OUTPUT");
        vuMeter.setLevel (toDecibels (rms, outputFloorDb) + vuOffsetDb);
    }
}

void AmpPanel::updateTubeWindow()
{
    const auto level = audioProcessor.tubeLevel.exchange (0.0f);
    const auto isOn = compOnValue->load() > 0.5f;

    const auto drive = isOn && level > 0.0f ? juce::jlimit (0.0f, 1.0f, (toDecibels (level, tubeFloorDb) + tubeRangeDb) / tubeRangeDb)
                                            : 0.0f;
    const auto target = isOn ? glowBase + glowSpan * drive : 0.0f;
    const auto glow = tubeWindow.glow;
    const auto rate = target > glow ? glowRise : (isOn ? glowFallOn : glowFallOff);

    tubeWindow.glow = glow + rate * (target - glow);
    tubeWindow.flicker = isOn ? 1.0f - (0.1f * drive + 0.03f) * tubeWindow.random.nextFloat() : 1.0f;
    tubeWindow.repaint();
}

void AmpPanel::updateLedMeter()
{
    const auto peakDb = toDecibels (audioProcessor.outputPeak.exchange (0.0f), ledFloorDb);

    // A louder peak shows at once; the display falls back slowly.
    ledMeter.peakDb = juce::jmax (ledMeter.peakDb - ledFallDbPerTick, peakDb);

    if (peakDb >= ledHoldThresholdDb)
        ledMeter.holdTicks = ledHoldTicks;
    else if (ledMeter.holdTicks > 0)
        --ledMeter.holdTicks;

    ledMeter.repaint();
}

void AmpPanel::updateStatusText()
{
    // A wrapper may give the processor a rate before any audio device prepares it (the standalone
    // one does, and without a device it never prepares), so only a prepared processor has a rate.
    const auto rate = audioProcessor.isPrepared.load() ? audioProcessor.getSampleRate() : 0.0;
    const auto text = rate > 0.0 ? juce::String (rate / 1000.0, 1) + juce::String (juce::CharPointer_UTF8 (" kHz  \xc2\xb7  "))
                                       + juce::String (audioProcessor.maxBlockSize.load())
                                 : juce::String ("NO AUDIO");

    if (text == statusText)
        return;

    statusText = text;
    repaint (statusTextArea);
}
