#pragma once

#include <bit>
#include <cstdint>

/** Base-ten logarithms of floats without a library call: the float is split into a power of two
    and a mantissa m in [sqrt 1/2, sqrt 2), ln m comes from the series of 2 atanh s with
    s = (m - 1) / (m + 1) to s^13 (a relative error near 1e-12), everything in double precision,
    rounded to float once. So the result is the correctly rounded logarithm but for the rare
    value within that error of a rounding boundary, where it may be the neighbouring float;
    libm's log10f is no closer than that. For the level detectors, where only throughput counts. */
namespace fastlog
{
namespace detail
{
inline constexpr double log10Of2 = 0.30102999566398119521;
inline constexpr double log10OfE = 0.43429448190325182765;
inline constexpr std::uint32_t mantissaBits = 0x007fffffu;
inline constexpr std::uint32_t exponentOfOne = 0x3f800000u;
inline constexpr std::uint32_t mantissaOfSqrt2 = 0x003504f3u; // the mantissa field of sqrt 2, rounded down
inline constexpr float smallestNormal = 1.17549435e-38f;
inline constexpr float subnormalScale = 8388608.0f; // 2^23
} // namespace detail

/** log10 x for a finite x > 0. */
inline float log10 (float x) noexcept
{
    using namespace detail;

    // Subnormals are brought into the normal range first.
    auto exponentOffset = 0;

    if (x < smallestNormal)
    {
        x *= subnormalScale;
        exponentOffset = -23;
    }

    const auto bits = std::bit_cast<std::uint32_t> (x);
    auto exponent = static_cast<int> (bits >> 23) - 127 + exponentOffset;
    auto mantissa = bits & mantissaBits;

    // A mantissa above sqrt 2 is halved, so |s| stays below 0.1716.
    auto scaled = std::bit_cast<float> (mantissa | exponentOfOne);

    if (mantissa > mantissaOfSqrt2)
    {
        scaled = std::bit_cast<float> (mantissa | (exponentOfOne - 0x00800000u));
        ++exponent;
    }

    const auto m = static_cast<double> (scaled);
    const auto s = (m - 1.0) / (m + 1.0);
    const auto s2 = s * s;
    const auto series = 1.0 + s2 * (1.0 / 3.0 + s2 * (1.0 / 5.0 + s2 * (1.0 / 7.0 + s2 * (1.0 / 9.0 + s2 * (1.0 / 11.0 + s2 * (1.0 / 13.0))))));
    const auto lnM = 2.0 * s * series;

    return static_cast<float> (static_cast<double> (exponent) * log10Of2 + lnM * log10OfE);
}
} // namespace fastlog
