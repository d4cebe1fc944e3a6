#pragma once

#include <cmath>
#include <iterator>

#include "DoubleBatch.h"

/** sin of many floats at once, without a library call, for the arguments an LFO phase takes
    (0 to about 8 radians; beyond 100 the reduction below loses accuracy). Each value is worked
    out in double precision (a relative error near 1e-15) and rounded to float once, so the
    result is the correctly rounded sine but for the rare value within that error of a rounding
    boundary, where it may be the neighbouring float; libm's sinf is no closer than that.

    The argument is reduced by the nearest multiple of pi / 2 (pi / 2 split in two parts), then
    the Taylor series of sin or cos to degree 13 or 14 is taken by quadrant. The SSE2 and the
    plain path do the very same double operations, so they agree bit for bit. */
namespace sinebatch
{
namespace detail
{
inline constexpr double twoOverPi = 0.63661977236758134308;
inline constexpr double halfPiHigh = 1.5707963267341256;          // the leading 33 bits of pi / 2
inline constexpr double halfPiLow = 6.0771005065061922e-11;       // pi / 2 - halfPiHigh
inline constexpr double roundingMagic = 6755399441055744.0;       // 1.5 * 2^52

// sin r = r + r^3 (s[6] + r^2 (s[5] + ...)), cos r = 1 + r^2 (c[6] + r^2 (c[5] + ...)); highest first.
inline constexpr double sinTerms[] = { 1.0 / 6227020800.0, -1.0 / 39916800.0, 1.0 / 362880.0, -1.0 / 5040.0, 1.0 / 120.0, -1.0 / 6.0 };
inline constexpr double cosTerms[] = { 1.0 / 87178291200.0, -1.0 / 479001600.0, 1.0 / 3628800.0, -1.0 / 40320.0, 1.0 / 720.0, -1.0 / 24.0, 0.5 };

inline double sinOne (double x) noexcept
{
    const auto k = (x * twoOverPi + roundingMagic) - roundingMagic;
    const auto r = (x - k * halfPiHigh) - k * halfPiLow;
    const auto r2 = r * r;

    const auto quadrant = static_cast<long long> (k) & 3;
    auto value = 0.0;

    if ((quadrant & 1) != 0)
    {
        auto c = cosTerms[0];

        for (size_t i = 1; i < std::size (cosTerms); ++i)
            c = c * r2 + cosTerms[i];

        value = 1.0 - r2 * c;
    }
    else
    {
        auto s = sinTerms[0];

        for (size_t i = 1; i < std::size (sinTerms); ++i)
            s = s * r2 + sinTerms[i];

        value = r + r * r2 * s;
    }

    return (quadrant & 2) != 0 ? -value : value;
}

#if SELVANE_DOUBLE_BATCH_SSE2
inline __m128d sinTwo (__m128d x) noexcept
{
    const auto magic = _mm_set1_pd (roundingMagic);
    const auto shifted = _mm_add_pd (_mm_mul_pd (x, _mm_set1_pd (twoOverPi)), magic);
    const auto k = _mm_sub_pd (shifted, magic);
    const auto r = _mm_sub_pd (_mm_sub_pd (x, _mm_mul_pd (k, _mm_set1_pd (halfPiHigh))), _mm_mul_pd (k, _mm_set1_pd (halfPiLow)));
    const auto r2 = _mm_mul_pd (r, r);

    // The quadrant k & 3 sits in the low bits of the shifted value.
    const auto quadrant = _mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (magic));
    const auto odd = _mm_castsi128_pd (_mm_sub_epi64 (_mm_setzero_si128(), _mm_and_si128 (quadrant, _mm_set1_epi64x (1))));

    const auto sine = [r, r2]
    {
        auto s = _mm_set1_pd (sinTerms[0]);

        for (size_t i = 1; i < std::size (sinTerms); ++i)
            s = _mm_add_pd (_mm_mul_pd (s, r2), _mm_set1_pd (sinTerms[i]));

        return _mm_add_pd (r, _mm_mul_pd (_mm_mul_pd (r, r2), s));
    };

    const auto cosine = [r2]
    {
        auto c = _mm_set1_pd (cosTerms[0]);

        for (size_t i = 1; i < std::size (cosTerms); ++i)
            c = _mm_add_pd (_mm_mul_pd (c, r2), _mm_set1_pd (cosTerms[i]));

        return _mm_sub_pd (_mm_set1_pd (1.0), _mm_mul_pd (r2, c));
    };

    // A slowly moving phase keeps both values in one quadrant's parity nearly always: then only
    // the series that is used is worked out.
    __m128d value;

    switch (_mm_movemask_pd (odd))
    {
        case 0:  value = sine(); break;
        case 3:  value = cosine(); break;
        default: value = _mm_or_pd (_mm_and_pd (odd, cosine()), _mm_andnot_pd (odd, sine())); break;
    }

    const auto negative = _mm_castsi128_pd (_mm_slli_epi64 (_mm_and_si128 (quadrant, _mm_set1_epi64x (2)), 62));
    return _mm_xor_pd (value, negative);
}
#endif
} // namespace detail

/** values[i] = sin (values[i]) for i < count. */
inline void sinInPlace (float* values, int count) noexcept
{
    doublebatch::applyInPlace (values, count, SELVANE_DOUBLE_PAIR (detail::sinTwo), detail::sinOne);
}
} // namespace sinebatch
