/*
 * Pins the processor's parameter layout as a host sees it: order, IDs, names and version hints,
 * each float range with its step, skew, default and unit label, the switch and choice texts, and
 * the value texts. The text tests run in both directions, from a value to the text a host shows
 * and from typed text back to a value, including a round trip over each parameter's whole travel.
 * The layout tests build their own MarnelAudioProcessor and reach parameters by ID through
 * parameterOf; the formatting test calls the free text functions directly.
 */
#include <gtest/gtest.h>

#include "processor/ParameterTypes.h"
#include "processor/PluginProcessor.h"

namespace
{
// Dereferences the lookup, so the ID must exist in the processor's parameter tree.
juce::RangedAudioParameter& parameterOf (MarnelAudioProcessor& processor, const char* id)
{
    return *processor.parameters.getParameter (id);
}

/** The text a host shows for a parameter at a value in its own units. */
juce::String textAt (MarnelAudioProcessor& processor, const char* id, float value)
{
    auto& parameter = parameterOf (processor, id);
    // getText takes a normalised value, so the plain value first goes through convertTo0to1, e.g.
    // -40 dB on compThreshold becomes 0.
    return parameter.getText (parameter.convertTo0to1 (value), 0);
}
} // namespace

TEST (ParameterLayout, holdsTheTwentySixParametersInHostOrderWithVersionOneIds)
{
    MarnelAudioProcessor processor;
    const juce::StringArray expectedIds { "deessOn", "deessAmount", "deessFreq", "compOn", "compThreshold", "compRatio",
                                          "compAttack", "compRelease", "compDrive", "compMakeup", "tubeType", "delayOn",
                                          "delayTime", "delayFeedback", "delayTone", "delayPingPong", "delayMix", "reverbOn",
                                          "reverbSize", "reverbDamping", "reverbWidth", "reverbPreDelay", "reverbLowCut",
                                          "reverbMix", "outputGain", "meterMode" };
    const juce::StringArray expectedNames { "De-Ess On", "De-Ess Amount", "De-Ess Freq", "Comp On", "Comp Threshold",
                                            "Comp Ratio", "Comp Attack", "Comp Release", "Tube Drive", "Comp Makeup", "Tube",
                                            "Echo On", "Delay Time", "Delay Feedback", "Delay Tone", "Ping-Pong", "Delay Mix",
                                            "Plate On", "Reverb Size", "Reverb Damping", "Reverb Width", "Reverb Pre-Delay",
                                            "Reverb Low Cut", "Reverb Mix", "Output", "Meter Mode" };

    const auto& parameters = processor.getParameters();
    // An ASSERT, so the indexed loop below never runs past either list.
    ASSERT_EQ (parameters.size(), 26);

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (ranged, nullptr);
        // Index i in getParameters() is host order, so the ID and the name must both match the
        // i-th entries; getName may return up to 100 characters.
        EXPECT_EQ (ranged->getParameterID(), expectedIds[i]);
        EXPECT_EQ (ranged->getName (100), expectedNames[i]);
        EXPECT_EQ (ranged->getVersionHint(), 1) << expectedIds[i];
    }
}

