#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The compressor's tube glowing with its drive: an orange halo, the lit tube faded in over the
    unlit one and a hot core in the glass. The tube is drawn 40 in from every edge so that the
    halo has room. Clicks pass through to whatever lies below. */
class TubeWindow : public juce::Component
{
public:
    TubeWindow();
    ~TubeWindow() override = default;

    void paint (juce::Graphics& g) override;

    /** The unlit tube. */
    juce::Image offImage;

    /** The glowing tube. */
    juce::Image onImage;

    /** Glow amount, 0 to 1. */
    float glow = 0.2f;

    /** Multiplies glow when drawing; slightly below 1 while the tube is driven. */
    float flicker = 1.0f;

    /** Noise source for flicker. */
    juce::Random random;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TubeWindow)
};
