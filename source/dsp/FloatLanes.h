#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define SELVANE_FLOAT_LANES_SSE2 1
#else
 #define SELVANE_FLOAT_LANES_SSE2 0
#endif

// For the helpers of per-sample loops that carry many lanes: a call would spill them all.
#if defined(_MSC_VER) && ! defined(__clang__)
 #define SELVANE_FORCE_INLINE __forceinline
 #define SELVANE_INLINE_LAMBDA [[msvc::forceinline]]
#elif defined(__clang__)
 // clang takes no attribute after a lambda's noexcept, and inlines these lambdas anyway.
 #define SELVANE_FORCE_INLINE inline __attribute__ ((always_inline))
 #define SELVANE_INLINE_LAMBDA
#else
 #define SELVANE_FORCE_INLINE inline __attribute__ ((always_inline))
 #define SELVANE_INLINE_LAMBDA __attribute__ ((always_inline))
#endif

/** Four floats worked on together: one SSE2 register where there is SSE2, a plain array
    elsewhere. Every operation is the IEEE operation of its scalar counterpart, lane by lane
    (no fused multiply-add, no reciprocal estimate), so arithmetic written with lanes gives, lane
    for lane, the very floats that the same arithmetic in the same order gives one at a time.
    A comparison gives a mask (all bits set or clear per lane) for `select`. */
struct FloatLanes
{
   #if SELVANE_FLOAT_LANES_SSE2
    __m128 v;

    static FloatLanes broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static FloatLanes of (float a, float b, float c, float d) noexcept { return { _mm_setr_ps (a, b, c, d) }; }

    /** a and b in lanes 0 and 1, zeros in 2 and 3. */
    static FloatLanes pair (float a, float b) noexcept { return { _mm_unpacklo_ps (_mm_set_ss (a), _mm_set_ss (b)) }; }

    /** Lanes 0 and 1 of a, then lanes 0 and 1 of b. */
    static FloatLanes lowHalves (FloatLanes a, FloatLanes b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }

    /** Lanes 2 and 3 moved down to 0 and 1 (and kept in 2 and 3). */
    FloatLanes highHalf() const noexcept { return { _mm_movehl_ps (v, v) }; }

