#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>
#include <vector>

#include "dsp/TubeTables.h"
#include "support/ReferenceTubeTable.h"

using testing_helpers::buildReferenceTable;

namespace
{
std::uint64_t bitsOf (double value) { return std::bit_cast<std::uint64_t> (value); }
std::uint32_t bitsOf (float value) { return std::bit_cast<std::uint32_t> (value); }

void expectSameBits (const TubeTable& expected, const TubeTable& actual, size_t row)
{
    SCOPED_TRACE ("row " + std::to_string (row));
    EXPECT_EQ (bitsOf (expected.bias), bitsOf (actual.bias));
    EXPECT_EQ (bitsOf (expected.gain), bitsOf (actual.gain));
    EXPECT_EQ (bitsOf (expected.outputScale), bitsOf (actual.outputScale));
    EXPECT_EQ (bitsOf (expected.cutoffHz), bitsOf (actual.cutoffHz));
    ASSERT_EQ (expected.curve.size(), actual.curve.size());

    auto differing = 0;

    for (size_t i = 0; i < expected.curve.size(); ++i)
        if (bitsOf (expected.curve[i]) != bitsOf (actual.curve[i]))
            ++differing;

    EXPECT_EQ (differing, 0);
}

const TubeTable& table (size_t row) { return getTubeTables()[row]; }
} // namespace

TEST (TubeTables, NineTablesOfEightThousandOneHundredAndNinetyThreeEntries)
{
    const auto& tables = getTubeTables();
    ASSERT_EQ (tables.size(), 9u);

    for (const auto& t : tables)
        EXPECT_EQ (t.curve.size(), 8193u);
}

TEST (TubeTables, BuiltFiguresMatchThePart)
{
    // Row 0, 12AX7.
    EXPECT_NEAR (table (0).bias, -0.891, 0.0005);
    EXPECT_NEAR (table (0).gain, 64.73, 0.005);
    EXPECT_NEAR (table (0).cutoffHz, 29878.0, 0.5);

    // Row 1, 12AU7.
    EXPECT_NEAR (table (1).bias, -5.520, 0.0005);
    EXPECT_NEAR (table (1).gain, 12.41, 0.005);

    // Row 3, the EF86 pentode.
    EXPECT_NEAR (table (3).bias, -2.636, 0.0005);
    EXPECT_NEAR (table (3).gain, 183.99, 0.005);

    // Row 6, remote cutoff.
    EXPECT_NEAR (table (6).bias, -9.437, 0.0005);
    EXPECT_NEAR (table (6).gain, 3.918, 0.0005);
}

TEST (TubeTables, MillerCutoffFollowsTheGainAndTheCapacitances)
{
    // 1 / (2 pi 47 kOhm ((gain + 1) Cgp + Cgk)), with the gains the Part states.
    const auto expectedCutoff = [] (double gain, double cgp, double cgk)
    { return 1.0 / (2.0 * juce::MathConstants<double>::pi * 47000.0 * ((gain + 1.0) * cgp + cgk) * 1.0e-12); };

    EXPECT_NEAR (table (0).cutoffHz, expectedCutoff (64.73, 1.7, 1.6), 29878.0 * 1.0e-4);
    EXPECT_NEAR (table (1).cutoffHz, expectedCutoff (12.41, 1.5, 1.6), 155937.0 * 1.0e-4);
    EXPECT_NEAR (table (3).cutoffHz, expectedCutoff (183.99, 0.05, 3.8), 259490.0 * 1.0e-4);
    EXPECT_NEAR (table (6).cutoffHz, expectedCutoff (3.918, 1.5, 2.5), 342836.0 * 1.0e-4);

    for (size_t row = 0; row < tubeModels.size(); ++row)
    {
        const auto& model = tubeModels[row];
        EXPECT_DOUBLE_EQ (table (row).cutoffHz, 1.0 / (((table (row).gain + 1.0) * model.cgpPf + model.cgkPf) * 1.0e-12 * 295309.70943744056));
        EXPECT_EQ (table (row).outputScale, static_cast<float> (model.outputScale));
    }
}

TEST (TubeTables, PlateSitsAtSixtyPercentOfTheSupplyAtTheBias)
{
    for (size_t row = 0; row < tubeModels.size(); ++row)
    {
        const auto& model = tubeModels[row];
        const auto expected = row == 5 ? 120.0 : 150.0;
        EXPECT_NEAR (solvePlateVoltage (model, table (row).bias), expected, 1.0e-6) << "row " << row;
        EXPECT_DOUBLE_EQ (0.6 * model.supplyVolts, expected);
    }
}

TEST (TubeTables, EntryAtTheBiasIsExactlyZeroAndTheEndsHaveOppositeSigns)
{
    for (size_t row = 0; row < tubeModels.size(); ++row)
    {
        const auto& curve = table (row).curve;
        EXPECT_EQ (bitsOf (curve[4096]), 0u) << "row " << row; // +0 exactly
        EXPECT_EQ (TubeTableBuild::gridVoltsForEntry (4096, table (row).bias), table (row).bias);
        EXPECT_LT (curve.front(), 0.0f) << "row " << row;
        EXPECT_GT (curve.back(), 0.0f) << "row " << row;
    }
}

