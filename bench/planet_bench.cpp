// Planet generation on one core (single thread, no GL, so LP_NUM_THREADS plays no part):
// noise calls, one face's grid, one face's strips at width 12, and the whole planet. The
// face and planet benchmarks run once per lane path, argument lanes: 1 is the scalar
// sampler, 4 the SSE4.1 or NEON path, 8 the AVX2 path, 16 the AVX-512 path; a path this
// CPU cannot run is skipped. Above the figures it prints the CPU's model, the vector
// features the system reports, which lane paths run (or what each lacks) and the one the
// program takes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/planet_bench_cpu.h"
#include "bench/planet_bench_reference.h"

#include "planet/lane_kernels.h"
#include "planet/lane_path.h"
#include "planet/face_grid.h"
#include "planet/face_strips.h"
#include "planet/value_noise.h"

namespace {

// Points about one lattice unit apart on every axis, so nearly every call changes cell.
std::vector<Vec3> ringPoints() {
    std::vector<Vec3> points;
    for (int i = 0; i < 4096; ++i) {
        points.push_back(Vec3{150.0f - 0.003f * i, 0.75f * i - 1500.0f, 37.25f + 0.001f * i});
    }
    return points;
}

// One valueNoise3 call with smoothLerp, cache missing on almost every call.
void BM_ValueNoise3Miss(benchmark::State& state) {
    const std::vector<Vec3> points = ringPoints();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(valueNoise3(points[i], smoothLerp));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueNoise3Miss);

// One valueNoise3 call with smoothLerp inside the cached cell.
void BM_ValueNoise3Hit(benchmark::State& state) {
    std::vector<Vec3> points;
    for (int i = 0; i < 4096; ++i) {
        const float t = static_cast<float>(i) * (1.0f / 4096.0f);
        points.push_back(Vec3{10.0f + t, -3.0f + 0.5f * t, 7.0f + 0.25f * t});
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(valueNoise3(points[i], smoothLerp));
        i = (i + 1) & 4095;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ValueNoise3Hit);

// Selects a lane path with the lane count of the benchmark's argument that this CPU runs
// (SSE4.1 or NEON for 4); false, with the benchmark skipped, when there is none.
bool selectPathOf(benchmark::State& state) {
    for (int p = 0; p < lanePathCount; ++p) {
        const LanePath path = static_cast<LanePath>(p);
        if (lanePathWidth(path) != state.range(0)) continue;
        if (selectLanePath(path)) {
            state.SetLabel(lanePathName(path));
            return true;
        }
    }
    state.SkipWithError("this CPU runs no path with this lane count");
    return false;
}

// One noise evaluation of a vector path (row kernel over 4096 points, no cache), the
// ring points of BM_ValueNoise3Miss.
void BM_ValueNoiseLanes(benchmark::State& state) {
    if (!selectPathOf(state)) return;
    const LaneKernels* kernels = laneKernelsOf(activeLanePath());
    const std::vector<Vec3> points = ringPoints();
    std::vector<float> x, y, z, values(points.size());
    for (const Vec3& p : points) {
        x.push_back(p.x);
        y.push_back(p.y);
        z.push_back(p.z);
    }
    for (auto _ : state) {
        kernels->valueNoise(LaneRow{x.data(), y.data(), z.data()}, values.data(),
                            static_cast<int>(points.size()));
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}
BENCHMARK(BM_ValueNoiseLanes)->ArgName("lanes")->Arg(4)->Arg(8)->Arg(16);

// Sampling one face (+x): positions, quad normals and vertex normals.
void BM_BuildFaceGrid(benchmark::State& state) {
    if (!selectPathOf(state)) return;
    for (auto _ : state) {
        buildFaceGrid(1, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildFaceGrid)->ArgName("lanes")->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// Packing one face at width 12; argument 1 is the restart form, 0 the degenerate form.
void BM_BuildFaceStrips(benchmark::State& state) {
    buildFaceGrid(1, 0, 0);
    const bool restart = state.range(0) != 0;
    for (auto _ : state) {
        FaceArrays arrays = buildFaceStrips(faceGrid, 12, restart);
        benchmark::DoNotOptimize(arrays.indices.data());
        benchmark::DoNotOptimize(arrays.vertices.data());
    }
}
BENCHMARK(BM_BuildFaceStrips)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The whole planet as the driver builds it: six grids and six strip builds at width 12.
void BM_BuildPlanet(benchmark::State& state) {
    if (!selectPathOf(state)) return;
    int faces[6][3];
    listCubeFaces(faces);
    for (auto _ : state) {
        for (const auto& face : faces) {
            buildFaceGrid(face[0], face[1], face[2]);
            FaceArrays arrays = buildFaceStrips(faceGrid, 12, true);
            benchmark::DoNotOptimize(arrays.indices.data());
            benchmark::DoNotOptimize(arrays.vertices.data());
        }
    }
}
BENCHMARK(BM_BuildPlanet)->ArgName("lanes")->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// The whole planet through the plain point-by-point sampler of planet_bench_reference.cpp,
// the reference the lane paths are set against (lanes:16 / reference is the ratio):
// six grids, each checked once to give the bits of buildFaceGrid, and six strip builds.
void BM_BuildPlanetReference(benchmark::State& state) {
    int faces[6][3];
    listCubeFaces(faces);
    static FaceGrid reference;
    selectLanePath(scalarLanePath);
    for (const auto& face : faces) {
        buildReferenceFaceGrid(face[0], face[1], face[2], reference);
        buildFaceGrid(face[0], face[1], face[2]);
        if (std::memcmp(&reference, &faceGrid, sizeof reference) != 0) {
            state.SkipWithError("the reference sampler's grid differs from buildFaceGrid's");
            return;
        }
    }
    for (auto _ : state) {
        for (const auto& face : faces) {
            buildReferenceFaceGrid(face[0], face[1], face[2], reference);
            FaceArrays arrays = buildFaceStrips(reference, 12, true);
            benchmark::DoNotOptimize(arrays.indices.data());
            benchmark::DoNotOptimize(arrays.vertices.data());
        }
    }
}
BENCHMARK(BM_BuildPlanetReference)->Unit(benchmark::kMillisecond);

}  // namespace

// Says which CPU the figures come from in the context of the benchmark's output (the lines
// above the table, and the context of its JSON), then runs the benchmarks: the model, the
// vector features the system reports (FMA among them is never used: the planet is exact),
// which lane paths run or what each lacks, and the one the program takes.
int main(int argc, char** argv) {
    const PlanetBenchCpu cpu = readPlanetBenchCpu();
    benchmark::AddCustomContext("cpu_model", cpu.model + (cpu.family.empty() ? "" : ", " + cpu.family));
    benchmark::AddCustomContext("vector_features_reported", cpu.features);
    benchmark::AddCustomContext("lane_paths", cpu.paths);
    benchmark::AddCustomContext("lane_path_used", cpu.used);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
