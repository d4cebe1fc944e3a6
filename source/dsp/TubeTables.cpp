#include "TubeTables.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <thread>

#if defined(__linux__)
 #include <sched.h>
#endif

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
        const auto infinity = std::numeric_limits<double>::infinity();
        return bisect (-infinity, infinity);
    }

    /** The very result of `solve`, with fewer evaluations of the current when a guess near the
        root is known (the neighbouring curve entry's). A few secant steps from the guess give a
        point near the root, and a bracket of +-`bracketHalfWidth` around it is checked with the
        very test the bisection makes. Each bisection step whose midpoint lies more than
        `inferenceMargin` outside the bracket then takes the outcome the bracket implies without
        evaluating: the load line rises with a slope of at least 1 (the current never falls as
        the plate voltage rises), so a midpoint that far below a point whose test is false tests
        false too, and that far above a true one true, by a distance some hundred times the rounding
        of either evaluation. Only the steps near the root evaluate. Should the secant
        or the check fail, this is `solve`. */
    double solveNear (double guess) const
    {
        const auto excess = [this] (double plateVolts) { return plateVolts + current (plateVolts) * model.loadOhms - model.supplyVolts; };
        const auto above = [this] (double plateVolts) { return plateVolts + current (plateVolts) * model.loadOhms > model.supplyVolts; };

        auto x0 = std::clamp (guess, 0.0, model.supplyVolts);
        auto x1 = x0 > 1.0 ? x0 - secantStartStep : x0 + secantStartStep;
        auto f0 = excess (x0);
        auto f1 = excess (x1);

        for (auto step = 0; step < secantSteps && std::abs (x1 - x0) > secantTolerance; ++step)
        {
            if (! (std::abs (f1 - f0) > 0.0))
                break;

            const auto x2 = std::clamp (x1 - f1 * (x1 - x0) / (f1 - f0), 0.0, model.supplyVolts);
            x0 = x1;
            f0 = f1;
            x1 = x2;
            f1 = excess (x1);
        }

        const auto falseBelow = x1 - bracketHalfWidth;
        const auto trueAbove = x1 + bracketHalfWidth;

        if (! std::isfinite (x1) || above (falseBelow) || ! above (trueAbove))
            return solve();

        return bisect (falseBelow - inferenceMargin, trueAbove + inferenceMargin);
    }

private:
    /** The bisection on the load line, each step testing whether the midpoint's plate voltage
        plus the load's drop exceeds the supply; a midpoint below falseBelow is taken to test
        false and one above trueAbove true, without evaluating (with infinite bounds, every step
        evaluates). It leaves once a step no longer changes the interval: each step is a pure
        function of the interval, so every later step would repeat that one. */
    double bisect (double falseBelow, double trueAbove) const
    {
        auto lo = 0.0;
        auto hi = model.supplyVolts;

        for (auto step = 0; step < bisectionSteps; ++step)
        {
            const auto oldLo = lo;
            const auto oldHi = hi;
            const auto mid = (hi + lo) * 0.5;

            const auto isAbove = mid < falseBelow ? false
                               : mid > trueAbove ? true
                                                 : mid + current (mid) * model.loadOhms > model.supplyVolts;

            if (isAbove)
                hi = mid;
            else
                lo = mid;

            if (sameBits (lo, oldLo) && sameBits (hi, oldHi))
                break;
        }

        return (hi + lo) * 0.5;
    }

    static constexpr int secantSteps = 12;
    static constexpr double secantStartStep = 1.0e-3;
    static constexpr double secantTolerance = 1.0e-12;
    // Both far above the rounding of one evaluation of the load line (a few times 1e-13 V for
    // values of a few hundred volts), and small, so that few steps evaluate.
    static constexpr double bracketHalfWidth = 2.0e-11;
    static constexpr double inferenceMargin = 2.0e-11;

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
    double (far above 0 V the 0.7 V limit saturates) share one solution instead of solving again,
    and every other entry starts its search from its neighbour's solution. */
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
            // The neighbouring entry's plate voltage lies within a volt or so of this one's.
            lastPlate = haveLast ? LoadLine (model, gridVolts).solveNear (lastPlate) : fastSolve (model, gridVolts);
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
    auto available = std::thread::hardware_concurrency();

   #if defined(__linux__)
    // The cores this process may run on (a host or taskset may allow fewer than the machine
    // has): more threads than those only queue behind each other.
    cpu_set_t allowed;
    CPU_ZERO (&allowed);

    if (sched_getaffinity (0, sizeof (allowed), &allowed) == 0)
        available = static_cast<unsigned int> (CPU_COUNT (&allowed));
   #endif

    return static_cast<int> (std::clamp (available, 1u, mostThreads));
}

int getBuildCount() noexcept
{
    return buildCount.load();
}
} // namespace TubeTableBuild
