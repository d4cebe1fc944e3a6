#pragma once

#include <array>

#include <juce_gui_basics/juce_gui_basics.h>

/** The output peak as a column of 11 LEDs: the lit meter image shows through a circular clip
    over each lit LED. The owner writes the members and repaints. */
class LedMeter : public juce::Component
{
public:
    LedMeter();
    ~LedMeter() override = default;

    void paint (juce::Graphics& g) override;

    /** The whole meter with every LED dark. */
    juce::Image offImage;

    /** The whole meter with every LED lit. */
    juce::Image onImage;

    /** The level shown, in dB. */
    float peakDb = -80.0f;

    /** While above 0 the top LED stays lit. */
    int holdTicks = 0;

    static constexpr int numLeds = 11;

    /** Levels at which each LED lights, bottom (index 0) to top. */
    static constexpr std::array<float, numLeds> ledThresholdsDb { -48.0f, -36.0f, -24.0f, -20.0f, -16.0f, -12.0f, -9.0f, -7.0f, -4.0f, -2.0f, -0.1f };

    /** Centre and radius of one LED as fractions of the component: x and y of its width and
        height, the radius of its width. Fitted to the meter artwork. */
    struct LedPosition
    {
        float x, y, radius;
    };

    static constexpr std::array<LedPosition, numLeds> ledPositions { {
        { 0.3021f, 0.869f, 0.1668f },
        { 0.305f, 0.7885f, 0.1668f },
        { 0.305f, 0.7134f, 0.1668f },
        { 0.3041f, 0.6379f, 0.1668f },
        { 0.3041f, 0.5624f, 0.1668f },
        { 0.3041f, 0.4884f, 0.1668f },
        { 0.3012f, 0.4129f, 0.1668f },
        { 0.3012f, 0.339f, 0.1668f },
        { 0.3002f, 0.2635f, 0.1668f },
        { 0.2963f, 0.1911f, 0.1668f },
        { 0.3012f, 0.1183f, 0.1668f },
    } };

private:
    bool isLit (int led) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LedMeter)
};
