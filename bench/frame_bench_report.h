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
    double shellMs;       // of the window step: the program's own part (window, pixel format, mode change)
    double driverMs;      // of the window step: inside the driver (loading, context creation)
    double loadingMs;     // of driverMs
    double contextMs;     // of driverMs
    double generationMs;
    double uploadMs;
    double restMs;        // first frame less window, generation and upload
    double startupMs;     // spawn to main, part of the rest
    double setupMs;       // after the upload, before the frame loop, part of the rest
    double firstDrawMs;   // frame loop start to the first swap, part of the rest
    SampleSummary views[benchViewCount];
    SampleSummary cpuViews[benchViewCount];  // processor time per frame, pooled the same way
    SampleSummary faultViews[benchViewCount];  // minor page faults per frame, pooled the same way
    SampleSummary faults;                    // minor page faults per frame over every view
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
    std::string allocator;  // how the children's malloc was set up
    bool takingTurns;       // demo and baseline alternated frame by frame
    std::vector<ConfigRuns> configs;
    std::vector<std::string> notes;
};

// Start-up medians over the runs, frame times pooled over the runs.
RoleSummary summariseRole(const std::vector<RunResult>& runs);

// Demo / baseline frame time, frame by frame: run k of the demo is paired with run
// k of the baseline and timed frame j with timed frame j, the two frames drawn one
// right after the other when they take turns. A slow spell of the machine falls on
// both frames of a pair, so the median of these ratios is steadier than the ratio
// of the two medians. Pairs with a zero baseline frame are skipped.
SampleSummary summarisePairedRatios(const std::vector<RunResult>& demo, const std::vector<RunResult>& baseline,
                                    int view);

// Demo / baseline time to first frame, run by run: run k of the demo with run k
// of the baseline, started one right after the other in the same round. As with
// the frames, a slow spell of the machine then falls on both halves of a pair.
// Pairs with a zero baseline are skipped.
SampleSummary summarisePairedFirstFrames(const std::vector<RunResult>& demo, const std::vector<RunResult>& baseline);

// Prints the table as a Markdown table, with the machine and settings above and the goals below.
void printTextReport(FILE* out, const BenchReport& report);

// Prints one CSV row per width and join form, with the machine and settings as # lines.
void printCsvReport(FILE* out, const BenchReport& report);
