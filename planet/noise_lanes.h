#pragma once

// valueNoise3 with smoothLerp for a vector of points at once, written once against a lane
// type L (lanes_sse41.h, lanes_avx2.h). Every lane computes exactly the operations of the
// scalar valueNoise3, in its order; there is no cache, since the cache never changes a
// result. Include after the lane type's header, in the file compiled for its instructions.

#include <cstdint>

#include "planet/value_noise.h"

// A constant factor of foldMultiply split into the parts its four terms use, in every lane.
template <class L>
struct FoldFactor {
    typename L::Int whole;     // b
    typename L::Int high;      // b >> 16
    typename L::Int lowHalf;   // (b & 0xFFFF) >> 1
    typename L::Int highHalf;  // b >> 17
};

// The parts of the constant factor b.
template <class L>
FoldFactor<L> foldFactorOf(uint32_t b) {
    return {L::splatInt(b), L::splatInt(b >> 16), L::splatInt((b & 0xFFFFu) >> 1),
            L::splatInt(b >> 17)};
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

// foldMultiply(a, b) in every lane, for a constant b. foldMultiply is symmetric, and every
// operation is modulo 2^32 with logical shifts, so each lane gets the scalar bits.
template <class L>
typename L::Int foldMultiplyLanes(typename L::Int a, const FoldFactor<L>& b) {
    return a * b.whole + (a >> 16) * b.high + (((a >> 17) * b.lowHalf) >> 14) +
           ((((a & L::splatInt(0xFFFFu)) >> 1) * b.highHalf) >> 14);
}

// The weight t^2 (3 - 2t) of smoothLerp in every lane, in the scalar order.
template <class L>
typename L::Float smoothWeightLanes(typename L::Float t) {
    const typename L::Float s = t * t;
    const typename L::Float w = (L::splatFloat(-2.0f) * t) + L::splatFloat(3.0f);
    return s * w;
}

// valueNoise3(point, smoothLerp) in every lane; coordinates below 2^31 in magnitude.
template <class L>
typename L::Float valueNoiseLanes(const HashFactors<L>& factors, typename L::Float x,
                                  typename L::Float y, typename L::Float z) {
    using Float = typename L::Float;
    using Int = typename L::Int;

    // Cell and fraction of each axis; p - floor(p) is exact, as in the scalar code.
    const Float p[3] = {x, y, z};
    Int cell[3];
    Float fraction[3];
    for (int k = 0; k < 3; ++k) {
        Float floorValue;
        L::floorCell(p[k], &cell[k], &floorValue);
        fraction[k] = p[k] - floorValue;
    }

    // The twelve per-axis fold products; cell + 1 wraps modulo 2^32 as the scalar one does.
    Int addTerm[3][2];
    Int xorTerm[3][2];
    for (int k = 0; k < 3; ++k) {
        for (int o = 0; o < 2; ++o) {
            const Int c = o == 0 ? cell[k] : cell[k] + L::splatInt(1u);
            addTerm[k][o] = foldMultiplyLanes<L>(c, factors.add[k]);
            xorTerm[k][o] = foldMultiplyLanes<L>(c, factors.mix[k]);
        }
    }

    // Corner hashes and values in corner order. Exclusive or and addition modulo 2^32 are
    // associative, so the compiler may share partial terms between corners at no change of
    // any bit; the conversion to [-1, 1] is the scalar one, operation for operation.
    Float corners[8];
    for (int m = 0; m < 8; ++m) {
        const int bx = m & 1, by = (m >> 1) & 1, bz = (m >> 2) & 1;
        const Int mixed = L::splatInt(noiseHashBias) ^ xorTerm[0][bx] ^ xorTerm[1][by] ^ xorTerm[2][bz];
        const Int added = addTerm[0][bx] + addTerm[1][by] + addTerm[2][bz];
        const Int hash = foldMultiplyLanes<L>(mixed, factors.final) + added;
        corners[m] = L::unsignedToFloat(hash) * L::splatFloat(0x1p-31f) - L::splatFloat(1.0f);
    }

    // smoothLerp along z, then y, then x, as the scalar code inlines it.
    const Float wz = smoothWeightLanes<L>(fraction[2]);
    const Float wy = smoothWeightLanes<L>(fraction[1]);
    const Float wx = smoothWeightLanes<L>(fraction[0]);
    Float v[4];
    for (int i = 0; i < 4; ++i) v[i] = corners[i] + (corners[i + 4] - corners[i]) * wz;
    const Float v0 = v[0] + (v[2] - v[0]) * wy;
    const Float v1 = v[1] + (v[3] - v[1]) * wy;
    return v0 + (v1 - v0) * wx;
}
