#pragma once

#include <array>

#include <juce_graphics/juce_graphics.h>

/** The two displays drawn from image pairs: the tube in its window and the LED ladder meter. */
namespace DisplayArt
{
    /** The tube with its socket plate, unlit or glowing; both share every outline, so the
        glowing one can be faded in over the unlit one. */
    juce::Image tube (int width, int height, bool glowing);

    struct LedSpot
    {
        float x, y;
    };

    /** Centres of the meter's 11 LEDs from the bottom, as fractions of the meter's width and
        height: the editor lights each one through a circular clip at these places. */
    inline constexpr std::array<LedSpot, 11> meterLedSpots {{
        { 0.3021f, 0.869f }, { 0.305f, 0.7885f }, { 0.305f, 0.7134f }, { 0.3041f, 0.6379f },
        { 0.3041f, 0.5624f }, { 0.3041f, 0.4884f }, { 0.3012f, 0.4129f }, { 0.3012f, 0.339f },
        { 0.3002f, 0.2635f }, { 0.2963f, 0.1911f }, { 0.3012f, 0.1183f },
    }};

    /** Radius of the editor's lighting clip, as a fraction of the meter's width (before its 1.05 margin). */
    inline constexpr float meterLedClipRadius = 0.1668f;

    /** The level each LED stands for, printed beside it. */
    inline constexpr std::array<const char*, 11> meterLedLabels {{
        "48", "36", "24", "20", "16", "12", "9", "7", "4", "2", "0"
    }};

    /** The whole LED meter with every LED dark or every LED lit. */
    juce::Image ledMeter (int width, int height, bool lit);
}
