#pragma once

// valueNoise3 with smoothLerp for a vector of points at once, written once against a lane
// type L (lanes_sse41.h, lanes_avx2.h, lanes_avx512.h, lanes_neon.h). Every lane computes
// exactly the operations of the scalar valueNoise3, in its order. Nothing here goes through
// a cache, since a cache never changes a result (cell_cache_lanes.h adds one for the face
// sampler). Include after the lane type's header, in the file compiled for its instructions.

#include <cstdint>

#include "planet/value_noise.h"

// Inlines a lane function into its caller: the vectors then stay in registers instead of
// passing through memory between the steps of one evaluation.
#if defined(_MSC_VER) && !defined(__clang__)
#define PLANET_LANES_INLINE __forceinline
#else
#define PLANET_LANES_INLINE inline __attribute__((always_inline))
#endif

// A constant factor b of foldMultiply split into the parts its terms use, in every lane.
template <class L>
struct FoldFactor {
    typename L::Int whole;   // b
    typename L::Int high;    // b >> 16
    typename L::Int halves;  // 2 ((b & 0xFFFF) >> 1) in the high 16 bits, 2 (b >> 17) in the low
    typename L::Int lowHalf;       // 2 (b >> 17) in the low 16 bits, the high ones clear
    typename L::Int negativeTerms; // the second and third terms for a in [-2^16, 0)
};

// The parts of the constant factor b.
template <class L>
FoldFactor<L> foldFactorOf(uint32_t b) {
    const uint32_t lowHalf = (b >> 17) << 1;
    const uint32_t halves = ((((b & 0xFFFFu) >> 1) << 1) << 16) | lowHalf;
    // For a in [-2^16, 0) as uint32, a >> 16 is 0xFFFF and a >> 17 is 0x7FFF.
    const uint32_t negativeTerms = 0xFFFFu * (b >> 16) + ((0x7FFFu * ((b & 0xFFFFu) >> 1)) >> 14);
    return {L::splatInt(b), L::splatInt(b >> 16), L::splatInt(halves), L::splatInt(lowHalf),
            L::splatInt(negativeTerms)};
}

// The seven factors of the corner hash, split once per row rather than once per point.
template <class L>
struct HashFactors {
    FoldFactor<L> add[3];  // noiseAddMultipliers, x y z
    FoldFactor<L> mix[3];  // noiseXorMultipliers, x y z
    FoldFactor<L> final;   // noiseFinalMultiplier
};

// The hash factors in lanes.
template <class L>
HashFactors<L> hashFactorsOf() {
    HashFactors<L> factors;
    for (int k = 0; k < 3; ++k) {
        factors.add[k] = foldFactorOf<L>(noiseAddMultipliers[k]);
        factors.mix[k] = foldFactorOf<L>(noiseXorMultipliers[k]);
    }
    factors.final = foldFactorOf<L>(noiseFinalMultiplier);
    return factors;
}

// foldMultiply(a, b) in every lane, for a constant b; every operation is modulo 2^32 with
// logical shifts, so each lane gets the scalar bits. The first two terms are as written
// there. The last two, ((a >> 17) ((b & 0xFFFF) >> 1)) >> 14 and
// (((a & 0xFFFF) >> 1) (b >> 17)) >> 14, come from one unsigned 16-bit high multiply: with
// u and v below 2^15, the high 16 bits of the product (2u)(2v) are exactly (u v) >> 14. The
// high halves of the lanes give the third term, the low halves the fourth; 2u is a half of
// a with its lowest bit cleared, 2v a half of b.halves. low is the first term, a b.
template <class L>
typename L::Int foldMultiplyLanes(typename L::Int a, typename L::Int low, const FoldFactor<L>& b) {
    const typename L::Int shiftedProducts = L::mulHigh16(a & L::splatInt(0xFFFEFFFEu), b.halves);
    return low + (a >> 16) * b.high + (shiftedProducts >> 16) +
           (shiftedProducts & L::splatInt(0xFFFFu));
}

