#pragma once

// Four-lane SSE4.1 arithmetic for the planet's lane path: the float, uint32 and double lane
// types that noise_lanes.h and face_lanes.h are written against. Include only from a file
// whose functions are compiled for SSE4.1 (lane_kernels_sse41.cpp); everything here has
// internal linkage, so no SSE4.1 code can stand in for a function of another file.
//
// Why each operation rounds as its scalar counterpart: IEEE add, subtract, multiply, divide
// and square root round the same in a lane as in a scalar register; there is no fused
// multiply-add and no reciprocal or square-root estimate. The integer operations are exact
// modulo 2^32.

#include <smmintrin.h>

#include <cstdint>

namespace {

// Samples evaluated side by side.
constexpr int sse41Lanes = 4;

struct Sse41Float { __m128 v; };    // four floats
struct Sse41Int { __m128i v; };     // four uint32 values
struct Sse41Double { __m128d v; };  // two doubles: half a float vector

inline Sse41Float operator+(Sse41Float a, Sse41Float b) { return {_mm_add_ps(a.v, b.v)}; }
inline Sse41Float operator-(Sse41Float a, Sse41Float b) { return {_mm_sub_ps(a.v, b.v)}; }
inline Sse41Float operator*(Sse41Float a, Sse41Float b) { return {_mm_mul_ps(a.v, b.v)}; }
inline Sse41Float operator/(Sse41Float a, Sse41Float b) { return {_mm_div_ps(a.v, b.v)}; }

inline Sse41Double operator+(Sse41Double a, Sse41Double b) { return {_mm_add_pd(a.v, b.v)}; }
inline Sse41Double operator*(Sse41Double a, Sse41Double b) { return {_mm_mul_pd(a.v, b.v)}; }

inline Sse41Int operator+(Sse41Int a, Sse41Int b) { return {_mm_add_epi32(a.v, b.v)}; }
// The low 32 bits of each product, as the scalar uint32_t multiply gives.
inline Sse41Int operator*(Sse41Int a, Sse41Int b) { return {_mm_mullo_epi32(a.v, b.v)}; }
inline Sse41Int operator&(Sse41Int a, Sse41Int b) { return {_mm_and_si128(a.v, b.v)}; }
inline Sse41Int operator|(Sse41Int a, Sse41Int b) { return {_mm_or_si128(a.v, b.v)}; }
inline Sse41Int operator^(Sse41Int a, Sse41Int b) { return {_mm_xor_si128(a.v, b.v)}; }
// Logical shift right, as on uint32_t.
inline Sse41Int operator>>(Sse41Int a, int n) { return {_mm_srl_epi32(a.v, _mm_cvtsi32_si128(n))}; }

// The operations of the 4-lane path that are not plain operators.
struct Sse41Lanes {
    static constexpr int width = sse41Lanes;
    static constexpr int halves = 2;  // double vectors per float vector
    // No conversion of uint32 lanes to float: corner values come from the hash bits.
    static constexpr bool convertsUnsigned = false;
    using Float = Sse41Float;
    using Int = Sse41Int;
    using Double = Sse41Double;

    static Float load(const float* p) { return {_mm_loadu_ps(p)}; }
    static void store(float* p, Float a) { _mm_storeu_ps(p, a.v); }
    static Float splatFloat(float a) { return {_mm_set1_ps(a)}; }
    static Int splatInt(uint32_t a) { return {_mm_set1_epi32(static_cast<int>(a))}; }
    static Double splatDouble(double a) { return {_mm_set1_pd(a)}; }
    // The high 16 bits of the unsigned product of each pair of 16-bit halves.
    static Int mulHigh16(Int a, Int b) { return {_mm_mulhi_epu16(a.v, b.v)}; }
    // All ones in the lanes that hold a negative value as int32, zero in the others.
    static Int negative(Int a) { return {_mm_cmpgt_epi32(_mm_setzero_si128(), a.v)}; }
    static Float sqrt(Float a) { return {_mm_sqrt_ps(a.v)}; }

    // True when every lane of the three cell coordinates equals its counterpart.
    static bool sameCells(const Int a[3], const Int b[3]) {
        const __m128i xy = _mm_and_si128(_mm_cmpeq_epi32(a[0].v, b[0].v),
                                         _mm_cmpeq_epi32(a[1].v, b[1].v));
        const __m128i equal = _mm_and_si128(xy, _mm_cmpeq_epi32(a[2].v, b[2].v));
        return _mm_movemask_epi8(equal) == 0xFFFF;
    }

    // True when every lane of the three cell coordinates lies in [-2^15, 2^15): adding
    // 2^15 then leaves the high 16 bits clear in every lane.
    static bool cellsNearOrigin(const Int a[3]) {
        const __m128i offset = _mm_set1_epi32(0x8000);
        const __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_add_epi32(a[0].v, offset), _mm_add_epi32(a[1].v, offset)),
            _mm_add_epi32(a[2].v, offset));
        return _mm_testz_si128(any, _mm_set1_epi32(static_cast<int>(0xFFFF0000u))) != 0;
    }

    // Largest integer not above p, as the scalar floor gives it: rounding down is exact,
    // and adding +0 turns -0 into +0, the float of the integer 0, leaving every other value
    // as it is. Truncating that integral value gives the cell exactly for |p| < 2^31.
    static void floorCell(Float p, Int* cell, Float* floorValue) {
        floorValue->v = _mm_add_ps(_mm_floor_ps(p.v), _mm_setzero_ps());
        cell->v = _mm_cvttps_epi32(floorValue->v);
    }

    // The bits of each lane read as a float.
    static Float bitsAsFloat(Int a) { return {_mm_castsi128_ps(a.v)}; }

    // Stores the elements as (x, y, z) triples, 12 floats from out: x, y and z are each
    // turned so that every output vector takes each of its floats from one of them, then
    // two blends gather each vector. Moves change no bit.
    static void storeTriples(float* out, Float x, Float y, Float z) {
        const __m128 xt = _mm_shuffle_ps(x.v, x.v, _MM_SHUFFLE(1, 2, 3, 0));  // x0 x3 x2 x1
        const __m128 yt = _mm_shuffle_ps(y.v, y.v, _MM_SHUFFLE(2, 3, 0, 1));  // y1 y0 y3 y2
        const __m128 zt = _mm_shuffle_ps(z.v, z.v, _MM_SHUFFLE(3, 0, 1, 2));  // z2 z1 z0 z3
        // x0 y0 z0 x1, y1 z1 x2 y2, z2 x3 y3 z3
        _mm_storeu_ps(out, _mm_blend_ps(_mm_blend_ps(xt, yt, 0x2), zt, 0x4));
        _mm_storeu_ps(out + 4, _mm_blend_ps(_mm_blend_ps(yt, zt, 0x2), xt, 0x4));
        _mm_storeu_ps(out + 8, _mm_blend_ps(_mm_blend_ps(zt, xt, 0x2), yt, 0x4));
    }

    // The lanes as doubles, low half first; float to double is exact.
    static void widen(Float a, Double wide[halves]) {
        wide[0].v = _mm_cvtps_pd(a.v);
        wide[1].v = _mm_cvtps_pd(_mm_movehl_ps(a.v, a.v));
    }

    // Doubles rounded to the nearest float, as the scalar conversion rounds.
    static Float narrow(const Double wide[halves]) {
        return {_mm_movelh_ps(_mm_cvtpd_ps(wide[0].v), _mm_cvtpd_ps(wide[1].v))};
    }
};

}  // namespace
