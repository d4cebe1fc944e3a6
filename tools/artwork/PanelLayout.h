#pragma once

#include <array>

#include <juce_graphics/juce_graphics.h>

/** Where the editor puts things on the main panel, in its 1941 x 810 design space.
    The panel artwork is drawn around these places and the previews put the parts on them. */
namespace PanelLayout
{
    inline constexpr int designWidth = 1941;
    inline constexpr int designHeight = 810;

    struct Knob
    {
        const char* caption;
        int cx, cy;
    };

    /** The sixteen 80-unit knobs: compressor row, then echo, then plate. */
    inline constexpr std::array<Knob, 16> smallKnobs {{
        { "THRESHOLD", 825, 307 }, { "RATIO", 955, 307 }, { "ATTACK", 1084, 307 },
        { "RELEASE", 1215, 307 }, { "DRIVE", 1345, 307 }, { "MAKEUP", 1475, 307 },
        { "TIME", 196, 613 }, { "FEEDBACK", 350, 613 }, { "TONE", 505, 613 }, { "MIX", 659, 613 },
        { "SIZE", 1037, 613 }, { "DAMPING", 1180, 613 }, { "WIDTH", 1322, 613 },
        { "PRE-DELAY", 1463, 613 }, { "LOW CUT", 1601, 613 }, { "MIX", 1742, 613 },
    }};

    inline constexpr int smallKnobDiameter = 80;
    inline constexpr int tinyKnobDiameter = 50;
    inline constexpr int largeKnobDiameter = 114;

    inline constexpr juce::Point<int> outputKnobCentre { 1658, 319 };
    inline constexpr std::array<juce::Point<int>, 2> tinyKnobCentres {{ { 1170, 100 }, { 1390, 100 } }};

    /** The four LED switches: de-esser, compressor, echo, plate. */
    inline const std::array<juce::Rectangle<int>, 4> ledSwitches {{
        { 1066, 84, 32, 32 }, { 772, 391, 36, 36 }, { 269, 473, 30, 30 }, { 1113, 473, 30, 30 },
    }};

    inline const juce::Rectangle<int> pingPongToggle { 767, 574, 96, 96 };
    inline const juce::Rectangle<float> pingPongLed { 803.0f, 670.0f, 24.0f, 24.0f };

    inline const juce::Rectangle<int> tubeArea { 148, 205, 87, 235 };
    inline const juce::Rectangle<int> tubeWindow { 108, 165, 167, 315 };
    inline const juce::Rectangle<int> tubeSelector { 152, 404, 80, 32 };

    inline const juce::Rectangle<float> vuFace { 332.0f, 214.0f, 364.0f, 204.0f };
    inline constexpr juce::Point<float> vuPivot { 510.3f, 443.9f };
    inline constexpr float vuNeedleLength = 153.2f;
    inline constexpr float vuMinAngleDegrees = -62.9f;
    inline constexpr float vuZeroAngleDegrees = 26.4f;
    inline constexpr float vuMaxAngleDegrees = 62.6f;

    inline const juce::Rectangle<int> ledMeter { 1748, 216, 82, 205 };

    inline const juce::Rectangle<int> deEsserStrip { 1040, 64, 520, 72 };
    inline const juce::Rectangle<int> statusText { 1513, 98, 300, 36 };
    inline const juce::Rectangle<float> outputSocket { 1598.0f, 259.0f, 120.0f, 120.0f };
    inline const juce::Rectangle<int> gainCaption { 1608, 196, 100, 32 };

    inline const juce::Rectangle<int> presetSelector { 150, 720, 470, 36 };
    inline const juce::Rectangle<float> brandPlate { 855.0f, 721.0f, 230.0f, 34.0f };
    inline const juce::Rectangle<int> updateNotice { 1125, 721, 430, 34 };
    inline const juce::Rectangle<int> skinLabel { 1590, 726, 90, 24 };

    inline juce::Rectangle<float> skinSwatch (int index)
    {
        return { 1690.0f + 30.0f * (float) index, 728.0f, 20.0f, 20.0f };
    }

    /** The editor samples the panel here for the tint of the output knob's socket. */
    inline constexpr juce::Point<int> tintSamplePoint { 825, 307 };

    /** The knobs' travel, clockwise from 12 o'clock. */
    inline constexpr float knobStartAngle = 7.0f * juce::MathConstants<float>::pi / 6.0f;
    inline constexpr float knobEndAngle = 17.0f * juce::MathConstants<float>::pi / 6.0f;
}
