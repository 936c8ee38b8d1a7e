#pragma once

// Four-lane NEON (AArch64 Advanced SIMD) arithmetic for the planet's lane path: the float,
// uint32 and double lane types that noise_lanes.h and face_lanes.h are written against.
// Include only from lane_kernels_neon.cpp; everything here has internal linkage.
//
// Why each operation rounds as its scalar counterpart: IEEE add, subtract, multiply, divide
// and square root round the same in a lane as in a scalar register. Products and sums stay
// separate instructions: no vfmaq or vmlaq, and the planet target's -ffp-contract=off keeps
// the compiler from fusing a vmulq with the vaddq after it. No reciprocal or square-root
// estimate (vrecpeq, vrsqrteq) is used. The integer operations are exact modulo 2^32.

#include <arm_neon.h>

#include <cstdint>

namespace {

// Samples evaluated side by side.
constexpr int neonLanes = 4;

struct NeonFloat { float32x4_t v; };    // four floats
struct NeonInt { uint32x4_t v; };       // four uint32 values
struct NeonDouble { float64x2_t v; };   // two doubles: half a float vector

inline NeonFloat operator+(NeonFloat a, NeonFloat b) { return {vaddq_f32(a.v, b.v)}; }
inline NeonFloat operator-(NeonFloat a, NeonFloat b) { return {vsubq_f32(a.v, b.v)}; }
inline NeonFloat operator*(NeonFloat a, NeonFloat b) { return {vmulq_f32(a.v, b.v)}; }
inline NeonFloat operator/(NeonFloat a, NeonFloat b) { return {vdivq_f32(a.v, b.v)}; }

inline NeonDouble operator+(NeonDouble a, NeonDouble b) { return {vaddq_f64(a.v, b.v)}; }
inline NeonDouble operator*(NeonDouble a, NeonDouble b) { return {vmulq_f64(a.v, b.v)}; }

inline NeonInt operator+(NeonInt a, NeonInt b) { return {vaddq_u32(a.v, b.v)}; }
// The low 32 bits of each product, as the scalar uint32_t multiply gives.
inline NeonInt operator*(NeonInt a, NeonInt b) { return {vmulq_u32(a.v, b.v)}; }
inline NeonInt operator&(NeonInt a, NeonInt b) { return {vandq_u32(a.v, b.v)}; }
inline NeonInt operator|(NeonInt a, NeonInt b) { return {vorrq_u32(a.v, b.v)}; }
inline NeonInt operator^(NeonInt a, NeonInt b) { return {veorq_u32(a.v, b.v)}; }
// Logical shift right, as on uint32_t: a shift left by -n of unsigned lanes.
inline NeonInt operator>>(NeonInt a, int n) { return {vshlq_u32(a.v, vdupq_n_s32(-n))}; }

// The operations of the NEON path that are not plain operators.
struct NeonLanes {
    static constexpr int width = neonLanes;
    static constexpr int halves = 2;  // double vectors per float vector
    // No conversion of uint32 lanes to float: corner values come from the hash bits.
    static constexpr bool convertsUnsigned = false;
    using Float = NeonFloat;
    using Int = NeonInt;
    using Double = NeonDouble;

    static Float load(const float* p) { return {vld1q_f32(p)}; }
    static void store(float* p, Float a) { vst1q_f32(p, a.v); }
    static Float splatFloat(float a) { return {vdupq_n_f32(a)}; }
    static Int splatInt(uint32_t a) { return {vdupq_n_u32(a)}; }
    static Double splatDouble(double a) { return {vdupq_n_f64(a)}; }

    // The high 16 bits of the unsigned product of each pair of 16-bit halves: the widening
    // multiplies give the full 32-bit products of halves 0-3 and 4-7, and the odd 16-bit
    // elements of those are their high halves, in order.
    static Int mulHigh16(Int a, Int b) {
        const uint16x8_t a16 = vreinterpretq_u16_u32(a.v);
        const uint16x8_t b16 = vreinterpretq_u16_u32(b.v);
        const uint32x4_t low = vmull_u16(vget_low_u16(a16), vget_low_u16(b16));
        const uint32x4_t high = vmull_high_u16(a16, b16);
        return {vreinterpretq_u32_u16(
            vuzp2q_u16(vreinterpretq_u16_u32(low), vreinterpretq_u16_u32(high)))};
    }

    // All ones in the lanes that hold a negative value as int32, zero in the others.
    static Int negative(Int a) { return {vcltzq_s32(vreinterpretq_s32_u32(a.v))}; }
    static Float sqrt(Float a) { return {vsqrtq_f32(a.v)}; }

    // True when every lane of the three cell coordinates equals its counterpart.
    static bool sameCells(const Int a[3], const Int b[3]) {
        const uint32x4_t xy = vandq_u32(vceqq_u32(a[0].v, b[0].v), vceqq_u32(a[1].v, b[1].v));
        const uint32x4_t equal = vandq_u32(xy, vceqq_u32(a[2].v, b[2].v));
        return vminvq_u32(equal) == 0xFFFFFFFFu;
    }

    // True when every lane of the three cell coordinates lies in [-2^15, 2^15): adding
    // 2^15 then leaves the high 16 bits clear in every lane.
    static bool cellsNearOrigin(const Int a[3]) {
        const uint32x4_t offset = vdupq_n_u32(0x8000u);
        const uint32x4_t any = vorrq_u32(
            vorrq_u32(vaddq_u32(a[0].v, offset), vaddq_u32(a[1].v, offset)),
            vaddq_u32(a[2].v, offset));
        return vmaxvq_u32(vshrq_n_u32(any, 16)) == 0;
    }

    // Largest integer not above p, as the scalar floor gives it: rounding toward minus
    // infinity (vrndmq) is exact, and adding +0 turns -0 into +0, the float of the integer
    // 0, leaving every other value as it is. Converting that integral value toward zero
    // gives the cell exactly for |p| < 2^31.
    static void floorCell(Float p, Int* cell, Float* floorValue) {
        floorValue->v = vaddq_f32(vrndmq_f32(p.v), vdupq_n_f32(0.0f));
        cell->v = vreinterpretq_u32_s32(vcvtq_s32_f32(floorValue->v));
    }

    // The bits of each lane read as a float.
    static Float bitsAsFloat(Int a) { return {vreinterpretq_f32_u32(a.v)}; }

    // Stores the elements as (x, y, z) triples, 12 floats from out; the interleaving store
    // moves the bits as they are.
    static void storeTriples(float* out, Float x, Float y, Float z) {
        float32x4x3_t triples;
        triples.val[0] = x.v;
        triples.val[1] = y.v;
        triples.val[2] = z.v;
        vst3q_f32(out, triples);
    }

    // The lanes as doubles, low half first; float to double is exact.
    static void widen(Float a, Double wide[halves]) {
        wide[0].v = vcvt_f64_f32(vget_low_f32(a.v));
        wide[1].v = vcvt_high_f64_f32(a.v);
    }

    // Doubles rounded to the nearest float, as the scalar conversion rounds.
    static Float narrow(const Double wide[halves]) {
        return {vcvt_high_f32_f64(vcvt_f32_f64(wide[0].v), wide[1].v)};
    }
};

}  // namespace
