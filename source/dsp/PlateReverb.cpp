#include "PlateReverb.h"

#include <cmath>

namespace
{
// The tank's lengths and taps are tuned at this rate and scaled to the running one.
constexpr double baseRate = 29761.0;

constexpr float twoPi = 6.2831855f;
constexpr float quarterTurn = 1.5707964f;
constexpr float bandwidth = 0.9995f;
constexpr float modulatedAllpassCoefficient = 0.7f;
constexpr float outputLevel = 0.6f;

int scaled (double scale, int baseSamples)
{
    return juce::jmax (1, static_cast<int> (std::round (scale * baseSamples)));
}
} // namespace

void ReverbDelayLine::setSize (int minimumSize)
{
    auto size = 1;

    while (size < minimumSize + 4)
        size *= 2;

    buffer.assign ((size_t) size, 0.0f);
    mask = size - 1;
    writeIndex = 0;
}

float ReverbDelayLine::allpass (float x, float coefficient) noexcept
{
    const auto d = read (length);
    const auto v = x - coefficient * d;
    write (v);
    return coefficient * v + d;
}

float ReverbDelayLine::modulatedAllpass (float x, float modulation) noexcept
{
    auto d = 0.0f;

    if (juce::exactlyEqual (modulation, 0.0f))
    {
        d = read (length);
    }
    else
    {
        const auto position = static_cast<float> (length) + modulation;
        const auto whole = static_cast<int> (position);
        const auto fraction = position - static_cast<float> (whole);
        const auto first = read (whole);
        d = first + (read (whole + 1) - first) * fraction;
    }

    const auto v = x + modulatedAllpassCoefficient * d;
    write (v);
    return d - modulatedAllpassCoefficient * v;
}

float ReverbDelayLine::delay (float x) noexcept
{
    write (x);
    return read (length);
}

void PlateReverb::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto scale = sampleRate / baseRate;

    struct Element
    {
        ReverbDelayLine& line;
        int baseLength;
        bool isAllpass;
        bool isModulated;
    };

    const Element elements[] = {
        { inputDiffusers[0], 142, true, false },
        { inputDiffusers[1], 107, true, false },
        { inputDiffusers[2], 379, true, false },
        { inputDiffusers[3], 277, true, false },
        { leftModulatedAllpass, 672, true, true },
        { rightModulatedAllpass, 908, true, true },
        { leftAllpass, 1800, true, false },
        { rightAllpass, 2656, true, false },
        { leftDelay1, 4453, false, false },
        { leftDelay2, 3720, false, false },
        { rightDelay1, 4217, false, false },
        { rightDelay2, 3163, false, false },
    };

    excursion = static_cast<float> (16.0 * scale);

    for (const auto& element : elements)
    {
        auto& line = element.line;
        line.length = scaled (scale, element.baseLength);
        line.modulationMargin = element.isModulated ? excursion + 2.0f : 0.0f;

        if (element.isAllpass)
            line.setSize (line.length + 2 + static_cast<int> (std::ceil (line.modulationMargin)));
        else
            line.setSize (line.length + 1);
    }

    const auto tap = [scale] (const ReverbDelayLine& line, int baseOffset, int sign)
    {
        return ReverbTap { &line, scaled (scale, baseOffset), sign };
    };

    leftTaps = { tap (rightDelay1, 266, 1), tap (rightDelay1, 2974, 1), tap (rightAllpass, 1913, -1),
                 tap (rightDelay2, 1996, 1), tap (leftDelay1, 1990, -1), tap (leftAllpass, 187, -1),
                 tap (leftDelay2, 1066, -1) };

    rightTaps = { tap (leftDelay1, 353, 1), tap (leftDelay1, 3627, 1), tap (leftAllpass, 1228, -1),
                  tap (leftDelay2, 2673, 1), tap (rightDelay1, 2111, -1), tap (rightAllpass, 335, -1),
                  tap (rightDelay2, 121, -1) };

    // A 0.9 Hz sine moves the two modulated allpasses.
    lfoIncrement = static_cast<float> (5.654866776461628 / sampleRate);

    bandwidthState = leftDampState = rightDampState = 0.0f;
    leftTankOut = rightTankOut = 0.0f;
    lfoPhase = 0.0f;
}

void PlateReverb::setParameters (float size, float dampingAmount, float stereoWidth) noexcept
{
    decay = juce::jlimit (0.0f, 1.0f, size) * 0.72f + 0.2f;
    damping = juce::jlimit (0.0f, 1.0f, dampingAmount) * 0.85f + 0.0005f;
    width = juce::jlimit (0.0f, 1.0f, stereoWidth);
    decayDiffusion2 = juce::jlimit (0.25f, 0.5f, decay + 0.15f);
}

void PlateReverb::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    constexpr float inputCoefficients[] = { 0.75f, 0.75f, 0.625f, 0.625f };

    const auto readTaps = [] (const std::vector<ReverbTap>& taps)
    {
        auto sum = 0.0f;

        for (const auto& tap : taps)
            sum += static_cast<float> (tap.sign) * tap.line->read (tap.offset);

        return sum;
    };

    for (auto j = 0; j < numSamples; ++j)
    {
        const auto x = inRight != nullptr ? (inLeft[j] + inRight[j]) * 0.5f : inLeft[j];

        bandwidthState = (x - bandwidthState) * bandwidth + bandwidthState;

        auto diffused = bandwidthState;

        for (auto k = 0; k < 4; ++k)
            diffused = inputDiffusers[k].allpass (diffused, inputCoefficients[k]);

        lfoPhase += lfoIncrement;

        if (lfoPhase > twoPi)
            lfoPhase -= twoPi;

        const auto modulationLeft = std::sin (lfoPhase) * excursion;
        const auto modulationRight = std::sin (lfoPhase + quarterTurn) * excursion;

        // Both halves are fed by the other half's output of the previous sample.
        auto left = leftModulatedAllpass.modulatedAllpass (decay * rightTankOut + diffused, modulationLeft);
        left = leftDelay1.delay (left);
        leftDampState = (left - leftDampState) * (1.0f - damping) + leftDampState;
        left = leftAllpass.allpass (leftDampState * decay, decayDiffusion2);
        left = leftDelay2.delay (left);

        auto right = rightModulatedAllpass.modulatedAllpass (decay * leftTankOut + diffused, modulationRight);
        right = rightDelay1.delay (right);
        rightDampState = (right - rightDampState) * (1.0f - damping) + rightDampState;
        right = rightAllpass.allpass (rightDampState * decay, decayDiffusion2);
        right = rightDelay2.delay (right);

        leftTankOut = left;
        rightTankOut = right;

        const auto yL = readTaps (leftTaps);
        const auto yR = readTaps (rightTaps);

        const auto mid = (yR * outputLevel + yL * outputLevel) * 0.5f;
        const auto side = (yL * outputLevel - yR * outputLevel) * 0.5f * width;

        outLeft[j] = side + mid;

        if (outRight != nullptr)
            outRight[j] = mid - side;
    }
}
