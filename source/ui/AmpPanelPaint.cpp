/*
 * Paints the panel's own layer, which JUCE draws beneath its child components. The order is the
 * skin image, the de-esser frame and its two knob captions, the output knob's socket, the brand
 * plate, the update notice, the skin swatches, the ping-pong LED and the status line, so later
 * pieces sit on top. Every position is in the 1941 x 810 design space. The skin is resampled once
 * and kept in scaledPanelImage and scaledPanelSource until the skin or the pixel scale changes.
 * The plate, notice and swatches read brandHover, the update checker's status, skins and
 * currentSkin, which the mouse and skin code set before repainting.
 */
#include "AmpPanel.h"

#include <cmath>

#include "DrawingHelpers.h"

namespace
{
// Shadows and dark edges use black with an alpha out of 255; for example 0x80 is about half
// opaque.
juce::Colour black (juce::uint8 alpha)
{
    return juce::Colours::black.withAlpha (alpha);
}

/** The caption and the current value text to the right of a knob that has no text box. */
void drawKnobCaption (juce::Graphics& g, juce::Point<int> centre, const juce::String& caption, juce::Slider& knob)
{
    // The caption box starts 47 units right of the knob centre and 30 above it, and the value box
    // starts 2 below the centre. For AMOUNT at (1170, 100), the caption is at x 1217, y 70 and the
    // value at y 102.
    g.setFont (serifFont (22.0f, false, 0.08f));
    drawEngravedText (g, caption, { centre.x + 47, centre.y - 30, 150, 28 }, juce::Justification::centredLeft, creamColour);

    g.setFont (serifFont (20.0f, false, 0.05f));
    g.setColour (creamColour.withAlpha (static_cast<juce::uint8> (0xd9)));
    // The value text comes from the slider's own getTextFromValue, so it matches the slider's
    // formatting; a text too long for the 150-unit box ends in an ellipsis.
    g.drawText (knob.getTextFromValue (knob.getValue()), juce::Rectangle<int> (centre.x + 47, centre.y + 2, 150, 28), juce::Justification::centredLeft, true);
}
} // namespace

void AmpPanel::paint (juce::Graphics& g)
{
    paintPanelImage (g);

    paintDeEsserStrip (g);
    drawKnobCaption (g, { 1170, 100 }, "AMOUNT", deessAmountKnob);
    drawKnobCaption (g, { 1390, 100 }, "FREQ", deessFreqKnob);
    paintOutputSocket (g);
    paintBrandPlate (g);
    paintUpdateNotice (g);
    paintSkinRow (g);

    // The 24-unit LED lies 8 units inside pingPongLedArea on every side, so repainting that area
    // redraws it.
    drawImageWithOpacity (g, pingPongToggle.getToggleState() ? amberLedOnImage : amberLedOffImage, { 803.0f, 670.0f, 24.0f, 24.0f }, 1.0f);

    g.setFont (serifFont (24.0f, false, 0.08f));
    // Drawn into statusTextArea, the same rectangle that updateStatusText repaints when the text
    // changes.
    drawEngravedText (g, statusText, statusTextArea, juce::Justification::centredRight, creamColour);
}

void AmpPanel::paintPanelImage (juce::Graphics& g)
{
    if (! panelImage.isValid())
        return;

    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // A scale of 1 (within 0.001), or a non-positive one, draws the skin as it is, with no
    // resample.
    if (std::abs (scale - 1.0f) < 0.001f || scale <= 0.0f)
    {
        g.drawImageAt (panelImage, 0, 0);
        return;
    }

    // The meters repaint parts of the panel some 30 times a second. Resampling the skin for each
    // repaint would cost more than all of their own drawing, so it is resampled once per window
    // size and skin, and then copied.
    const auto width = juce::jmax (1, juce::roundToInt (static_cast<float> (panelImage.getWidth()) * scale));
    // At scale 2, a 1941 x 810 skin becomes 3882 x 1620. jmax keeps each side at least one pixel
    // at tiny scales.
    const auto height = juce::jmax (1, juce::roundToInt (static_cast<float> (panelImage.getHeight()) * scale));

    // Images compare equal only when they share pixel data, so choosing another skin or resizing
    // the window forces a new resample.
    if (scaledPanelSource != panelImage || scaledPanelImage.getWidth() != width || scaledPanelImage.getHeight() != height)
    {
        scaledPanelImage = panelImage.rescaled (width, height, juce::Graphics::mediumResamplingQuality);
        scaledPanelSource = panelImage;
    }

    // Scaling by 1941/3882 = 0.5 brings the resampled image back to design size, and the context
    // maps it onto physical pixels one to one.
    g.drawImageTransformed (scaledPanelImage,
                            juce::AffineTransform::scale (static_cast<float> (panelImage.getWidth()) / static_cast<float> (width),
                                                          static_cast<float> (panelImage.getHeight()) / static_cast<float> (height)));
}

