#pragma once

// A noise cache per vector of lanes for the lane path: the corner values of the cells that
// a vector position last hashed. The face sampler keeps one per vector position of a row
// and per coarse octave; the same lanes of the next row mostly lie in the same cells there,
// and then the hashing is skipped. Corner values depend on the cell alone, so, like the
// scalar NoiseCache, this never changes a result; like it, it is not re-entrant. Include
// after noise_lanes.h.

#include "planet/noise_lanes.h"

// The cells of one vector of lanes and their corner values.
template <class L>
struct LaneCellCache {
    bool valid;                     // false until the first hashing filled the record
    typename L::Int cell[3];        // each lane's cell, x y z
    typename L::Float corners[8];   // each lane's corner values in corner order
};

// valueNoiseLanes through a cache: when every lane lies in the cell it held last time, the
// held corners are blended; otherwise the corners are hashed and kept.
template <class L>
PLANET_LANES_INLINE typename L::Float cachedNoiseLanes(const HashFactors<L>& factors,
                                                       const typename L::Float p[3],
                                                       LaneCellCache<L>& cache) {
    typename L::Int cell[3];
    typename L::Float fraction[3];
    cellAndFractionLanes<L>(p, cell, fraction);
    if (!cache.valid || !L::sameCells(cell, cache.cell)) {
        cornerValuesLanes<L>(factors, cell, cache.corners);
        for (int k = 0; k < 3; ++k) cache.cell[k] = cell[k];
        cache.valid = true;
    }
    return blendCornersLanes<L>(cache.corners, fraction);
}