TEST (ParameterLayout, rangesDefaultsAndLabelsMatchTheTable)
{
    struct Row
    {
        const char* id;
        // An interval of 0 is a continuous range; 0.1 is a tenth step, used by the decibel
        // parameters.
        float start, end, interval, defaultValue;
        const char* label;
    };

    // clang-format off
    const Row rows[] = {
        { "deessAmount",    0,     100,   0,    35,    "%"  },
        { "deessFreq",      3000,  12000, 0,    6500,  "Hz" },
        { "compThreshold", -40,    0,     0.1f, -18,   "dB" },
        { "compRatio",      1,     20,    0,    4,     ""   },
        { "compAttack",     0.1f,  100,   0,    10,    "ms" },
        { "compRelease",    20,    1500,  0,    150,   "ms" },
        { "compDrive",      0,     24,    0.1f, 6,     "dB" },
        { "compMakeup",    -6,     24,    0.1f, 4,     "dB" },
        { "delayTime",      1,     2000,  0,    350,   "ms" },
        { "delayFeedback",  0,     95,    0,    35,    "%"  },
        { "delayTone",      500,   20000, 0,    6000,  "Hz" },
        { "delayMix",       0,     100,   0,    25,    "%"  },
        { "reverbSize",     0,     100,   0,    50,    "%"  },
        { "reverbDamping",  0,     100,   0,    50,    "%"  },
        { "reverbWidth",    0,     100,   0,    100,   "%"  },
        { "reverbPreDelay", 0,     200,   0,    20,    "ms" },
        { "reverbLowCut",   20,    1000,  0,    200,   "Hz" },
        { "reverbMix",      0,     100,   0,    20,    "%"  },
        { "outputGain",    -24,    12,    0.1f, 0,     "dB" },
    };
    // clang-format on

    MarnelAudioProcessor processor;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        // The cast also proves that each row names a FloatParameter rather than a switch or a
        // choice.
        auto* parameter = dynamic_cast<FloatParameter*> (&parameterOf (processor, row.id));
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getNormalisableRange().start, row.start);
        EXPECT_EQ (parameter->getNormalisableRange().end, row.end);
        EXPECT_EQ (parameter->getNormalisableRange().interval, row.interval);
        // With symmetricSkew false, any skew bends the whole travel one way instead of mirroring
        // about the middle.
        EXPECT_FALSE (parameter->getNormalisableRange().symmetricSkew);
        // A freshly built processor holds each default, so get() returns it.
        EXPECT_FLOAT_EQ (parameter->get(), row.defaultValue);
        EXPECT_EQ (parameter->getLabel(), row.label);
    }

    const struct { const char* id; bool on; } switches[] = {
        { "deessOn", true }, { "compOn", true }, { "delayOn", true }, { "delayPingPong", false }, { "reverbOn", true }
    };

    for (const auto& s : switches)
    {
        auto* parameter = dynamic_cast<SwitchParameter*> (&parameterOf (processor, s.id));
        ASSERT_NE (parameter, nullptr) << s.id;
        EXPECT_EQ (parameter->get(), s.on) << s.id;
        // Through the base class, getText takes 1 and 0 as the normalised on and off positions.
        auto& base = static_cast<juce::AudioProcessorParameter&> (*parameter);
        EXPECT_EQ (base.getText (1.0f, 0), "On");
        EXPECT_EQ (base.getText (0.0f, 0), "Off");
    }
}

TEST (ParameterLayout, skewedRangesPutTheirCentreAtHalfTravel)
{
    // Each factor maps half travel to the centre: log 0.5 / log((centre − start) / (end − start));
    // for deessFreq, (6500 − 3000) / 9000 = 0.389 gives 0.7339.
    const struct { const char* id; float centre, factor; } rows[] = {
        { "deessFreq", 6500, 0.733907f },  { "compRatio", 4, 0.375521f },  { "compAttack", 10, 0.299851f },
        { "compRelease", 200, 0.328998f }, { "delayTime", 300, 0.364822f }, { "delayTone", 4000, 0.403544f },
        { "reverbLowCut", 200, 0.409034f },
    };

    MarnelAudioProcessor processor;

    for (const auto& row : rows)
    {
        const auto& range = parameterOf (processor, row.id).getNormalisableRange();
        EXPECT_NEAR (range.skew, row.factor, 1.0e-6f) << row.id;
        // The centre check is relative, within 1e-5 of the centre.
        EXPECT_NEAR (range.convertFrom0to1 (0.5f), row.centre, row.centre * 1.0e-5f) << row.id;
    }

    // An unskewed range keeps factor 1, so its half travel is the arithmetic middle.
    EXPECT_EQ (parameterOf (processor, "deessAmount").getNormalisableRange().skew, 1.0f);
}

TEST (ParameterLayout, choicesListTheTubesAndTheMeterModes)
{
    MarnelAudioProcessor processor;
    auto* tube = dynamic_cast<ChoiceParameter*> (&parameterOf (processor, "tubeType"));
    auto* meter = dynamic_cast<ChoiceParameter*> (&parameterOf (processor, "meterMode"));
    ASSERT_NE (tube, nullptr);
    ASSERT_NE (meter, nullptr);

    EXPECT_EQ (tube->choices,
               juce::StringArray ({ "ROCK - 12AX7", "SMOOTH - 12AU7", "CLEAN - 12AT7", "VINTAGE - EF86", "LARGE - 6SN7",
                                    "AIR - ECC88", "GLUE - 6386", "SILK - 6BC8", "PUNCH - 12BH7" }));
    // Both choices default to their first item.
    EXPECT_EQ (tube->getIndex(), 0);
    EXPECT_EQ (meter->choices, juce::StringArray ({ "Output", "Gain Reduction" }));
    EXPECT_EQ (meter->getIndex(), 0);
}

