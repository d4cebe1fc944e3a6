#pragma once

#include <array>

#include <juce_core/juce_core.h>

/** Constants of one vacuum-tube model (Koren equations plus the stage around the tube). */
struct TubeModel
{
    const char* name;        // display name, upper case
    const char* tube;        // tube type designation
    double mu;               // amplification factor
    double ex;               // exponent
    double kg1;              // plate-current divisor
    double kp;
    double kvb;              // volts squared for triodes, volts for pentodes
    double supplyVolts;      // B+
    double loadOhms;         // plate load
    bool isPentode;
    double screenVolts;      // pentodes only
    double remoteCutoffKnee; // volts; 0 for a sharp-cutoff tube
    double outputScale;      // the tube stage multiplies its drive by this
    double cgkPf;            // grid-to-cathode capacitance
    double cgpPf;            // grid-to-plate capacitance
};

inline constexpr int numTubeModels = 9;

/** The nine models; the index is the `tubeType` choice index. */
extern const std::array<TubeModel, numTubeModels> tubeModels;

/** "NAME - TUBE" for each model, in table order: the `tubeType` choices. */
juce::StringArray getTubeChoiceNames();
