#pragma once

// Which lane paths this build holds, unless configured with -DPLANET_SIMD=OFF: SSE4.1 and
// AVX2 on x86-64, NEON on AArch64. Every other build has the scalar path alone.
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
// point-by-point sampler with the noise cache; the others evaluate 4 or 8 samples at once.
// Every path gives the same bits.
enum LanePath { scalarLanePath, sse41LanePath, neonLanePath, avx2LanePath };
constexpr int lanePathCount = 4;

// The path buildFaceGrid takes: the widest that runs here, chosen on first use.
struct LaneSelection {
    bool chosen;      // false until the first face or an explicit selection
    LanePath path;    // the path taken once chosen
};

// The one selection of the process.
extern LaneSelection laneSelection;

// Samples evaluated side by side on a path: 1, 4 or 8.
int lanePathWidth(LanePath path);

// Short name of a path: "scalar", "sse4.1", "neon" or "avx2".
const char* lanePathName(LanePath path);

// Looks a path up by its short name; false for an unknown name.
bool lanePathNamed(const char* name, LanePath* path);

// True when the path is built in and this CPU, with its operating system, runs it.
bool lanePathRuns(LanePath path);

// The widest path that runs here.
LanePath widestLanePath();

// Makes buildFaceGrid take the path; false, changing nothing, when it does not run here.
bool selectLanePath(LanePath path);

// The path buildFaceGrid takes now, choosing the widest on first use.
LanePath activeLanePath();
