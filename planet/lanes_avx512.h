#pragma once

// Sixteen-lane AVX-512 arithmetic for the planet's lane path: the float, uint32 and double
// lane types that noise_lanes.h and face_lanes.h are written against, with AVX-512 F, BW
// (the 16-bit high multiply), DQ (the 256-bit float halves) and VL. Include only from a file
// whose functions are compiled for those (lane_kernels_avx512.cpp); everything here has
// internal linkage, so no AVX-512 code can stand in for a function of another file.
//
// Why each operation rounds as its scalar counterpart: IEEE add, subtract, multiply, divide
// and square root round the same in a lane as in a scalar register, under the default
// rounding of MXCSR (no embedded rounding is used); there is no fused multiply-add (no FMA
// intrinsic, and the file is built with -ffp-contract=off) and no reciprocal or square-root
// estimate (no rcp14, rsqrt14). roundscale with "toward minus infinity" and no scale is the
// exact floor. The integer operations are exact modulo 2^32.
//
// Every load and store written here is unaligned: mingw-w64 does not align the stack to 64
// bytes, so no instruction here may need an aligned address (scripts/test-windows.sh checks
// the built Windows objects for aligned vector moves).

#include <immintrin.h>

#include <cstdint>

namespace {

// Samples evaluated side by side.
constexpr int avx512Lanes = 16;

struct Avx512Float { __m512 v; };    // sixteen floats
struct Avx512Int { __m512i v; };     // sixteen uint32 values
struct Avx512Double { __m512d v; };  // eight doubles: half a float vector

inline Avx512Float operator+(Avx512Float a, Avx512Float b) { return {_mm512_add_ps(a.v, b.v)}; }
inline Avx512Float operator-(Avx512Float a, Avx512Float b) { return {_mm512_sub_ps(a.v, b.v)}; }
inline Avx512Float operator*(Avx512Float a, Avx512Float b) { return {_mm512_mul_ps(a.v, b.v)}; }
inline Avx512Float operator/(Avx512Float a, Avx512Float b) { return {_mm512_div_ps(a.v, b.v)}; }

inline Avx512Double operator+(Avx512Double a, Avx512Double b) { return {_mm512_add_pd(a.v, b.v)}; }
inline Avx512Double operator*(Avx512Double a, Avx512Double b) { return {_mm512_mul_pd(a.v, b.v)}; }

inline Avx512Int operator+(Avx512Int a, Avx512Int b) { return {_mm512_add_epi32(a.v, b.v)}; }
// The low 32 bits of each product, as the scalar uint32_t multiply gives.
inline Avx512Int operator*(Avx512Int a, Avx512Int b) { return {_mm512_mullo_epi32(a.v, b.v)}; }
inline Avx512Int operator&(Avx512Int a, Avx512Int b) { return {_mm512_and_si512(a.v, b.v)}; }
inline Avx512Int operator|(Avx512Int a, Avx512Int b) { return {_mm512_or_si512(a.v, b.v)}; }
inline Avx512Int operator^(Avx512Int a, Avx512Int b) { return {_mm512_xor_si512(a.v, b.v)}; }
// Logical shift right, as on uint32_t.
inline Avx512Int operator>>(Avx512Int a, int n) {
    return {_mm512_srl_epi32(a.v, _mm_cvtsi32_si128(n))};
}

// Index vectors of the triple store: output vector j of the 48 floats x0 y0 z0 x1 ... takes
// element q from x (index e), y (index 16 + e) or, under the z mask, from z (index e),
// where e = (16 j + q) / 3.
struct TripleIndices {
    int32_t xy[3][16];
    int32_t z[3][16];
    uint16_t zMask[3];
};

constexpr TripleIndices tripleIndicesOf() {
    TripleIndices t = {};
    for (int j = 0; j < 3; ++j) {
        for (int q = 0; q < 16; ++q) {
            const int g = 16 * j + q, e = g / 3, component = g % 3;
            t.xy[j][q] = component == 1 ? 16 + e : e;
            t.z[j][q] = e;
            if (component == 2) t.zMask[j] = static_cast<uint16_t>(t.zMask[j] | (1u << q));
        }
    }
    return t;
}

constexpr TripleIndices tripleIndices = tripleIndicesOf();

// The operations of the 16-lane path that are not plain operators.
struct Avx512Lanes {
    static constexpr int width = avx512Lanes;
    static constexpr int halves = 2;  // double vectors per float vector
    // uint32 lanes convert to float in one instruction, rounded to nearest as the scalar
    // static_cast<float> of a uint32_t rounds.
    static constexpr bool convertsUnsigned = true;
    using Float = Avx512Float;
    using Int = Avx512Int;
    using Double = Avx512Double;