    template <int index>
    float lane() const noexcept
    {
        if constexpr (index == 0)
            return _mm_cvtss_f32 (v);
        else
            return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (index, index, index, index)));
    }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept { return { _mm_div_ps (a.v, b.v) }; }

    /** Per lane a < b ? a : b, as the scalar comparison picks (b for a NaN). */
    friend FloatLanes lanesMin (FloatLanes a, FloatLanes b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
    /** Per lane a > b ? a : b. */
    friend FloatLanes lanesMax (FloatLanes a, FloatLanes b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
    friend FloatLanes lanesAbs (FloatLanes a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }
    friend FloatLanes lanesLess (FloatLanes a, FloatLanes b) noexcept { return { _mm_cmplt_ps (a.v, b.v) }; }
    friend FloatLanes lanesAnd (FloatLanes mask, FloatLanes a) noexcept { return { _mm_and_ps (mask.v, a.v) }; }
    friend FloatLanes select (FloatLanes mask, FloatLanes a, FloatLanes b) noexcept
    {
        return { _mm_or_ps (_mm_and_ps (mask.v, a.v), _mm_andnot_ps (mask.v, b.v)) };
    }

    /** Each lane truncated towards zero, as an int (for lanes within int range) and back as a
        float. */
    FloatLanes truncate (std::array<int, 4>& ints) const noexcept
    {
        const auto i = _mm_cvttps_epi32 (v);
        ints[0] = _mm_cvtsi128_si32 (i);
        ints[1] = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, _MM_SHUFFLE (1, 1, 1, 1)));
        ints[2] = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, _MM_SHUFFLE (2, 2, 2, 2)));
        ints[3] = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (i, _MM_SHUFFLE (3, 3, 3, 3)));
        return { _mm_cvtepi32_ps (i) };
    }
   #else
    std::array<float, 4> v;

    static FloatLanes broadcast (float x) noexcept { return { { x, x, x, x } }; }
    static FloatLanes of (float a, float b, float c, float d) noexcept { return { { a, b, c, d } }; }
    static FloatLanes pair (float a, float b) noexcept { return { { a, b, 0.0f, 0.0f } }; }
    static FloatLanes lowHalves (FloatLanes a, FloatLanes b) noexcept { return { { a.v[0], a.v[1], b.v[0], b.v[1] } }; }
    FloatLanes highHalf() const noexcept { return { { v[2], v[3], v[2], v[3] } }; }

    template <int index>
    float lane() const noexcept
    {
        return v[index];
    }

    template <typename Op>
    static FloatLanes map (FloatLanes a, FloatLanes b, Op op) noexcept
    {
        FloatLanes r;

        for (size_t n = 0; n < 4; ++n)
            r.v[n] = op (a.v[n], b.v[n]);

        return r;
    }

    static float bits (std::uint32_t b) noexcept { return std::bit_cast<float> (b); }
    static std::uint32_t bitsOf (float x) noexcept { return std::bit_cast<std::uint32_t> (x); }

    friend FloatLanes operator+ (FloatLanes a, FloatLanes b) noexcept { return map (a, b, [] (float x, float y) { return x + y; }); }
    friend FloatLanes operator- (FloatLanes a, FloatLanes b) noexcept { return map (a, b, [] (float x, float y) { return x - y; }); }
    friend FloatLanes operator* (FloatLanes a, FloatLanes b) noexcept { return map (a, b, [] (float x, float y) { return x * y; }); }
    friend FloatLanes operator/ (FloatLanes a, FloatLanes b) noexcept { return map (a, b, [] (float x, float y) { return x / y; }); }
    friend FloatLanes lanesMin (FloatLanes a, FloatLanes b) noexcept { return map (a, b, [] (float x, float y) { return x < y ? x : y; }); }
    friend FloatLanes lanesMax (FloatLanes a, FloatLanes b) noexcept { return map (a, b, [] (float x, float y) { return x > y ? x : y; }); }
    friend FloatLanes lanesAbs (FloatLanes a) noexcept { return map (a, a, [] (float x, float) { return bits (bitsOf (x) & 0x7fffffffu); }); }
    friend FloatLanes lanesLess (FloatLanes a, FloatLanes b) noexcept
    {
        return map (a, b, [] (float x, float y) { return bits (x < y ? 0xffffffffu : 0u); });
    }
    friend FloatLanes lanesAnd (FloatLanes mask, FloatLanes a) noexcept
    {
        return map (mask, a, [] (float m, float x) { return bits (bitsOf (m) & bitsOf (x)); });
    }
    friend FloatLanes select (FloatLanes mask, FloatLanes a, FloatLanes b) noexcept
    {
        FloatLanes r;

        for (size_t n = 0; n < 4; ++n)
            r.v[n] = bits ((bitsOf (mask.v[n]) & bitsOf (a.v[n])) | (~bitsOf (mask.v[n]) & bitsOf (b.v[n])));

        return r;
    }

    FloatLanes truncate (std::array<int, 4>& ints) const noexcept
    {
        FloatLanes r;

        for (size_t n = 0; n < 4; ++n)
        {
            ints[n] = static_cast<int> (v[n]);
            r.v[n] = static_cast<float> (ints[n]);
        }

        return r;
    }
   #endif

    static FloatLanes zero() noexcept { return broadcast (0.0f); }

    /** Four consecutive floats to and from the four lanes. */
    static FloatLanes loadAll (const float* source) noexcept
    {
       #if SELVANE_FLOAT_LANES_SSE2
        return { _mm_loadu_ps (source) };
       #else
        return of (source[0], source[1], source[2], source[3]);
       #endif
    }

    void storeAll (float* destination) const noexcept
    {
       #if SELVANE_FLOAT_LANES_SSE2
        _mm_storeu_ps (destination, v);
       #else
        std::copy (v.begin(), v.end(), destination);
       #endif
    }

    /** Lanes 0 and 2 of a in lanes 0 and 1, zeros in 2 and 3. */
    static FloatLanes pairOfEven (FloatLanes a) noexcept
    {
       #if SELVANE_FLOAT_LANES_SSE2
        return { _mm_shuffle_ps (a.v, _mm_setzero_ps(), _MM_SHUFFLE (0, 0, 2, 0)) };
       #else
        return pair (a.v[0], a.v[2]);
       #endif
    }

    /** Lanes 0 to count - 1 to and from consecutive floats (count 0, 1 or 2); zeros elsewhere. */
    template <int count>
    static FloatLanes loadLanes (const float* source) noexcept
    {
        if constexpr (count == 2)
        {
           #if SELVANE_FLOAT_LANES_SSE2
            return { _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (source)) };
           #else
            return pair (source[0], source[1]);
           #endif
        }
        else if constexpr (count == 1)
        {
            return pair (source[0], 0.0f);
        }
        else
        {
            return zero();
        }
    }

    template <int count>
    void storeLanes (float* destination) const noexcept
    {
        if constexpr (count == 2)
        {
           #if SELVANE_FLOAT_LANES_SSE2
            _mm_storel_pi (reinterpret_cast<__m64*> (destination), v);
           #else
            destination[0] = v[0];
            destination[1] = v[1];
           #endif
        }
        else if constexpr (count == 1)
        {
            destination[0] = lane<0>();
        }
    }

    std::array<float, 4> toArray() const noexcept
    {
        std::array<float, 4> values;
       #if SELVANE_FLOAT_LANES_SSE2
        _mm_storeu_ps (values.data(), v);
       #else
        values = v;
       #endif
        return values;
    }
};
