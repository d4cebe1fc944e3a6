#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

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

inline const std::array<double, tableSize>& powersOfTwo()
{
    static const auto table = []
    {
        std::array<double, tableSize> entries {};

        for (auto i = 0; i < tableSize; ++i)
            entries[static_cast<size_t> (i)] = std::exp2 (static_cast<double> (i) / tableSize);

        return entries;
    }();

    return table;
}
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
    return powersOfTwo()[index] * p * scale;
}

/** 10^x, rounded to float. */
inline float pow10 (float x) noexcept
{
    return static_cast<float> (exp2 (static_cast<double> (x) * 3.32192809488736234787));
}
} // namespace fastexp
