#include "TubeTables.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <thread>

namespace
{
constexpr int bisectionSteps = 60;
constexpr double gridSearchLow = -80.0;
constexpr double biasPlateFraction = 0.6;
constexpr double gainProbeVolts = 0.005;
constexpr double gainProbeSpan = 0.01;
constexpr double gridLimitVolts = 0.7;
constexpr double twoPiTimesSourceOhms = 295309.70943744056; // 2 pi * 47 kOhm
constexpr double picofarad = 1.0e-12;

// Curve entries per job when the nine tables are built concurrently.
constexpr int entriesPerJob = 256;

double softplus (double a)
{
    return a > 30.0 ? a : std::log1p (std::exp (a));
}

double effectiveGridVolts (const TubeModel& model, double gridVolts)
{
    if (model.remoteCutoffKnee > 0.0 && gridVolts < 0.0)
        return -model.remoteCutoffKnee * std::log1p (-gridVolts / model.remoteCutoffKnee);

    return gridVolts;
}

bool sameBits (double a, double b) noexcept
{
    return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b);
}

/** The load line of one model at one grid voltage, for the table build. It computes exactly
    what `plateCurrent` and `solvePlateVoltage` compute, with the same operations on the same
    values, but does once what depends on the grid voltage alone (the remote-cutoff knee, 1 / mu,
    and for a pentode everything except the atan of the plate voltage), and it leaves the
    bisection once a step no longer changes the interval: each step is a pure function of the
    interval, so every later step would repeat that one and the result is the same. */
class LoadLine
{
public:
    LoadLine (const TubeModel& m, double gridVolts)
        : model (m),
          grid (effectiveGridVolts (m, gridVolts)),
          inverseMu (1.0 / m.mu)
    {
        if (model.isPentode)
        {
            const auto e1 = (model.screenVolts / model.kp) * softplus (model.kp * (grid / model.screenVolts + inverseMu));
            pentodeConducts = ! (e1 <= 0.0);

            if (pentodeConducts)
                pentodeCurrent = 2.0 * std::pow (e1, model.ex) / model.kg1;
        }
    }

    double current (double plateVolts) const
    {
        if (plateVolts <= 0.0)
            return 0.0;

        if (model.isPentode)
            return pentodeConducts ? pentodeCurrent * std::atan (plateVolts / model.kvb) : 0.0;

        const auto e1 = (plateVolts / model.kp) * softplus (model.kp * (grid / std::sqrt (plateVolts * plateVolts + model.kvb) + inverseMu));

        if (e1 <= 0.0)
            return 0.0;

        return 2.0 * std::pow (e1, model.ex) / model.kg1;
    }

    double solve() const
    {
        auto lo = 0.0;
        auto hi = model.supplyVolts;

        for (auto step = 0; step < bisectionSteps; ++step)
        {
            const auto oldLo = lo;
            const auto oldHi = hi;
            const auto mid = (hi + lo) * 0.5;

            if (mid + current (mid) * model.loadOhms > model.supplyVolts)
                hi = mid;
            else
                lo = mid;

            if (sameBits (lo, oldLo) && sameBits (hi, oldHi))
                break;
        }

        return (hi + lo) * 0.5;
    }

private:
    const TubeModel& model;
    double grid;
    double inverseMu;
    bool pentodeConducts = false;
    double pentodeCurrent = 0.0;
};

double fastSolve (const TubeModel& model, double gridVolts)
{
    return LoadLine (model, gridVolts).solve();
}

double fastFindGridBias (const TubeModel& model)
{
    auto lo = gridSearchLow;
    auto hi = 0.0;

    for (auto step = 0; step < bisectionSteps; ++step)
    {
        const auto oldLo = lo;
        const auto oldHi = hi;
        const auto mid = (hi + lo) * 0.5;

        if (fastSolve (model, mid) > biasPlateFraction * model.supplyVolts)
            lo = mid;
        else
            hi = mid;

        if (sameBits (lo, oldLo) && sameBits (hi, oldHi))
            break;
    }

    return (hi + lo) * 0.5;
}

struct OperatingPoint
{
    double bias, restingPlateVolts, gain;
};

/** Everything but the curve: bias, gain, output scale and Miller corner. */
OperatingPoint fillHeader (TubeTable& table, const TubeModel& model)
{
    OperatingPoint point {};
    point.bias = fastFindGridBias (model);
    point.restingPlateVolts = fastSolve (model, point.bias);
    point.gain = (fastSolve (model, point.bias - gainProbeVolts) - fastSolve (model, point.bias + gainProbeVolts)) / gainProbeSpan;

    table.bias = point.bias;
    table.gain = point.gain;
    table.outputScale = static_cast<float> (model.outputScale);
    table.cutoffHz = 1.0 / (((point.gain + 1.0) * model.cgpPf + model.cgkPf) * picofarad * twoPiTimesSourceOhms);
    table.curve.assign (static_cast<size_t> (TubeTable::numEntries), 0.0f);
    return point;
}

/** Curve entries [begin, end). Neighbouring entries whose limited grid voltage is the very same
    double (far above 0 V the 0.7 V limit saturates) share one solution instead of solving again. */
