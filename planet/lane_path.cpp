#include "planet/exact_arithmetic.h"

#include "planet/lane_path.h"

#include <cstring>

#if PLANET_X86_LANES && defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#elif PLANET_X86_LANES
#include <cpuid.h>
#endif
#if PLANET_NEON_LANES && defined(__linux__)
#include <asm/hwcap.h>
#include <sys/auxv.h>
#endif

LaneSelection laneSelection = {false, scalarLanePath};

// Samples evaluated side by side on a path: 1, 4, 8 or 16.
int lanePathWidth(LanePath path) {
    switch (path) {
    case sse41LanePath: return 4;
    case neonLanePath: return 4;
    case avx2LanePath: return 8;
    case avx512LanePath: return 16;
    default: return 1;
    }
}

// Short name of a path: "scalar", "sse4.1", "neon", "avx2" or "avx512".
const char* lanePathName(LanePath path) {
    switch (path) {
    case sse41LanePath: return "sse4.1";
    case neonLanePath: return "neon";
    case avx2LanePath: return "avx2";
    case avx512LanePath: return "avx512";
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

// What keeps the AVX-512 path from running by the report; null when nothing does.
const char* avx512Lack(const Avx512Report& report) {
    if (!(report.leaf1Ecx & (1u << 27)))
        return "no OSXSAVE (the system does not report its saved register states)";
    const struct { uint32_t bit; const char* lack; } features[] = {
        {1u << 16, "no AVX-512 F"}, {1u << 30, "no AVX-512 BW"}, {1u << 17, "no AVX-512 DQ"},
        {1u << 31, "no AVX-512 VL"}};
    for (const auto& feature : features) {
        if (!(report.leaf7Ebx & feature.bit)) return feature.lack;
    }
    const uint64_t sseAndAvx = (1u << 1) | (1u << 2);
    const uint64_t opmaskAndZmm = (1u << 5) | (1u << 6) | (1u << 7);  // opmask, ZMM_Hi256, Hi16_ZMM
    if ((report.xcr0 & sseAndAvx) != sseAndAvx)
        return "the system does not save the SSE and AVX registers (XCR0)";
    if ((report.xcr0 & opmaskAndZmm) != opmaskAndZmm)
        return "the system does not save the opmask and ZMM registers (XCR0)";
    return nullptr;
}

#if PLANET_X86_LANES
// Asks the CPU for the answers of avx512Usable: CPUID leaves 1 and 7, and XCR0 through
// XGETBV once OSXSAVE says the instruction may be used.
static Avx512Report avx512ReportOfCpu() {
    Avx512Report report = {0, 0, 0};
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuid(info, 0);
    const unsigned highestLeaf = static_cast<unsigned>(info[0]);
    __cpuid(info, 1);
    report.leaf1Ecx = static_cast<uint32_t>(info[2]);
    if (highestLeaf >= 7) {
        __cpuidex(info, 7, 0);
        report.leaf7Ebx = static_cast<uint32_t>(info[1]);
    }
    if (report.leaf1Ecx & (1u << 27)) report.xcr0 = _xgetbv(0);
#else
    unsigned a = 0, b = 0, c = 0, d = 0;
    const unsigned highestLeaf = __get_cpuid_max(0, nullptr);
    if (highestLeaf >= 1 && __get_cpuid(1, &a, &b, &c, &d)) report.leaf1Ecx = c;
    if (highestLeaf >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        report.leaf7Ebx = b;
    }
    if (report.leaf1Ecx & (1u << 27)) {
        uint32_t low = 0, high = 0;
        // XGETBV with ECX 0 reads XCR0; by its encoding, so no compiler flag is needed.
        __asm__ volatile(".byte 0x0f, 0x01, 0xd0" : "=a"(low), "=d"(high) : "c"(0));
        report.xcr0 = (static_cast<uint64_t>(high) << 32) | low;
    }
#endif
    return report;
}

// True when the CPU has AVX-512 F, BW, DQ and VL and the system saves their registers.
static bool cpuRunsAvx512() {
    return avx512Lack(avx512ReportOfCpu()) == nullptr;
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
    case avx512LanePath: return cpuRunsAvx512();
#endif
#if PLANET_NEON_LANES
    case neonLanePath: return cpuRunsNeon();
#endif
    default: return false;
    }
}

// What keeps this CPU, with its operating system, from running a path; null when it runs.
const char* lanePathLack(LanePath path) {
    if (lanePathRuns(path)) return nullptr;
#if PLANET_X86_LANES
    if (path == avx512LanePath) return avx512Lack(avx512ReportOfCpu());
    if (path == sse41LanePath) return "no SSE4.1";
    if (path == avx2LanePath) return "no AVX2, or the system does not save the AVX registers";
#endif
#if PLANET_NEON_LANES
    if (path == neonLanePath) return "the system does not report Advanced SIMD";
#endif
    return "not built for this CPU";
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