void AmpPanel::paintDeEsserStrip (juce::Graphics& g)
{
    const juce::Rectangle<float> strip (deEsserStripArea.toFloat());
    const auto titleFont = serifFont (25.0f, false, 0.14f);
    const auto titleWidth = static_cast<int> (std::ceil (juce::GlyphArrangement::getStringWidth (titleFont, "DE-ESSER")));

    {
        // The strip's top edge breaks for the title, 10 units clear of it on each side.
        const juce::Graphics::ScopedSaveState saved (g);
        // The gap spans y 49 to 79, across the strip's top edge at y 64, so the title sits on that
        // edge. The saved state restores the clip afterwards, so the title itself is not clipped.
        g.excludeClipRegion ({ 1060, 49, titleWidth + 44, 30 });

        g.setColour (black (0x73));
        // A dark copy offset by (1, 1.5) is drawn first, so the gold rim covers it and it reads as
        // a shadow.
        g.drawRoundedRectangle (strip.translated (1.0f, 1.5f), 7.0f, 2.0f);
        g.setColour (rimGoldColour);
        g.drawRoundedRectangle (strip, 7.0f, 2.0f);
    }

    g.setFont (titleFont);
    drawEngravedText (g, "DE-ESSER", { 1070, 49, titleWidth + 24, 30 }, juce::Justification::centred, paleGoldColour);
}

void AmpPanel::paintOutputSocket (juce::Graphics& g)
{
    const juce::Rectangle<float> socket (1598.0f, 259.0f, 120.0f, 120.0f);

    g.setGradientFill (juce::ColourGradient (panelTint.darker (0.6f), 1658.0f, 259.0f, panelTint.brighter (0.15f), 1658.0f, 379.0f, false));
    g.fillEllipse (socket);

    // Two units lower than the socket, so it darkens the upper inside edge.
    g.setColour (black (0x80));
    g.drawEllipse (1600.0f, 263.0f, 116.0f, 116.0f, 3.0f);

    g.setColour (rimGoldColour.withAlpha (static_cast<juce::uint8> (0xd9)));
    g.drawEllipse (socket, 1.6f);

    g.setFont (serifFont (25.0f, false, 0.06f));
    // The label box spans x 1608 to 1708, centred on the socket's centre at 1658.
    drawEngravedText (g, "GAIN", { 1608, 196, 100, 32 }, juce::Justification::centred, paleGoldColour);
}