// foldMultiply(a, b) in every lane, for a constant b.
template <class L>
typename L::Int foldMultiplyLanes(typename L::Int a, const FoldFactor<L>& b) {
    return foldMultiplyLanes<L>(a, a * b.whole, b);
}

// foldMultiply(a, b) in every lane for a constant b and a in [-2^16, 2^16) as int32, the
// lattice cells near the origin; low is a b. There a >> 16 and a >> 17 are both 0 for
// a >= 0, and 0xFFFF and 0x7FFF for a < 0, so the second and third terms together are 0
// or the constant b.negativeTerms, chosen by the sign. The fourth term is the low half of
// foldMultiplyLanes's high multiply; with the high halves of a and of b.lowHalf clear, the
// high half of the product is zero and needs no mask.
template <class L>
typename L::Int foldMultiplyNearOriginLanes(typename L::Int a, typename L::Int low,
                                            const FoldFactor<L>& b) {
    const typename L::Int fourth = L::mulHigh16(a & L::splatInt(0x0000FFFEu), b.lowHalf);
    return low + (L::negative(a) & b.negativeTerms) + fourth;
}

// The weight t^2 (3 - 2t) of smoothLerp in every lane, in the scalar order.
template <class L>
typename L::Float smoothWeightLanes(typename L::Float t) {
    const typename L::Float s = t * t;
    const typename L::Float w = (L::splatFloat(-2.0f) * t) + L::splatFloat(3.0f);
    return s * w;
}

// Cell and fraction of each axis in every lane, as valueNoise3 finds them; p - floor(p) is
// exact. Coordinates below 2^31 in magnitude.
template <class L>
PLANET_LANES_INLINE void cellAndFractionLanes(const typename L::Float p[3],
                                              typename L::Int cell[3],
                                              typename L::Float fraction[3]) {
    for (int k = 0; k < 3; ++k) {
        typename L::Float floorValue;
        L::floorCell(p[k], &cell[k], &floorValue);
        fraction[k] = p[k] - floorValue;
    }
}

// cornerValue in every lane: float(hash) 2^-31 - 1 with the scalar roundings, the scaled
// conversion taken from the bits. The high half of the hash as the mantissa of a float of
// exponent 8 is 2^8 + high 2^-15, the low half under exponent -8 is 2^-8 + low 2^-31, both
// exact; taking 2^8 + 2^-8 off the first is exact (the difference is a multiple of 2^-15
// below 2 in magnitude), and adding the second rounds hash 2^-31 once, which gives
// float(hash) 2^-31, as scaling by a power of two is exact. 1 is then subtracted as there.
// Where the lane type converts uint32 lanes to float itself, the scalar operations serve
// as they are: the conversion, the exact scaling by 2^-31, then 1 subtracted.
template <class L>
typename L::Float cornerValueLanes(typename L::Int hash) {
    using Float = typename L::Float;
    if constexpr (L::convertsUnsigned) {
        return (L::unsignedToFloat(hash) * L::splatFloat(0x1p-31f)) - L::splatFloat(1.0f);
    }
    const Float high = L::bitsAsFloat((hash >> 16) | L::splatInt(0x43800000u));        // 2^8
    const Float low =
        L::bitsAsFloat((hash & L::splatInt(0xFFFFu)) | L::splatInt(0x3B800000u));  // 2^-8
    return ((high - L::splatFloat(0x1.0001p8f)) + low) - L::splatFloat(1.0f);
}

// The fold products of each lane's cell a and of a + 1 by a constant b; a + 1 wraps modulo
// 2^32 as the scalar one does, and its low product (a + 1) b is a b + b modulo 2^32. With
// nearOrigin, every lane's a must lie in [-2^15, 2^15) and the shorter fold serves.
template <class L, bool nearOrigin>
PLANET_LANES_INLINE void axisFoldPairLanes(typename L::Int a, const FoldFactor<L>& b,
                                           typename L::Int terms[2]) {
    const typename L::Int next = a + L::splatInt(1u);
    const typename L::Int low = a * b.whole;
    if (nearOrigin) {
        terms[0] = foldMultiplyNearOriginLanes<L>(a, low, b);
        terms[1] = foldMultiplyNearOriginLanes<L>(next, low + b.whole, b);
    } else {
        terms[0] = foldMultiplyLanes<L>(a, low, b);
        terms[1] = foldMultiplyLanes<L>(next, low + b.whole, b);
    }
}

