#pragma once

#include <juce_graphics/juce_graphics.h>

/** The faces of the controls: knobs, the toggle lever, the LEDs and the meter needle. */
namespace ControlArt
{
    /** A knob face of size x size pixels, its pointer straight up; large knobs get a
        wider cap and a finer skirt. */
    juce::Image knob (int size, bool large);

    /** The ping-pong toggle: lever up when on, down when off; everything but the lever
        is the same in both. */
    juce::Image toggle (int size, bool leverUp);

    enum class LedColour
    {
        red,
        amber
    };

    /** A round LED in its bezel, lit or dark; the bezel is the same in both. */
    juce::Image led (int size, LedColour colour, bool lit);

    /** The meter needle, pointing up; its pivot lies on the vertical centre line,
        half the width above the bottom edge. */
    juce::Image needle (int width, int height);
}
