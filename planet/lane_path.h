#pragma once

// The lane paths: which this build holds, their names and widths, whether this CPU runs
// each (with what it lacks where it does not), and the process's one selection.

#include <cstdint>

// Which lane paths this build holds, unless configured with -DPLANET_SIMD=OFF: SSE4.1, AVX2
// and AVX-512 on x86-64, NEON on AArch64. Every other build has the scalar path alone.
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(PLANET_SIMD_OFF)
#define PLANET_X86_LANES 1
#else
#define PLANET_X86_LANES 0
#endif
#if (defined(__aarch64__) || defined(_M_ARM64)) && !defined(PLANET_SIMD_OFF)
#define PLANET_NEON_LANES 1
#else
#define PLANET_NEON_LANES 0
#endif

// The ways buildFaceGrid can sample a face, narrowest first. The scalar path is the
// point-by-point sampler with the noise cache; the others evaluate 4, 8 or 16 samples at
// once. Every path gives the same bits.
enum LanePath { scalarLanePath, sse41LanePath, neonLanePath, avx2LanePath, avx512LanePath };
constexpr int lanePathCount = 5;

// The path buildFaceGrid takes: the widest that runs here, chosen on first use.
struct LaneSelection {
    bool chosen;      // false until the first face or an explicit selection
    LanePath path;    // the path taken once chosen
};

// The one selection of the process.
extern LaneSelection laneSelection;

// Samples evaluated side by side on a path: 1, 4, 8 or 16.
int lanePathWidth(LanePath path);

// Short name of a path: "scalar", "sse4.1", "neon", "avx2" or "avx512".
const char* lanePathName(LanePath path);

// Looks a path up by its short name; false for an unknown name.
bool lanePathNamed(const char* name, LanePath* path);

// True when the path is built in and this CPU, with its operating system, runs it.
bool lanePathRuns(LanePath path);

// The CPU's answers that decide whether the AVX-512 path runs: CPUID leaf 1 ECX, leaf 7
// (subleaf 0) EBX, and XCR0, the register states the operating system saves (zero where
// OSXSAVE is clear and XGETBV cannot be used).
struct Avx512Report {
    uint32_t leaf1Ecx;
    uint32_t leaf7Ebx;
    uint64_t xcr0;
};

// What keeps the AVX-512 path from running by the report, the first of: "no OSXSAVE (the
// system does not report its saved register states)", "no AVX-512 F", "no AVX-512 BW",
// "no AVX-512 DQ", "no AVX-512 VL", "the system does not save the SSE and AVX registers
// (XCR0)", "the system does not save the opmask and ZMM registers (XCR0)"; null when
// nothing does.
const char* avx512Lack(const Avx512Report& report);

// What keeps this CPU, with its operating system, from running a path, in words as
// avx512Lack gives them, "no SSE4.1" and the like, or "not built for this CPU"; null when
// it runs.
const char* lanePathLack(LanePath path);

// The widest path that runs here.
LanePath widestLanePath();

// Makes buildFaceGrid take the path; false, changing nothing, when it does not run here.
bool selectLanePath(LanePath path);

// The path buildFaceGrid takes now, choosing the widest on first use.
LanePath activeLanePath();
