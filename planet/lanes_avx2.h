#pragma once

// Eight-lane AVX2 arithmetic for the planet's lane path: the float, uint32 and double lane
// types that noise_lanes.h and face_lanes.h are written against. Include only from a file
// whose functions are compiled for AVX2 (lane_kernels_avx2.cpp); everything here has
// internal linkage, so no AVX2 code can stand in for a function of another file.
//
// Why each operation rounds as its scalar counterpart: IEEE add, subtract, multiply, divide
// and square root round the same in a lane as in a scalar register; there is no fused
// multiply-add (no FMA intrinsic, and AVX2 code is built with -ffp-contract=off) and no
// reciprocal or square-root estimate. The integer operations are exact modulo 2^32.

#include <immintrin.h>

#include <cstdint>

namespace {

// Samples evaluated side by side.
constexpr int avx2Lanes = 8;

struct Avx2Float { __m256 v; };    // eight floats
struct Avx2Int { __m256i v; };     // eight uint32 values
struct Avx2Double { __m256d v; };  // four doubles: half a float vector

inline Avx2Float operator+(Avx2Float a, Avx2Float b) { return {_mm256_add_ps(a.v, b.v)}; }
inline Avx2Float operator-(Avx2Float a, Avx2Float b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline Avx2Float operator*(Avx2Float a, Avx2Float b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline Avx2Float operator/(Avx2Float a, Avx2Float b) { return {_mm256_div_ps(a.v, b.v)}; }

inline Avx2Double operator+(Avx2Double a, Avx2Double b) { return {_mm256_add_pd(a.v, b.v)}; }
inline Avx2Double operator*(Avx2Double a, Avx2Double b) { return {_mm256_mul_pd(a.v, b.v)}; }

inline Avx2Int operator+(Avx2Int a, Avx2Int b) { return {_mm256_add_epi32(a.v, b.v)}; }
// The low 32 bits of each product, as the scalar uint32_t multiply gives.
inline Avx2Int operator*(Avx2Int a, Avx2Int b) { return {_mm256_mullo_epi32(a.v, b.v)}; }
inline Avx2Int operator&(Avx2Int a, Avx2Int b) { return {_mm256_and_si256(a.v, b.v)}; }
inline Avx2Int operator|(Avx2Int a, Avx2Int b) { return {_mm256_or_si256(a.v, b.v)}; }
inline Avx2Int operator^(Avx2Int a, Avx2Int b) { return {_mm256_xor_si256(a.v, b.v)}; }
// Logical shift right, as on uint32_t.
inline Avx2Int operator>>(Avx2Int a, int n) {
    return {_mm256_srl_epi32(a.v, _mm_cvtsi32_si128(n))};
}

// The operations of the 8-lane path that are not plain operators.
struct Avx2Lanes {
    static constexpr int width = avx2Lanes;
    static constexpr int halves = 2;  // double vectors per float vector
    // No conversion of uint32 lanes to float: corner values come from the hash bits.
    static constexpr bool convertsUnsigned = false;
    using Float = Avx2Float;
    using Int = Avx2Int;
    using Double = Avx2Double;

    static Float load(const float* p) { return {_mm256_loadu_ps(p)}; }
    static void store(float* p, Float a) { _mm256_storeu_ps(p, a.v); }
    static Float splatFloat(float a) { return {_mm256_set1_ps(a)}; }
    static Int splatInt(uint32_t a) { return {_mm256_set1_epi32(static_cast<int>(a))}; }
    static Double splatDouble(double a) { return {_mm256_set1_pd(a)}; }
    // The high 16 bits of the unsigned product of each pair of 16-bit halves.
    static Int mulHigh16(Int a, Int b) { return {_mm256_mulhi_epu16(a.v, b.v)}; }
    // All ones in the lanes that hold a negative value as int32, zero in the others.
    static Int negative(Int a) { return {_mm256_cmpgt_epi32(_mm256_setzero_si256(), a.v)}; }
    static Float sqrt(Float a) { return {_mm256_sqrt_ps(a.v)}; }

    // True when every lane of the three cell coordinates equals its counterpart.
    static bool sameCells(const Int a[3], const Int b[3]) {
        const __m256i xy = _mm256_and_si256(_mm256_cmpeq_epi32(a[0].v, b[0].v),
                                            _mm256_cmpeq_epi32(a[1].v, b[1].v));
        const __m256i equal = _mm256_and_si256(xy, _mm256_cmpeq_epi32(a[2].v, b[2].v));
        return _mm256_movemask_epi8(equal) == -1;
    }

    // True when every lane of the three cell coordinates lies in [-2^15, 2^15): adding
    // 2^15 then leaves the high 16 bits clear in every lane.
    static bool cellsNearOrigin(const Int a[3]) {
        const __m256i offset = _mm256_set1_epi32(0x8000);
        const __m256i any = _mm256_or_si256(
            _mm256_or_si256(_mm256_add_epi32(a[0].v, offset), _mm256_add_epi32(a[1].v, offset)),
            _mm256_add_epi32(a[2].v, offset));
        return _mm256_testz_si256(any, _mm256_set1_epi32(static_cast<int>(0xFFFF0000u))) != 0;
    }

    // Largest integer not above p, as the scalar floor gives it: rounding down is exact,
    // and adding +0 turns -0 into +0, the float of the integer 0, leaving every other value
    // as it is. Truncating that integral value gives the cell exactly for |p| < 2^31.
    static void floorCell(Float p, Int* cell, Float* floorValue) {
        floorValue->v = _mm256_add_ps(_mm256_floor_ps(p.v), _mm256_setzero_ps());
        cell->v = _mm256_cvttps_epi32(floorValue->v);
    }

    // The bits of each lane read as a float.
    static Float bitsAsFloat(Int a) { return {_mm256_castsi256_ps(a.v)}; }

    // Stores the elements as (x, y, z) triples, 24 floats from out: within each 128-bit
    // half, x, y and z are turned so that every output quarter takes each of its floats
    // from one of them and two blends gather it; the halves' quarters then go out in
    // order. Moves change no bit.
    static void storeTriples(float* out, Float x, Float y, Float z) {
        const __m256 xt = _mm256_permute_ps(x.v, _MM_SHUFFLE(1, 2, 3, 0));  // x0 x3 x2 x1
        const __m256 yt = _mm256_permute_ps(y.v, _MM_SHUFFLE(2, 3, 0, 1));  // y1 y0 y3 y2
        const __m256 zt = _mm256_permute_ps(z.v, _MM_SHUFFLE(3, 0, 1, 2));  // z2 z1 z0 z3
        // Per half: x0 y0 z0 x1, y1 z1 x2 y2, z2 x3 y3 z3 (elements 0-3, then 4-7).
        const __m256 a = _mm256_blend_ps(_mm256_blend_ps(xt, yt, 0x22), zt, 0x44);
        const __m256 b = _mm256_blend_ps(_mm256_blend_ps(yt, zt, 0x22), xt, 0x44);
        const __m256 c = _mm256_blend_ps(_mm256_blend_ps(zt, xt, 0x22), yt, 0x44);
        _mm256_storeu_ps(out, _mm256_permute2f128_ps(a, b, 0x20));
        _mm256_storeu_ps(out + 8, _mm256_blend_ps(c, a, 0xF0));
        _mm256_storeu_ps(out + 16, _mm256_permute2f128_ps(b, c, 0x31));
    }

    // The lanes as doubles, low half first; float to double is exact.
    static void widen(Float a, Double wide[halves]) {
        wide[0].v = _mm256_cvtps_pd(_mm256_castps256_ps128(a.v));
        wide[1].v = _mm256_cvtps_pd(_mm256_extractf128_ps(a.v, 1));
    }

    // Doubles rounded to the nearest float, as the scalar conversion rounds.
    static Float narrow(const Double wide[halves]) {
        return {_mm256_set_m128(_mm256_cvtpd_ps(wide[1].v), _mm256_cvtpd_ps(wide[0].v))};
    }
};

}  // namespace
