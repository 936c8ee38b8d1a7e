#pragma once

#include <string>

// The CPU that planet_bench runs on, as the system reports it, and the lane paths it finds.
struct PlanetBenchCpu {
    std::string model;     // "model name" of /proc/cpuinfo, or "unknown"
    std::string family;    // "family F model M" of /proc/cpuinfo, empty where not reported
    std::string features;  // of sse4_1 avx2 fma avx512f avx512bw avx512dq avx512vl asimd, those reported
    std::string paths;     // each lane path and whether it runs, or what it lacks
    std::string used;      // the path the program takes: the widest that runs
};

// Reads the CPU's model and vector features and asks the lane paths which run here.
PlanetBenchCpu readPlanetBenchCpu();
