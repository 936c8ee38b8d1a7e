#include "bench/planet_bench_cpu.h"

#include <cstdio>
#include <cstring>
#include <sstream>

#include "planet/lane_path.h"

namespace {

// The value after the colon of a /proc/cpuinfo line, without the blanks around it.
std::string valueOf(const char* line) {
    const char* colon = std::strchr(line, ':');
    if (!colon) return "";
    std::string value = colon + 1;
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ' || value.back() == '\t')) {
        value.pop_back();
    }
    const size_t first = value.find_first_not_of(" \t");
    return first == std::string::npos ? "" : value.substr(first);
}

// True when line starts with the field name and then blanks and a colon.
bool isField(const char* line, const char* name) {
    const size_t length = std::strlen(name);
    if (std::strncmp(line, name, length) != 0) return false;
    const char* rest = line + length;
    while (*rest == ' ' || *rest == '\t') ++rest;
    return *rest == ':';
}

// The vector features of interest among the flags (x86 "flags", AArch64 "Features").
std::string vectorFeaturesOf(const std::string& flags) {
    static const char* const wanted[] = {"sse4_1", "avx2", "fma", "avx512f", "avx512bw",
                                         "avx512dq", "avx512vl", "asimd"};
    std::istringstream words(flags);
    std::string word, found;
    while (words >> word) {
        for (const char* name : wanted) {
            if (word == name) found += (found.empty() ? "" : " ") + word;
        }
    }
    return found.empty() ? "none of sse4_1 avx2 fma avx512f/bw/dq/vl asimd" : found;
}

}  // namespace

// Reads the CPU's model and vector features and asks the lane paths which run here.
PlanetBenchCpu readPlanetBenchCpu() {
    PlanetBenchCpu cpu = {"unknown", "", "not reported", "", ""};
    if (FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r")) {
        std::string family, model;
        char line[8192];
        // The first processor's lines, up to the blank line after them.
        while (std::fgets(line, sizeof line, cpuinfo) && line[0] != '\n') {
            if (isField(line, "model name")) cpu.model = valueOf(line);
            if (isField(line, "cpu family")) family = valueOf(line);
            if (isField(line, "model")) model = valueOf(line);
            if (isField(line, "flags") || isField(line, "Features")) {
                cpu.features = vectorFeaturesOf(valueOf(line));
            }
        }
        std::fclose(cpuinfo);
        if (!family.empty()) cpu.family = "family " + family + " model " + model;
    }
    for (int p = 0; p < lanePathCount; ++p) {
        const LanePath path = static_cast<LanePath>(p);
        const char* lack = lanePathLack(path);
        cpu.paths += std::string(p ? ", " : "") + lanePathName(path) + (lack ? std::string(" (") + lack + ")" : " runs");
    }
    cpu.used = lanePathName(widestLanePath());
    return cpu;
}