void fillCurve (float* curve, const TubeModel& model, const OperatingPoint& point, int begin, int end)
{
    auto haveLast = false;
    auto lastGrid = 0.0;
    auto lastPlate = 0.0;

    for (auto i = begin; i < end; ++i)
    {
        auto gridVolts = TubeTableBuild::gridVoltsForEntry (i, point.bias);

        if (gridVolts > 0.0)
            gridVolts = gridLimitVolts * std::tanh (gridVolts / gridLimitVolts);

        if (! (haveLast && sameBits (gridVolts, lastGrid)))
        {
            lastPlate = fastSolve (model, gridVolts);
            lastGrid = gridVolts;
            haveLast = true;
        }

        curve[i] = static_cast<float> ((point.restingPlateVolts - lastPlate) / point.gain);
    }
}

/** Runs job(0) ... job(numJobs - 1) on up to numThreads threads, the calling one included. A
    thread that cannot be started only leaves more jobs to the others. */
template <typename Job>
void runJobs (int numThreads, int numJobs, const Job& job)
{
    std::atomic<int> next { 0 };

    const auto work = [&]
    {
        for (auto index = next.fetch_add (1); index < numJobs; index = next.fetch_add (1))
            job (index);
    };

    std::vector<std::thread> helpers;
    const auto numHelpers = std::min (numThreads, numJobs) - 1;

    if (numHelpers > 0)
    {
        try
        {
            helpers.reserve (static_cast<size_t> (numHelpers));

            for (auto t = 0; t < numHelpers; ++t)
                helpers.emplace_back (work);
        }
        catch (...)
        {
            // Fewer helpers: the calling thread picks up what they would have done.
        }
    }

    work();

    for (auto& helper : helpers)
        helper.join();
}

std::atomic<int> buildCount { 0 };
} // namespace

//==============================================================================
double plateCurrent (const TubeModel& model, double plateVolts, double gridVolts)
{
    if (plateVolts <= 0.0)
        return 0.0;

    const auto grid = effectiveGridVolts (model, gridVolts);

    const auto e1 = model.isPentode
                        ? (model.screenVolts / model.kp) * softplus (model.kp * (grid / model.screenVolts + 1.0 / model.mu))
                        : (plateVolts / model.kp) * softplus (model.kp * (grid / std::sqrt (plateVolts * plateVolts + model.kvb) + 1.0 / model.mu));

    if (e1 <= 0.0)
        return 0.0;

    const auto current = 2.0 * std::pow (e1, model.ex) / model.kg1;
    return model.isPentode ? current * std::atan (plateVolts / model.kvb) : current;
}

double solvePlateVoltage (const TubeModel& model, double gridVolts)
{
    auto lo = 0.0;
    auto hi = model.supplyVolts;

    for (auto step = 0; step < bisectionSteps; ++step)
    {
        const auto mid = (hi + lo) * 0.5;

        if (mid + plateCurrent (model, mid, gridVolts) * model.loadOhms > model.supplyVolts)
            hi = mid;
        else
            lo = mid;
    }

    return (hi + lo) * 0.5;
}

double findGridBias (const TubeModel& model)
{
    auto lo = gridSearchLow;
    auto hi = 0.0;

    for (auto step = 0; step < bisectionSteps; ++step)
    {
        const auto mid = (hi + lo) * 0.5;

        if (solvePlateVoltage (model, mid) > biasPlateFraction * model.supplyVolts)
            lo = mid;
        else
            hi = mid;
    }

    return (hi + lo) * 0.5;
}

TubeTable::TubeTable (const TubeModel& model)
{
    const auto point = fillHeader (*this, model);
    fillCurve (curve.data(), model, point, 0, numEntries);
}

const std::vector<TubeTable>& getTubeTables()
{
    static const std::vector<TubeTable> tables = []
    {
        buildCount.fetch_add (1);
        return TubeTableBuild::buildTubeTables (TubeTableBuild::getDefaultThreadCount());
    }();

    return tables;
}

//==============================================================================
namespace TubeTableBuild
{
double gridVoltsForEntry (int entry, double bias) noexcept
{
    return static_cast<double> (entry) * 160.0 * 0x1.0p-13 - 80.0 + bias;
}

std::vector<TubeTable> buildTubeTables (int numThreads)
{
    numThreads = std::max (1, numThreads);

    std::vector<TubeTable> tables (tubeModels.size());
    std::vector<OperatingPoint> points (tubeModels.size());

    // First every operating point (a bias search each), then the curves in slices of all nine.
    runJobs (numThreads, static_cast<int> (tubeModels.size()), [&] (int model)
    {
        const auto index = static_cast<size_t> (model);
        points[index] = fillHeader (tables[index], tubeModels[index]);
    });

    constexpr auto jobsPerTable = (TubeTable::numEntries + entriesPerJob - 1) / entriesPerJob;

    runJobs (numThreads, static_cast<int> (tubeModels.size()) * jobsPerTable, [&] (int job)
    {
        const auto index = static_cast<size_t> (job / jobsPerTable);
        const auto begin = (job % jobsPerTable) * entriesPerJob;
        const auto end = std::min (begin + entriesPerJob, TubeTable::numEntries);
        fillCurve (tables[index].curve.data(), tubeModels[index], points[index], begin, end);
    });

    return tables;
}

int getDefaultThreadCount() noexcept
{
    constexpr unsigned int mostThreads = 16;
    return static_cast<int> (std::clamp (std::thread::hardware_concurrency(), 1u, mostThreads));
}

int getBuildCount() noexcept
{
    return buildCount.load();
}
} // namespace TubeTableBuild
