#pragma once

// SELVANE_DOUBLE_PAIR (f) names the pair function f where there is SSE2, and nothing elsewhere.
#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define SELVANE_DOUBLE_BATCH_SSE2 1
 #define SELVANE_DOUBLE_PAIR(pairFunction) pairFunction
#else
 #define SELVANE_DOUBLE_BATCH_SSE2 0
 #define SELVANE_DOUBLE_PAIR(pairFunction) nullptr
#endif

/** Applies a function worked out in double precision to floats in place, rounding each result
    to float once: four at a time through two SSE2 pairs where there is SSE2 (pair takes and
    gives an __m128d), one at a time for the rest (one takes and gives a double). The two must
    do the very same double operations, so that every value comes out the same either way. */
namespace doublebatch
{
template <typename Pair, typename One>
inline void applyInPlace (float* values, int count, [[maybe_unused]] Pair&& pair, One&& one) noexcept
{
    auto i = 0;

   #if SELVANE_DOUBLE_BATCH_SSE2
    for (; i + 4 <= count; i += 4)
    {
        const auto four = _mm_loadu_ps (values + i);
        const auto low = pair (_mm_cvtps_pd (four));
        const auto high = pair (_mm_cvtps_pd (_mm_movehl_ps (four, four)));
        _mm_storeu_ps (values + i, _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)));
    }
   #endif

    for (; i < count; ++i)
        values[i] = static_cast<float> (one (static_cast<double> (values[i])));
}
} // namespace doublebatch
