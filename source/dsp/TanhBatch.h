#pragma once

#include <cmath>
#include <iterator>

#include "DoubleBatch.h"
#include "FloatLanes.h"

/** tanh of many floats at once, without a library call: each value is worked out in double
    precision (a relative error near 1e-12) and rounded to float once, so the result is the
    correctly rounded tanh but for the rare value that lies within that error of a rounding
    boundary, where it may be the neighbouring float. libm's tanhf is no closer than that.

    Below 0.1 in magnitude the odd Taylor series to x^9 is used; above, (e - 1) / (e + 1) with
    e = exp (2x) from a degree-10 polynomial after reduction by powers of two; from 9 on the
    result is +-1 (tanh (9) rounds to 1 in float). The SSE2 and the plain path do the very same
    double operations, so they agree bit for bit. */
namespace tanhbatch
{
namespace detail
{
inline constexpr double roundingMagic = 6755399441055744.0; // 1.5 * 2^52
inline constexpr double log2e = 1.4426950408889634074;
inline constexpr double ln2 = 0.69314718055994530942;
inline constexpr double smallLimit = 0.1;
inline constexpr double saturationLimit = 9.0;

// 1/k! for the exponential's polynomial, highest first.
inline constexpr double expTerms[] = { 1.0 / 3628800.0, 1.0 / 362880.0, 1.0 / 40320.0, 1.0 / 5040.0, 1.0 / 720.0,
                                       1.0 / 120.0, 1.0 / 24.0, 1.0 / 6.0, 0.5, 1.0, 1.0 };

// tanh x = x + x^3 (-1/3 + x^2 (2/15 + x^2 (-17/315 + x^2 62/2835))), highest first.
inline constexpr double seriesTerms[] = { 62.0 / 2835.0, -17.0 / 315.0, 2.0 / 15.0, -1.0 / 3.0 };

inline double tanhOne (double x) noexcept
{
    const auto magnitude = x < 0.0 ? -x : x;
    const auto clamped = magnitude < saturationLimit ? magnitude : saturationLimit;

    // exp (2 |x|) = 2^n * exp (r), |r| <= ln 2 / 2.
    const auto y = 2.0 * clamped * log2e;
    const auto n = (y + roundingMagic) - roundingMagic;
    const auto r = (y - n) * ln2;
    auto p = expTerms[0];

    for (size_t k = 1; k < std::size (expTerms); ++k)
        p = p * r + expTerms[k];

    const auto e = p * std::ldexp (1.0, static_cast<int> (n));
    const auto large = (e - 1.0) / (e + 1.0);

    const auto x2 = clamped * clamped;
    auto s = seriesTerms[0];

    for (size_t k = 1; k < std::size (seriesTerms); ++k)
        s = s * x2 + seriesTerms[k];

    const auto small = clamped + clamped * x2 * s;

    auto result = magnitude < smallLimit ? small : large;

    if (! (magnitude < saturationLimit))
        result = 1.0;

    return std::copysign (result, x);
}

#if SELVANE_DOUBLE_BATCH_SSE2
SELVANE_FORCE_INLINE __m128d tanhTwo (__m128d x) noexcept
{
    const auto signMask = _mm_set1_pd (-0.0);
    const auto sign = _mm_and_pd (x, signMask);
    const auto magnitude = _mm_andnot_pd (signMask, x);
    const auto limit = _mm_set1_pd (saturationLimit);
    const auto clamped = _mm_min_pd (magnitude, limit);

    const auto isSmall = _mm_cmplt_pd (magnitude, _mm_set1_pd (smallLimit));
    const auto smallLanes = _mm_movemask_pd (isSmall);
    auto result = _mm_setzero_pd();

    // The exponential form is worked out only when a lane needs it (the series costs less than
    // a mispredicted branch): each lane's result is the same.
    if (smallLanes != 3)
    {
        const auto magic = _mm_set1_pd (roundingMagic);
        const auto y = _mm_mul_pd (_mm_mul_pd (_mm_set1_pd (2.0), clamped), _mm_set1_pd (log2e));
        const auto shifted = _mm_add_pd (y, magic);
        const auto n = _mm_sub_pd (shifted, magic);
        const auto r = _mm_mul_pd (_mm_sub_pd (y, n), _mm_set1_pd (ln2));
        auto p = _mm_set1_pd (expTerms[0]);

        for (size_t k = 1; k < std::size (expTerms); ++k)
            p = _mm_add_pd (_mm_mul_pd (p, r), _mm_set1_pd (expTerms[k]));

        // 2^n from n, held in the low bits of the shifted value.
        const auto exponent = _mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (magic));
        const auto power = _mm_castsi128_pd (_mm_slli_epi64 (_mm_add_epi64 (exponent, _mm_set1_epi64x (1023)), 52));
        const auto e = _mm_mul_pd (p, power);
        const auto one = _mm_set1_pd (1.0);
        result = _mm_andnot_pd (isSmall, _mm_div_pd (_mm_sub_pd (e, one), _mm_add_pd (e, one)));
    }

    const auto x2 = _mm_mul_pd (clamped, clamped);
    auto s = _mm_set1_pd (seriesTerms[0]);

    for (size_t k = 1; k < std::size (seriesTerms); ++k)
        s = _mm_add_pd (_mm_mul_pd (s, x2), _mm_set1_pd (seriesTerms[k]));

    const auto small = _mm_add_pd (clamped, _mm_mul_pd (_mm_mul_pd (clamped, x2), s));
    result = _mm_or_pd (result, _mm_and_pd (isSmall, small));

    const auto one = _mm_set1_pd (1.0);
    const auto isBelowLimit = _mm_cmplt_pd (magnitude, limit);
    result = _mm_or_pd (_mm_and_pd (isBelowLimit, result), _mm_andnot_pd (isBelowLimit, one));
    return _mm_or_pd (result, sign);
}
#endif
} // namespace detail

/** values[i] = tanh (values[i]) for i < count. */
inline void tanhInPlace (float* values, int count) noexcept
{
    doublebatch::applyInPlace (values, count, SELVANE_DOUBLE_PAIR (detail::tanhTwo), detail::tanhOne);
}
/** tanh of lanes 0 and 1, the same values as tanhInPlace gives; lanes 2 and 3 come out 0. */
SELVANE_FORCE_INLINE FloatLanes tanhLowPair (FloatLanes x) noexcept
{
   #if SELVANE_DOUBLE_BATCH_SSE2 && SELVANE_FLOAT_LANES_SSE2
    return { _mm_cvtpd_ps (detail::tanhTwo (_mm_cvtps_pd (x.v))) };
   #else
    return FloatLanes::pair (static_cast<float> (detail::tanhOne (static_cast<double> (x.lane<0>()))),
                             static_cast<float> (detail::tanhOne (static_cast<double> (x.lane<1>()))));
   #endif
}
} // namespace tanhbatch
