#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours that make one skin. */
struct SkinPalette
{
    const char* name;
    juce::Colour top;    // face colour at the top edge
    juce::Colour bottom; // face colour at the bottom edge
    juce::Colour tint;   // socket colour under the knobs; the editor samples it for the output socket
    float sheen;         // strength of the light falling on the face
};

/** The three skins, in the editor's skin order. */
const SkinPalette& blackSkin();
const SkinPalette& redSkin();
const SkinPalette& greenSkin();

/** Draws a whole panel background: face, lettering, section frames, knob sockets and the
    places the editor fills with its meters, choosers and plates. */
class PanelArt
{
public:
    explicit PanelArt (const SkinPalette& paletteToUse);

    /** The panel at the given width; columns beyond the design width repeat the last one. */
    juce::Image render (int width) const;

private:
    void drawFace (juce::Graphics&) const;
    void drawHeader (juce::Graphics&) const;
    void drawSections (juce::Graphics&) const;
    void drawKnobSockets (juce::Graphics&) const;
    void drawCaptions (juce::Graphics&) const;
    void drawVuMeterHousing (juce::Graphics&) const;
    void drawTubeRecess (juce::Graphics&) const;
    void drawLedMeterRecess (juce::Graphics&) const;
    void drawBottomRail (juce::Graphics&) const;

    const SkinPalette& palette;
};
