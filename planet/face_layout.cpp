#include "planet/exact_arithmetic.h"

#include "planet/face_layout.h"

// Tangent coordinate of a sample index: -100 to 100, the border indices repeat the edge.
float tangentCoordinate(int g) {
    if (g == 0) return -100.0f;
    if (g == faceSampleCount - 1) return 100.0f;
    return static_cast<float>(g - 101);
}

// 1 for the border indices 0 and 202, else 0.
int borderOf(int g) {
    return (g == 0 || g == faceSampleCount - 1) ? 1 : 0;
}

// True when every octave scale is 1 / 2^k.
static constexpr bool octaveScalesHalveExactly() {
    for (int k = 0; k < 6; ++k) {
        if (octaveScales[k] != 1.0f / static_cast<float>(1 << k)) return false;
    }
    return true;
}
static_assert(octaveScalesHalveExactly(), "octave k is scaled by 1 / 2^k");
