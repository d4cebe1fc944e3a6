#pragma once

#include <vector>

#include "TubeModels.h"

/** The transfer table of one tube model: the stage's output against the grid drive, normalised
    to unit small-signal gain at the bias, with the model's drive scale and Miller corner. */
struct TubeTable
{
    static constexpr int numEntries = 8193;
    static constexpr int biasEntry = 4096;

    /** Entry i belongs to the grid voltage bias + (i * 160 / 8192 - 80) volts. */
    std::vector<float> curve;
    double bias = -1.0;         // grid bias, volts
    double gain = 1.0;          // small-signal voltage gain at the bias
    float outputScale = 1.0f;   // the model's drive scale
    double cutoffHz = 20000.0;  // Miller pole

    /** A table that has not been built. */
    TubeTable() = default;

    /** Builds and fills the table of one model (on the calling thread). */
    explicit TubeTable (const TubeModel& model);
};

/** Koren plate current in amperes for a plate and a grid voltage in volts. */
double plateCurrent (const TubeModel& model, double plateVolts, double gridVolts);

/** The plate voltage where the load line meets the tube's characteristic (60 bisection steps). */
double solvePlateVoltage (const TubeModel& model, double gridVolts);

/** The grid voltage that puts the plate at 60 % of the supply (60 bisection steps). */
double findGridBias (const TubeModel& model);

/** The nine tables, one per row of `tubeModels`, built on the first call (thread-safe; a caller
    that arrives during the build waits for it) and shared read-only for the life of the process. */
const std::vector<TubeTable>& getTubeTables();

namespace TubeTableBuild
{
/** The grid voltage of curve entry i before grid-current limiting: i * 160 * 2^-13 - 80 + bias. */
double gridVoltsForEntry (int entry, double bias) noexcept;

/** Builds the nine tables with up to numThreads threads (the calling thread included). Every
    value is the same, bit for bit, whatever the thread count; `getTubeTables` builds through it. */
std::vector<TubeTable> buildTubeTables (int numThreads);

/** The thread count `getTubeTables` builds with. */
int getDefaultThreadCount() noexcept;

/** How many times `getTubeTables` has built its vector in this process (0 or 1). */
int getBuildCount() noexcept;
} // namespace TubeTableBuild