void AmpPanel::paintBrandPlate (juce::Graphics& g)
{
    const auto plate = getBrandPlateArea();

    if (brandHover)
    {
        g.setColour (juce::Colour (0x1affd48au));

        // Layers grow by 7.5, 5 and 2.5 units. Stacking the same translucent colour makes the glow
        // densest nearest the plate. The largest layer, 855 - 7.5 = 847.5, is covered by
        // brandGlowArea, which starts at 847.
        for (int n = 3; n >= 1; --n)
        {
            const auto grow = 2.5f * static_cast<float> (n);
            g.fillRoundedRectangle (plate.expanded (grow), 5.0f + grow);
        }
    }

    g.setColour (black (0x8c));
    // A drop shadow 2 units right and 3 units down.
    g.fillRoundedRectangle (plate.translated (2.0f, 3.0f), 5.0f);

    juce::ColourGradient brass (juce::Colour (0xfff6dc9au), plate.getTopLeft(), juce::Colour (0xff6e4e1cu), plate.getBottomRight(), false);
    brass.addColour (0.35, juce::Colour (0xffcfa456u));
    brass.addColour (0.65, juce::Colour (0xff9a7330u));
    g.setGradientFill (brass);
    g.fillRoundedRectangle (plate, 5.0f);

    g.setColour (juce::Colour (0xcc3a2810u));
    g.drawRoundedRectangle (plate.reduced (3.5f), 3.5f, 1.2f);

    // A light copy 1.2 units lower reads as a highlight under the dark letters.
    g.setFont (serifFont (17.0f, true, 0.38f));
    g.setColour (juce::Colour (0x8cfbe9beu));
    g.drawText ("VORN AUDIO", juce::Rectangle<float> (879.0f, 722.2f, 182.0f, 34.0f), juce::Justification::centred, true);
    g.setColour (juce::Colour (0xff2a1a08u));
    g.drawText ("VORN AUDIO", juce::Rectangle<float> (879.0f, 721.0f, 182.0f, 34.0f), juce::Justification::centred, true);

    // The two screws sit 12 units in from the plate's ends (855 + 12 and 1085 - 12). Their 8-unit
    // heads span y 734 to 742, centred on the plate's middle at 738.
    for (const auto x : { 867.0f, 1073.0f })
    {
        g.setGradientFill (juce::ColourGradient (juce::Colour (0xfff0d8a0u), x - 4.0f, 734.0f, juce::Colour (0xff5a4018u), x + 4.0f, 742.0f, false));
        g.fillEllipse (x - 4.0f, 734.0f, 8.0f, 8.0f);

        // The slot, rising to the right.
        g.setColour (juce::Colour (0xff2a1d0eu));
        g.drawLine (x - 2.5f, 740.5f, x + 2.5f, 735.5f, 1.2f);
    }
}

void AmpPanel::paintUpdateNotice (juce::Graphics& g)
{
    // This is the same condition that isOnUpdateNotice uses, so the notice takes clicks only while
    // it is shown.
    if (updateChecker->getStatus() != UpdateStatus::updateAvailable)
        return;

    drawImageWithOpacity (g, amberLedOnImage, { 1125.0f, 727.0f, 22.0f, 22.0f }, 1.0f);

    g.setFont (serifFont (18.0f, false, 0.16f));
    // The text starts 32 units in, clear of the 22-unit LED at x 1125.
    drawEngravedText (g,
                      "UPDATE " + updateChecker->getLatestVersion() + " AVAILABLE",
                      updateNoticeArea.withTrimmedLeft (32),
                      juce::Justification::centredLeft,
                      juce::Colour (0xffffc46bu));
}

void AmpPanel::paintSkinRow (juce::Graphics& g)
{
    // This matches mouseUp's test; with fewer than two skins there is nothing to choose.
    if (! skinRowEnabled || skins.size() < 2)
        return;

    g.setFont (serifFont (17.0f, false, 0.2f));
    drawEngravedText (g, "SKIN", { 1590, 726, 90, 24 }, juce::Justification::centredRight, juce::Colour (0xd9e8d09eu));

    for (int i = 0; i < static_cast<int> (skins.size()); ++i)
    {
        // Swatches are 30 units apart, so three skins sit at x 1690, 1720 and 1750. The SKIN label
        // ends at 1680, 10 units before the first.
        const auto swatch = getSkinSwatchArea (i);

        g.setColour (black (0x80));
        g.fillEllipse (swatch.translated (1.0f, 2.0f));

        g.setColour (skins[static_cast<size_t> (i)].swatchColour);
        g.fillEllipse (swatch);

        const auto isCurrent = i == currentSkin;
        // The current skin gets a ring 2.5 units out and 2.2 thick; the others get a ring 0.5
        // units out and 1.2 thick.
        const auto grow = isCurrent ? 2.5f : 0.5f;
        g.setColour (isCurrent ? paleGoldColour : juce::Colour (0xff8a6d3au));
        g.drawEllipse (swatch.expanded (grow), isCurrent ? 2.2f : 1.2f);
    }
}
