#pragma once

#include <string>
#include <vector>

#include "bench/frame_bench_result.h"

// One measured process to start: which program and what to tell it.
struct ChildRequest {
    std::string program;  // path of frame_bench_demo or frame_bench_baseline
    int width;
    int restart;
    int frames;
    int warmup;
};

// What came back from one measured process.
struct ChildOutcome {
    bool ok;
    std::string failure;            // one line when not ok
    std::vector<std::string> said;  // the lines it wrote to stdout and stderr
    RunResult result;
};

// Spawns the program with its result pipe on descriptor 3, waits and reads its one result line.
ChildOutcome runChild(const ChildRequest& request);
