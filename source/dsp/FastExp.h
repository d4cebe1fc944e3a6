#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "DoubleBatch.h"

/** Powers of two and of ten for floats without a library call: 2^y is worked out in double
    precision (2^(i/32) from a table times a degree-5 polynomial, a relative error near 1e-14)
    and rounded to float once, so the result is the correctly rounded power but for the rare
    value within that error of a rounding boundary, where it may be the neighbouring float;
    libm's powf is no closer than that. For gains, where only throughput counts. */
namespace fastexp
{
namespace detail
{
inline constexpr int tableBits = 5;
inline constexpr int tableSize = 1 << tableBits;
inline constexpr double roundingMagic = 6755399441055744.0; // 1.5 * 2^52
inline constexpr double ln2 = 0.69314718055994530942;

// 2^(i/32) for i = 0 ... 31, each the double nearest the exact value. Constants, so that the
// audio thread never meets a first-use initialisation.
inline constexpr std::array<double, tableSize> powersOfTwo {
    0x1.0000000000000p+0, 0x1.059b0d3158574p+0, 0x1.0b5586cf9890fp+0, 0x1.11301d0125b51p+0,
    0x1.172b83c7d517bp+0, 0x1.1d4873168b9aap+0, 0x1.2387a6e756238p+0, 0x1.29e9df51fdee1p+0,
    0x1.306fe0a31b715p+0, 0x1.371a7373aa9cbp+0, 0x1.3dea64c123422p+0, 0x1.44e086061892dp+0,
    0x1.4bfdad5362a27p+0, 0x1.5342b569d4f82p+0, 0x1.5ab07dd485429p+0, 0x1.6247eb03a5585p+0,
    0x1.6a09e667f3bcdp+0, 0x1.71f75e8ec5f74p+0, 0x1.7a11473eb0187p+0, 0x1.82589994cce13p+0,
    0x1.8ace5422aa0dbp+0, 0x1.93737b0cdc5e5p+0, 0x1.9c49182a3f090p+0, 0x1.a5503b23e255dp+0,
    0x1.ae89f995ad3adp+0, 0x1.b7f76f2fb5e47p+0, 0x1.c199bdd85529cp+0, 0x1.cb720dcef9069p+0,
    0x1.d5818dcfba487p+0, 0x1.dfc97337b9b5fp+0, 0x1.ea4afa2a490dap+0, 0x1.f50765b6e4540p+0,
};
} // namespace detail

/** 2^y for |y| below about 1000. */
inline double exp2 (double y) noexcept
{
    using namespace detail;
    const auto shifted = y * tableSize + roundingMagic;
    const auto k = shifted - roundingMagic;
    const auto r = (y * tableSize - k) * (ln2 / tableSize);
    const auto bits = static_cast<std::int64_t> (std::bit_cast<std::uint64_t> (shifted) - std::bit_cast<std::uint64_t> (roundingMagic));
    const auto index = static_cast<size_t> (bits & (tableSize - 1));
    const auto exponent = bits >> tableBits;

    const auto p = 1.0 + r * (1.0 + r * (1.0 / 2.0 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0)))));
    const auto scale = std::bit_cast<double> (static_cast<std::uint64_t> (exponent + 1023) << 52);
    return powersOfTwo[index] * p * scale;
}

inline constexpr double log2Of10 = 3.32192809488736234787;

/** 10^x, rounded to float. */
inline float pow10 (float x) noexcept
{
    return static_cast<float> (exp2 (static_cast<double> (x) * log2Of10));
}

#if SELVANE_DOUBLE_BATCH_SSE2
/** `exp2` of two doubles at once, with the very same double operations, so that it gives the
    same bits. SSE2 has no arithmetic shift of 64-bit lanes, so the power of two's bits are
    formed from the table position's bits shifted left: the same sum modulo 2^64. */
inline __m128d exp2Pair (__m128d y) noexcept
{
    using namespace detail;
    const auto magic = _mm_set1_pd (roundingMagic);
    const auto size = _mm_set1_pd (static_cast<double> (tableSize));
    const auto shifted = _mm_add_pd (_mm_mul_pd (y, size), magic);
    const auto k = _mm_sub_pd (shifted, magic);
    const auto r = _mm_mul_pd (_mm_sub_pd (_mm_mul_pd (y, size), k), _mm_set1_pd (ln2 / tableSize));
    const auto bits = _mm_sub_epi64 (_mm_castpd_si128 (shifted), _mm_castpd_si128 (magic));

    const auto index0 = static_cast<size_t> (_mm_cvtsi128_si64 (bits) & (tableSize - 1));
    const auto index1 = static_cast<size_t> (_mm_cvtsi128_si64 (_mm_unpackhi_epi64 (bits, bits)) & (tableSize - 1));
    const auto table = _mm_set_pd (powersOfTwo[index1], powersOfTwo[index0]);

    const auto exponentBits = _mm_and_si128 (_mm_slli_epi64 (bits, 52 - tableBits), _mm_set1_epi64x (static_cast<long long> (0xfff0000000000000ull)));
    const auto scale = _mm_castsi128_pd (_mm_add_epi64 (exponentBits, _mm_set1_epi64x (1023ll << 52)));

    const auto term = [r] (__m128d inner, double c) { return _mm_add_pd (_mm_set1_pd (c), _mm_mul_pd (r, inner)); };
    auto p = term (_mm_set1_pd (1.0 / 120.0), 1.0 / 24.0);
    p = term (p, 1.0 / 6.0);
    p = term (p, 1.0 / 2.0);
    p = term (p, 1.0);
    p = term (p, 1.0);
    return _mm_mul_pd (_mm_mul_pd (table, p), scale);
}
#endif

/** 10^x of many floats in place, each the same as `pow10` gives. */
inline void pow10InPlace (float* values, int count) noexcept
{
    doublebatch::applyInPlace (values, count,
                               SELVANE_DOUBLE_PAIR ([] (__m128d x) noexcept { return exp2Pair (_mm_mul_pd (x, _mm_set1_pd (log2Of10))); }),
                               [] (double x) noexcept { return exp2 (x * log2Of10); });
}
} // namespace fastexp
