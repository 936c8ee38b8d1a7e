#include "planet/exact_arithmetic.h"

#include "planet/lane_path.h"

#include <cstring>

#if PLANET_X86_LANES && defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif
#if PLANET_NEON_LANES && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

LaneSelection laneSelection = {false, scalarLanePath};

// Samples evaluated side by side on a path: 1, 4 or 8.
int lanePathWidth(LanePath path) {
    switch (path) {
    case sse41LanePath: return 4;
    case neonLanePath: return 4;
    case avx2LanePath: return 8;
    default: return 1;
    }
}

// Short name of a path: "scalar", "sse4.1", "neon" or "avx2".
const char* lanePathName(LanePath path) {
    switch (path) {
    case sse41LanePath: return "sse4.1";
    case neonLanePath: return "neon";
    case avx2LanePath: return "avx2";
    default: return "scalar";
    }
}

// Looks a path up by its short name; false for an unknown name.
bool lanePathNamed(const char* name, LanePath* path) {
    for (int p = 0; p < lanePathCount; ++p) {
        if (std::strcmp(name, lanePathName(static_cast<LanePath>(p))) == 0) {
            *path = static_cast<LanePath>(p);
            return true;
        }
    }
    return false;
}

#if PLANET_X86_LANES && defined(_MSC_VER) && !defined(__clang__)
// True when the CPU has SSE4.1 (leaf 1, ECX bit 19).
static bool cpuRunsSse41() {
    int info[4];
    __cpuid(info, 1);
    return (info[2] & (1 << 19)) != 0;
}

// True when the CPU has AVX2 (leaf 7, EBX bit 5) and the system saves the YMM registers
// (OSXSAVE and AVX in leaf 1, XCR0 bits 1 and 2).
static bool cpuRunsAvx2() {
    int info[4];
    __cpuid(info, 0);
    if (info[0] < 7) return false;
    __cpuid(info, 1);
    const int osxsaveAndAvx = (1 << 27) | (1 << 28);
    if ((info[2] & osxsaveAndAvx) != osxsaveAndAvx) return false;
    if ((_xgetbv(0) & 6) != 6) return false;
    __cpuidex(info, 7, 0);
    return (info[1] & (1 << 5)) != 0;
}
#elif PLANET_X86_LANES
// True when the CPU has SSE4.1.
static bool cpuRunsSse41() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1");
}

// True when the CPU has AVX2; the compiler's check also asks XCR0 whether the system
// saves the YMM registers, so a CPU with AVX2 under a system without it reports false.
static bool cpuRunsAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

#if PLANET_NEON_LANES && defined(__linux__)
// True when the system reports Advanced SIMD (HWCAP_ASIMD), as every AArch64 system does.
static bool cpuRunsNeon() {
    return (getauxval(AT_HWCAP) & HWCAP_ASIMD) != 0;
}
#elif PLANET_NEON_LANES
// True: Advanced SIMD is part of the AArch64 base architecture.
static bool cpuRunsNeon() {
    return true;
}
#endif

// True when the path is built in and this CPU, with its operating system, runs it.
bool lanePathRuns(LanePath path) {
    switch (path) {
    case scalarLanePath: return true;
#if PLANET_X86_LANES
    case sse41LanePath: return cpuRunsSse41();
    case avx2LanePath: return cpuRunsAvx2();
#endif
#if PLANET_NEON_LANES
    case neonLanePath: return cpuRunsNeon();
#endif
    default: return false;
    }
}

// The widest path that runs here.
LanePath widestLanePath() {
    for (int p = lanePathCount - 1; p > 0; --p) {
        if (lanePathRuns(static_cast<LanePath>(p))) return static_cast<LanePath>(p);
    }
    return scalarLanePath;
}

// Makes buildFaceGrid take the path; false, changing nothing, when it does not run here.
bool selectLanePath(LanePath path) {
    if (!lanePathRuns(path)) return false;
    laneSelection.path = path;
    laneSelection.chosen = true;
    return true;
}

// The path buildFaceGrid takes now, choosing the widest on first use.
LanePath activeLanePath() {
    if (!laneSelection.chosen) {
        laneSelection.path = widestLanePath();
        laneSelection.chosen = true;
    }
    return laneSelection.path;
}
