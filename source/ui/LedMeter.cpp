/*
 * Paints the peak meter as the all-dark image, then, for each lit LED, the all-lit image clipped
 * to a circle at that LED. The lit pixels therefore come from the artwork itself. peakDb chooses
 * the lit LEDs; holdTicks only keeps the top one lit.
 */
#include "LedMeter.h"

#include "BinaryData.h"

LedMeter::LedMeter()
    : offImage (juce::ImageCache::getFromMemory (BinaryData::meter_off_png, BinaryData::meter_off_pngSize)),
      onImage (juce::ImageCache::getFromMemory (BinaryData::meter_on_png, BinaryData::meter_on_pngSize))
{
}

bool LedMeter::isLit (int led) const
{
    // With peakDb at -10, LEDs 0 to 5 light (thresholds -48 to -12); LED 10 also lights while
    // holdTicks > 0. led must be 0 to numLeds - 1.
    return peakDb >= ledThresholdsDb[static_cast<size_t> (led)] || (led == numLeds - 1 && holdTicks > 0);
}

void LedMeter::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();

    if (offImage.isValid())
        g.drawImage (offImage, bounds, juce::RectanglePlacement::stretchToFit);

    for (int led = 0; led < numLeds; ++led)
    {
        if (! isLit (led))
            continue;

        const auto& position = ledPositions[static_cast<size_t> (led)];
        // Radius is 5% above the fitted one: a 60-wide meter gives 1.05 * 60 * 0.1668, about 10.5
        // pixels.
        const auto radius = 1.05f * w * position.radius;

        juce::Path lens;
        lens.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre ({ w * position.x, h * position.y }));

        // Restores the clip after each LED, so each lens clips only its own copy of the lit image.
        const juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (lens);

        if (onImage.isValid())
            g.drawImage (onImage, bounds, juce::RectanglePlacement::stretchToFit);
    }
}