TEST (ParameterLayout, valueTextsAtTheRangeEnds)
{
    // The ends of ranges as text: whole numbers for %, Hz and the long times, one decimal for dB,
    // ratios and kHz.
    const struct { const char* id; float value; const char* text; } rows[] = {
        { "deessAmount", 0, "0 %" },         { "deessAmount", 100, "100 %" },    { "compThreshold", -40, "-40.0 dB" },
        { "compAttack", 0.1f, "0.1 ms" },    { "delayTime", 2000, "2000 ms" },   { "deessFreq", 3000, "3.0 kHz" },
        { "delayTone", 20000, "20.0 kHz" },  { "reverbLowCut", 20, "20 Hz" },    { "reverbLowCut", 1000, "1.0 kHz" },
        { "compRatio", 1, "1.0:1" },         { "compRatio", 20, "20.0:1" },      { "outputGain", 12, "12.0 dB" },
        { "outputGain", -24, "-24.0 dB" },   { "compRelease", 1500, "1500 ms" }, { "deessFreq", 12000, "12.0 kHz" },
    };

    MarnelAudioProcessor processor;

    for (const auto& row : rows)
        EXPECT_EQ (textAt (processor, row.id, row.value), row.text) << row.id << " at " << row.value;
}

TEST (ValueTexts, roundHalvesToEvenAndSwitchUnitsAtOneKilohertz)
{
    // 2.5 gives 2 and 3.5 gives 4, so halves go to the even neighbour; -0.5 gives 0, with no minus
    // sign.
    EXPECT_EQ (formatValueWithUnit (2.5f, "ms", 0), "2 ms");
    EXPECT_EQ (formatValueWithUnit (3.5f, "ms", 0), "4 ms");
    EXPECT_EQ (formatValueWithUnit (-0.5f, "dB", 0), "0 dB");
    EXPECT_EQ (formatValueWithUnit (-1.5f, "dB", 0), "-2 dB");
    EXPECT_EQ (formatValueWithUnit (35.0f, "%", 0), "35 %");
    EXPECT_EQ (formatValueWithUnit (-18.0f, "dB", 1), "-18.0 dB");
    EXPECT_EQ (formatValueWithUnit (0.1f, "ms", 1), "0.1 ms");

    // The unit switch uses the unrounded value: 999.6 stays in hertz and shows as 1000 Hz, while
    // 1000.0 shows as 1.0 kHz.
    EXPECT_EQ (formatFrequency (999.6f), "1000 Hz");
    EXPECT_EQ (formatFrequency (999.4f), "999 Hz");
    EXPECT_EQ (formatFrequency (1000.0f), "1.0 kHz");
    EXPECT_EQ (formatFrequency (6500.0f), "6.5 kHz");
    EXPECT_EQ (formatFrequency (200.0f), "200 Hz");

    EXPECT_EQ (formatRatio (4.0f), "4.0:1");
    // 2.25 lies halfway between 2.2 and 2.3 and goes to the even 2.2.
    EXPECT_EQ (formatRatio (2.25f), "2.2:1");
}

TEST (ParameterLayout, everyValueTextReadsBackAsTheSameText)
{
    // What a host does with a text it showed: reads it back and shows the value it got.
    // For every parameter, positions across its travel: both ends, the default, the middle
    // (the skew centre of the skewed ranges), a sweep and a few uneven points.
    std::vector<float> positions { 0.0f, 1.0f, 0.5f, 0.001f, 0.013f, 0.377f, 0.501f, 0.612f, 0.987f, 0.999f };

    // Adds 63 evenly spaced positions, 1/64 through 63/64.
    for (int step = 1; step < 64; ++step)
        positions.push_back ((float) step / 64.0f);

    MarnelAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Asserting against numParameters keeps that constant in step with the layout.
    ASSERT_EQ (parameters.size(), numParameters);

    for (auto* parameter : parameters)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        auto cases = positions;
        // Each parameter also gets its own default, as a normalised position.
        cases.push_back (ranged->getDefaultValue());

        for (const auto position : cases)
        {
            const auto text = ranged->getText (position, 0);
            // getValueForText returns a normalised position; only the text has to come back, not
            // the position, e.g. any value from 999.5 to 1000 Hz shows as 1000 Hz.
            const auto readBack = ranged->getValueForText (text);
            EXPECT_EQ (ranged->getText (readBack, 0), text) << ranged->getParameterID() << " at " << position << " reads \""
                                                             << text << "\" as " << ranged->convertFrom0to1 (readBack);
        }
    }
}

