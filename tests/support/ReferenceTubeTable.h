#pragma once

#include <cmath>

#include "dsp/TubeTables.h"

namespace testing_helpers
{
/** The table of one model built the plain way: the public Koren functions, all 60 steps of every
    bisection, one solve per entry, on one thread. The shipped build must match it bit for bit. */
inline TubeTable buildReferenceTable (const TubeModel& model)
{
    TubeTable table;
    table.bias = findGridBias (model);
    const auto restingPlate = solvePlateVoltage (model, table.bias);
    table.gain = (solvePlateVoltage (model, table.bias - 0.005) - solvePlateVoltage (model, table.bias + 0.005)) / 0.01;
    table.outputScale = static_cast<float> (model.outputScale);
    table.cutoffHz = 1.0 / (((table.gain + 1.0) * model.cgpPf + model.cgkPf) * 1.0e-12 * 295309.70943744056);
    table.curve.resize (TubeTable::numEntries);

    for (auto i = 0; i < TubeTable::numEntries; ++i)
    {
        auto vg = static_cast<double> (i) * 160.0 * std::pow (2.0, -13.0) - 80.0 + table.bias;

        if (vg > 0.0)
            vg = 0.7 * std::tanh (vg / 0.7);

        table.curve[static_cast<size_t> (i)] = static_cast<float> ((restingPlate - solvePlateVoltage (model, vg)) / table.gain);
    }

    return table;
}
} // namespace testing_helpers