// The twelve per-axis fold products of each lane's cell: add and xor terms of x, y and z,
// of the cell and of the next one.
template <class L, bool nearOrigin>
PLANET_LANES_INLINE void axisTermsLanes(const HashFactors<L>& factors,
                                        const typename L::Int cell[3],
                                        typename L::Int addTerm[3][2],
                                        typename L::Int xorTerm[3][2]) {
    for (int k = 0; k < 3; ++k) {
        axisFoldPairLanes<L, nearOrigin>(cell[k], factors.add[k], addTerm[k]);
        axisFoldPairLanes<L, nearOrigin>(cell[k], factors.mix[k], xorTerm[k]);
    }
}

// The eight corner values of each lane's cell, in corner order, as computeCornerHashes and
// cornerValue compute them. Cells in [-2^15, 2^15), every cell of the planet's faces, take
// the shorter form of the per-axis folds.
template <class L>
PLANET_LANES_INLINE void cornerValuesLanes(const HashFactors<L>& factors,
                                           const typename L::Int cell[3],
                                           typename L::Float corners[8]) {
    using Int = typename L::Int;
    Int addTerm[3][2];
    Int xorTerm[3][2];
    if (L::cellsNearOrigin(cell)) {
        axisTermsLanes<L, true>(factors, cell, addTerm, xorTerm);
    } else {
        axisTermsLanes<L, false>(factors, cell, addTerm, xorTerm);
    }

    // Exclusive or and addition modulo 2^32 are associative, so the compiler may share
    // partial terms between corners at no change of any bit.
    for (int m = 0; m < 8; ++m) {
        const int bx = m & 1, by = (m >> 1) & 1, bz = (m >> 2) & 1;
        const Int mixed =
            L::splatInt(noiseHashBias) ^ xorTerm[0][bx] ^ xorTerm[1][by] ^ xorTerm[2][bz];
        const Int added = addTerm[0][bx] + addTerm[1][by] + addTerm[2][bz];
        const Int hash = foldMultiplyLanes<L>(mixed, factors.final) + added;
        corners[m] = cornerValueLanes<L>(hash);
    }
}

// The corner values blended by smoothLerp along z, then y, then x, as valueNoise3 inlines it.
template <class L>
PLANET_LANES_INLINE typename L::Float blendCornersLanes(const typename L::Float corners[8],
                                                        const typename L::Float fraction[3]) {
    using Float = typename L::Float;
    const Float wz = smoothWeightLanes<L>(fraction[2]);
    const Float wy = smoothWeightLanes<L>(fraction[1]);
    const Float wx = smoothWeightLanes<L>(fraction[0]);
    Float v[4];
    for (int i = 0; i < 4; ++i) v[i] = corners[i] + (corners[i + 4] - corners[i]) * wz;
    const Float v0 = v[0] + (v[2] - v[0]) * wy;
    const Float v1 = v[1] + (v[3] - v[1]) * wy;
    return v0 + (v1 - v0) * wx;
}

// valueNoise3(point, smoothLerp) in every lane; coordinates below 2^31 in magnitude.
template <class L>
PLANET_LANES_INLINE typename L::Float valueNoiseLanes(const HashFactors<L>& factors,
                                                      const typename L::Float p[3]) {
    typename L::Int cell[3];
    typename L::Float fraction[3];
    typename L::Float corners[8];
    cellAndFractionLanes<L>(p, cell, fraction);
    cornerValuesLanes<L>(factors, cell, corners);
    return blendCornersLanes<L>(corners, fraction);
}