    static Float load(const float* p) { return {_mm512_loadu_ps(p)}; }
    static void store(float* p, Float a) { _mm512_storeu_ps(p, a.v); }
    static Float splatFloat(float a) { return {_mm512_set1_ps(a)}; }
    static Int splatInt(uint32_t a) { return {_mm512_set1_epi32(static_cast<int>(a))}; }
    static Double splatDouble(double a) { return {_mm512_set1_pd(a)}; }
    // The high 16 bits of the unsigned product of each pair of 16-bit halves.
    static Int mulHigh16(Int a, Int b) { return {_mm512_mulhi_epu16(a.v, b.v)}; }
    // All ones in the lanes that hold a negative value as int32, zero in the others: the
    // sign bit shifted arithmetically through the lane.
    static Int negative(Int a) { return {_mm512_srai_epi32(a.v, 31)}; }
    static Float sqrt(Float a) { return {_mm512_sqrt_ps(a.v)}; }

    // True when every lane of the three cell coordinates equals its counterpart.
    static bool sameCells(const Int a[3], const Int b[3]) {
        const __mmask16 x = _mm512_cmpeq_epi32_mask(a[0].v, b[0].v);
        const __mmask16 y = _mm512_mask_cmpeq_epi32_mask(x, a[1].v, b[1].v);
        const __mmask16 z = _mm512_mask_cmpeq_epi32_mask(y, a[2].v, b[2].v);
        return z == 0xFFFF;
    }

    // True when every lane of the three cell coordinates lies in [-2^15, 2^15): adding
    // 2^15 then leaves the high 16 bits clear in every lane.
    static bool cellsNearOrigin(const Int a[3]) {
        const __m512i offset = _mm512_set1_epi32(0x8000);
        const __m512i any = _mm512_or_si512(
            _mm512_or_si512(_mm512_add_epi32(a[0].v, offset), _mm512_add_epi32(a[1].v, offset)),
            _mm512_add_epi32(a[2].v, offset));
        return _mm512_test_epi32_mask(any, _mm512_set1_epi32(static_cast<int>(0xFFFF0000u))) == 0;
    }

    // Largest integer not above p, as the scalar floor gives it: rounding toward minus
    // infinity is exact, and adding +0 turns -0 into +0, the float of the integer 0, leaving
    // every other value as it is. Truncating that integral value gives the cell exactly for
    // |p| < 2^31.
    static void floorCell(Float p, Int* cell, Float* floorValue) {
        const __m512 down = _mm512_roundscale_ps(p.v, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
        floorValue->v = _mm512_add_ps(down, _mm512_setzero_ps());
        cell->v = _mm512_cvttps_epi32(floorValue->v);
    }

    // Each lane's uint32 value as the nearest float (ties to even), as the scalar conversion.
    static Float unsignedToFloat(Int a) { return {_mm512_cvtepu32_ps(a.v)}; }

    // The bits of each lane read as a float.
    static Float bitsAsFloat(Int a) { return {_mm512_castsi512_ps(a.v)}; }

    // Stores the elements as (x, y, z) triples, 48 floats from out: each output vector
    // gathers its x and y floats with one two-source permute and its z floats with a masked
    // permute. Moves change no bit.
    static void storeTriples(float* out, Float x, Float y, Float z) {
        for (int j = 0; j < 3; ++j) {
            const __m512i xyIndex = _mm512_loadu_si512(tripleIndices.xy[j]);
            const __m512i zIndex = _mm512_loadu_si512(tripleIndices.z[j]);
            const __m512 xy = _mm512_permutex2var_ps(x.v, xyIndex, y.v);
            _mm512_storeu_ps(out + 16 * j,
                             _mm512_mask_permutexvar_ps(xy, tripleIndices.zMask[j], zIndex, z.v));
        }
    }

    // The lanes as doubles, low half first; float to double is exact.
    static void widen(Float a, Double wide[halves]) {
        wide[0].v = _mm512_cvtps_pd(_mm512_castps512_ps256(a.v));
        wide[1].v = _mm512_cvtps_pd(_mm512_extractf32x8_ps(a.v, 1));
    }

    // Doubles rounded to the nearest float, as the scalar conversion rounds.
    static Float narrow(const Double wide[halves]) {
        return {_mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(wide[0].v)),
                                   _mm512_cvtpd_ps(wide[1].v), 1)};
    }
};

}  // namespace