TEST (ParameterLayout, typedTextsReadInTheParametersOwnUnits)
{
    // clang-format off
    const struct { const char* id; const char* text; float value; } rows[] = {
        // A "k" after the number, in any case, means thousands; a plain number is in hertz.
        { "deessFreq",     "6.5 kHz",  6500 }, { "deessFreq",    "6500",     6500 }, { "deessFreq",    "6500 Hz", 6500 },
        { "deessFreq",     "6.5k",     6500 }, { "deessFreq",    "6.5 KHZ",  6500 }, { "deessFreq",    " 7.25khz", 7250 },
        { "delayTone",     "3.0 kHz",  3000 }, { "delayTone",    "3000",     3000 }, { "delayTone",    "3000 Hz", 3000 },
        { "delayTone",     "12 K",    12000 }, { "reverbLowCut", "1.0 kHz",  1000 }, { "reverbLowCut", "1000",    1000 },
        { "reverbLowCut",  "0.45 kHz", 450 },  { "reverbLowCut", "450 Hz",    450 },
        // "1000 Hz" is shown from 999.5 Hz up; it reads as 1000 Hz, shown as "1.0 kHz".
        { "reverbLowCut",  "1000 Hz",  1000 },
        // The range still clamps.
        { "deessFreq",     "20 kHz",  12000 }, { "deessFreq",    "2 Hz",     3000 },
        // Units, "%" and ":1" are ignored.
        { "compRatio",     "4.0:1",      4 },  { "compRatio",    "2.5",       2.5f }, { "outputGain",  "-12.0 dB",  -12 },
        { "outputGain",    "+3 dB",      3 },  { "deessAmount",  "35 %",       35 },  { "deessAmount", "35%",        35 },
        { "compAttack",    "0.1 ms",  0.1f },  { "compRelease",  "1.5k ms",  1500 },
        // No number: read as 0, then clamped, as before.
        { "deessFreq",     "kHz",     3000 },  { "outputGain",   "loud",        0 },  { "delayTime",   "",            1 },
        // Switches and choices keep JUCE's words and item texts.
        { "compOn",        "Off",        0 },  { "delayPingPong", "on",         1 },
        { "tubeType",      "VINTAGE - EF86", 3 }, { "meterMode", "Gain Reduction", 1 },
    };
    // clang-format on

    MarnelAudioProcessor processor;

    for (const auto& row : rows)
    {
        auto& parameter = parameterOf (processor, row.id);
        // Compares in plain units with a tolerance of 1e-4 relative to the value, and never less
        // than 1e-4.
        EXPECT_NEAR (parameter.convertFrom0to1 (parameter.getValueForText (row.text)), row.value, 1.0e-4f * juce::jmax (1.0f, std::abs (row.value)))
            << row.id << " \"" << row.text << "\"";
    }
}

TEST (ParameterLayout, onlyTheTenthStepParametersSnapToTheirGrid)
{
    MarnelAudioProcessor processor;
    const auto snap = [&] (const char* id, float v) { return parameterOf (processor, id).getNormalisableRange().snapToLegalValue (v); };

    // -17.96 snaps to the nearest tenth, -18.
    EXPECT_NEAR (snap ("compThreshold", -17.96f), -18.0f, 1.0e-4f);
    EXPECT_NEAR (snap ("compMakeup", 3.04f), 3.0f, 1.0e-4f);
    // Values out of range clamp as well: 50 dB gives the 12 dB maximum.
    EXPECT_NEAR (snap ("outputGain", 50.0f), 12.0f, 1.0e-4f);
    // A continuous range returns the value unchanged, so exact equality holds.
    EXPECT_EQ (snap ("deessAmount", 35.37f), 35.37f);
    EXPECT_EQ (snap ("delayTime", 5000.0f), 2000.0f);
}
