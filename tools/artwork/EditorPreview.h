#pragma once

#include <map>

#include <juce_graphics/juce_graphics.h>

#include "PanelArt.h"

/** What a user would see: a panel with the editor's knobs, switches, meters and choosers
    put on it where the editor puts them, and the decorations the editor paints itself
    drawn roughly as it draws them. For judging the artwork only; it is not the editor. */
class EditorPreview
{
public:
    /** The images by file name ("knob_small.png" ...). */
    explicit EditorPreview (const std::map<juce::String, juce::Image>& imagesToUse);

    /** A moment in the editor's life to show. */
    struct Moment
    {
        float knobPosition[16]; // 0 to 1 for the sixteen small knobs
        float outputPosition;
        float tinyPositions[2];
        bool switches[4];        // de-esser, compressor, echo, plate
        bool pingPong;
        float glow;              // tube window, 0 to 1
        float vuDb;
        float peakDb;
        bool peakHold;
        bool updateAvailable;
        int skinIndex;
    };

    juce::Image compose (const SkinPalette& palette, const juce::Image& panel, const Moment& moment) const;

private:
    void drawPaintedDecorations (juce::Graphics&, const SkinPalette&, juce::Colour tint, const Moment&) const;
    void drawKnob (juce::Graphics&, juce::Point<float> centre, float diameter, bool large, bool ticks, float position) const;
    void drawValueText (juce::Graphics&, juce::Rectangle<float> area, const juce::String& text) const;
    void drawVuMeter (juce::Graphics&, float levelDb, const juce::String& label) const;
    void drawLedMeter (juce::Graphics&, float peakDb, bool hold) const;
    void drawTubeWindow (juce::Graphics&, float glow) const;
    void drawChoosers (juce::Graphics&) const;

    const juce::Image& image (const char* fileName) const;

    const std::map<juce::String, juce::Image>& images;
};

/** All sixteen images on one sheet, each on a checkerboard so its transparency shows. */
juce::Image makeContactSheet (const std::vector<std::pair<juce::String, juce::Image>>& images);
