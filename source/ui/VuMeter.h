#pragma once

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

/** The needle meter: a printed scale, a caption, a swinging needle and a glass highlight over
    the meter face of the panel's skin. The owner sets the geometry and drives label and level. */
class VuMeter : public juce::Component
{
public:
    VuMeter();
    ~VuMeter() override = default;

    /** Moves the needle 35 % of the way towards levelInDb (clamped to -21 .. +3.4 dB) and
        repaints, on every call. */
    void setLevel (float levelInDb);

    /** Stores the caption and repaints, only when it changed. */
    void setLabel (const juce::String& newLabel);

    /** The needle angle for a level, in radians clockwise from 12 o'clock. */
    float dbToAngle (float db) const;

    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    /** Called on a click released inside the meter. */
    std::function<void()> onClick;

    /** Centre of the arcs and of the needle's rotation. */
    juce::Point<float> pivot;

    /** Radius of the scale; the needle reaches 16 beyond it. */
    float needleLength = 162.0f;

    /** The visible face: clip, caption row and glass. */
    juce::Rectangle<float> faceBounds;

    float minAngleDegrees = -60.3f;  // at -20 dB
    float zeroAngleDegrees = 30.0f;  // at 0 dB
    float maxAngleDegrees = 60.0f;   // at +3 dB

    /** Drawn pointing up, with its pivot on the vertical centre line half its width above its
        bottom edge. */
    juce::Image needleImage;

    /** The level the needle shows, in dB. */
    float levelDb = -20.0f;

    /** The caption under the scale. */
    juce::String label;

private:
    void drawScale (juce::Graphics& g) const;
    void drawNeedle (juce::Graphics& g) const;
    void drawGlass (juce::Graphics& g) const;

    juce::Point<float> pointAt (float angleRadians, float radius) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VuMeter)
};
