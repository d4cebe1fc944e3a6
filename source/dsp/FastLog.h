#pragma once

#include <bit>
#include <cstdint>

#include "DoubleBatch.h"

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

/** log10 x for a finite x > 0; other values give some finite or NaN value and no fault. */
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

#if SELVANE_DOUBLE_BATCH_SSE2
namespace detail
{
// The double part of log10 for two mantissas in [sqrt 1/2, sqrt 2) and their exponents, with
// the very same operations as the one-at-a-time code.
inline __m128d log10Pair (__m128d m, __m128d exponent) noexcept
{
    const auto one = _mm_set1_pd (1.0);
    const auto s = _mm_div_pd (_mm_sub_pd (m, one), _mm_add_pd (m, one));
    const auto s2 = _mm_mul_pd (s, s);
    const auto term = [s2] (double c, __m128d inner) { return _mm_add_pd (_mm_set1_pd (c), _mm_mul_pd (s2, inner)); };
    auto series = term (1.0 / 11.0, _mm_set1_pd (1.0 / 13.0));
    series = term (1.0 / 9.0, series);
    series = term (1.0 / 7.0, series);
    series = term (1.0 / 5.0, series);
    series = term (1.0 / 3.0, series);
    series = term (1.0, series);
    const auto lnM = _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (2.0), s), series);
    return _mm_add_pd (_mm_mul_pd (exponent, _mm_set1_pd (log10Of2)), _mm_mul_pd (lnM, _mm_set1_pd (log10OfE)));
}
} // namespace detail
#endif

/** log10 of many floats in place, each the same as `log10` gives; four at a time where there
    is SSE2. Values that are not finite and positive give some finite or NaN value and no fault,
    for callers that work out a whole piece and use only some of it. */
inline void log10InPlace (float* values, int count) noexcept
{
    using namespace detail;
    auto i = 0;

   #if SELVANE_DOUBLE_BATCH_SSE2
    for (; i + 4 <= count; i += 4)
    {
        auto x = _mm_loadu_ps (values + i);
        const auto subnormal = _mm_cmplt_ps (x, _mm_set1_ps (smallestNormal));
        x = _mm_or_ps (_mm_and_ps (subnormal, _mm_mul_ps (x, _mm_set1_ps (subnormalScale))), _mm_andnot_ps (subnormal, x));

        const auto bits = _mm_castps_si128 (x);
        const auto offset = _mm_and_si128 (_mm_castps_si128 (subnormal), _mm_set1_epi32 (-23));
        const auto mantissa = _mm_and_si128 (bits, _mm_set1_epi32 (static_cast<int> (mantissaBits)));
        const auto halved = _mm_cmpgt_epi32 (mantissa, _mm_set1_epi32 (static_cast<int> (mantissaOfSqrt2)));
        const auto exponentField = _mm_sub_epi32 (_mm_set1_epi32 (static_cast<int> (exponentOfOne)), _mm_and_si128 (halved, _mm_set1_epi32 (0x00800000)));
        const auto scaled = _mm_castsi128_ps (_mm_or_si128 (mantissa, exponentField));

        // halved is -1 where the mantissa was halved: subtracting it adds one to the exponent.
        const auto exponent = _mm_sub_epi32 (_mm_add_epi32 (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (127)), offset), halved);

        const auto low = log10Pair (_mm_cvtps_pd (scaled), _mm_cvtepi32_pd (exponent));
        const auto high = log10Pair (_mm_cvtps_pd (_mm_movehl_ps (scaled, scaled)), _mm_cvtepi32_pd (_mm_shuffle_epi32 (exponent, 0xee)));
        _mm_storeu_ps (values + i, _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)));
    }
   #endif

    for (; i < count; ++i)
        values[i] = log10 (values[i]);
}
} // namespace fastlog