TEST (TubeTables, CurveRisesWithUnitSlopeAtTheBias)
{
    const auto voltsPerEntry = 160.0 / 8192.0;

    for (size_t row = 0; row < tubeModels.size(); ++row)
    {
        const auto& curve = table (row).curve;
        const auto slope = (curve[4097] - curve[4095]) / (2.0 * voltsPerEntry);
        EXPECT_NEAR (slope, 1.0, 0.02) << "row " << row;

        for (size_t i = 1; i < curve.size(); ++i)
            ASSERT_GE (curve[i], curve[i - 1]) << "row " << row << " entry " << i;
    }
}

TEST (TubeTables, CurveFlattensAboveZeroVoltsOnTheGrid)
{
    for (size_t row = 0; row < tubeModels.size(); ++row)
    {
        const auto& t = table (row);
        const auto& curve = t.curve;

        // The grid never passes 0.7 V: far above 0 V the limited voltage is 0.7 V exactly.
        const auto top = curve.back();
        auto entry = static_cast<int> (curve.size()) - 1;

        while (entry > 0 && TubeTableBuild::gridVoltsForEntry (entry, t.bias) > 20.0)
        {
            ASSERT_EQ (curve[static_cast<size_t> (entry)], top) << "row " << row << " entry " << entry;
            --entry;
        }

        // The last volt before 0 V still climbs more steeply than the last volt below 0.7 V.
        const auto entryAt = [&] (double gridVolts) { return static_cast<size_t> (std::lround ((gridVolts - t.bias + 80.0) * 8192.0 / 160.0)); };
        const auto belowZero = curve[entryAt (0.0)] - curve[entryAt (-0.5)];
        const auto aboveZero = curve[entryAt (5.0)] - curve[entryAt (4.5)];
        EXPECT_GT (belowZero, aboveZero * 5.0f) << "row " << row;
    }
}

TEST (TubeTables, PlateCurrentEdgeCases)
{
    const auto& triode = tubeModels[0];
    const auto& pentode = tubeModels[3];

    EXPECT_EQ (plateCurrent (triode, 0.0, -1.0), 0.0);
    EXPECT_EQ (plateCurrent (triode, -10.0, -1.0), 0.0);
    EXPECT_EQ (plateCurrent (pentode, 0.0, -1.0), 0.0);

    // The pentode's current is scaled by atan (vp / kvb), kvb = 20 V: it collapses near 0 V.
    const auto low = plateCurrent (pentode, 1.0, -2.0);
    const auto high = plateCurrent (pentode, 200.0, -2.0);
    EXPECT_NEAR (low / high, std::atan (1.0 / 20.0) / std::atan (200.0 / 20.0), 1.0e-12);
    EXPECT_LT (low, high * 0.04);

    // No overflow anywhere in the grid range the tables use.
    for (const auto& model : tubeModels)
        for (auto vg = -80.0; vg <= 0.7; vg += 0.05)
            for (auto vp = 0.5; vp <= model.supplyVolts; vp += 12.5)
            {
                const auto current = plateCurrent (model, vp, vg);
                ASSERT_TRUE (std::isfinite (current)) << model.tube << " vp " << vp << " vg " << vg;
                ASSERT_GE (current, 0.0);
            }

    // More grid, more current; the remote-cutoff knee keeps some current far below cutoff.
    EXPECT_GT (plateCurrent (triode, 150.0, -0.5), plateCurrent (triode, 150.0, -1.5));
    EXPECT_GT (plateCurrent (tubeModels[6], 150.0, -20.0), 0.0);
}

TEST (TubeTables, ShippedBuildIsBitIdenticalToAPlainSerialBuild)
{
    // Every field of every table: the shipped build starts from unbuilt tables, so one that left
    // a field at its unbuilt default fails here too.
    const auto& tables = getTubeTables();

    for (size_t row = 0; row < tubeModels.size(); ++row)
        expectSameBits (buildReferenceTable (tubeModels[row]), tables[row], row);
}

TEST (TubeTables, EveryThreadCountAndTheSingleTableConstructorGiveTheSameBits)
{
    const auto& tables = getTubeTables();

    for (const auto threads : { 1, 2, 3, 8 })
    {
        SCOPED_TRACE ("threads " + std::to_string (threads));
        const auto built = TubeTableBuild::buildTubeTables (threads);
        ASSERT_EQ (built.size(), tables.size());

        for (size_t row = 0; row < tables.size(); ++row)
            expectSameBits (tables[row], built[row], row);
    }

    for (size_t row = 0; row < tables.size(); ++row)
        expectSameBits (tables[row], TubeTable (tubeModels[row]), row);
}

TEST (TubeTables, BuiltOnceAndSharedByEveryCaller)
{
    const auto* first = &getTubeTables();

    std::vector<std::thread> threads;
    std::vector<const std::vector<TubeTable>*> seen (8, nullptr);

    for (size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back ([&seen, t] { seen[t] = &getTubeTables(); });

    for (auto& thread : threads)
        thread.join();

    for (const auto* tables : seen)
        EXPECT_EQ (tables, first);

    EXPECT_EQ (TubeTableBuild::getBuildCount(), 1);
}
