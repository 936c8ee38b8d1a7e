#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "bench/frame_bench_machine.h"
#include "bench/frame_bench_result.h"

// All runs of one strip width and join form.
struct ConfigRuns {
    int width;
    int restart;
    std::vector<RunResult> demo;
    std::vector<RunResult> baseline;
};

// One role's figures over its runs: start-up medians, pooled frame times, peak memory.
struct RoleSummary {
    double firstFrameMs;
    double windowMs;
    double generationMs;
    double uploadMs;
    double restMs;
    SampleSummary views[benchViewCount];
    int copiesDrawn[benchViewCount];  // fewest over the runs
    long peakKilobytes;               // most over the runs
};

// The whole measurement: where, how, and what came out.
struct BenchReport {
    MachineInfo machine;
    int frames;
    int warmup;
    int rounds;
    int windowWidth;
    int windowHeight;
    int depthBits;
    std::vector<ConfigRuns> configs;
    std::vector<std::string> notes;
};

// Start-up medians over the runs, frame times pooled over the runs.
RoleSummary summariseRole(const std::vector<RunResult>& runs);

// Prints the table as a Markdown table, with the machine and settings above and the goals below.
void printTextReport(FILE* out, const BenchReport& report);

// Prints one CSV row per width and join form, with the machine and settings as # lines.
void printCsvReport(FILE* out, const BenchReport& report);
