#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

#include "bench/frame_bench_result.h"

// One measured process to start: which program and what to tell it.
struct ChildRequest {
    std::string program;  // path of frame_bench_demo or frame_bench_baseline
    std::string display;  // DISPLAY for the child; empty: the driver's own
    int width;
    int restart;
    int frames;
    int warmup;
    bool takesTurns;      // frames after the first wait for grantTurn
};

// A started process and the driver's ends of its pipes.
struct RunningChild {
    pid_t pid;
    int resultFd;    // its result line
    int logFd;       // its stdout and stderr
    int grantFd;     // -1, or where the driver grants frames
    int doneFd;      // -1, or where the child says a frame is done
};

// What came back from one measured process.
struct ChildOutcome {
    bool ok;
    std::string failure;            // one line when not ok
    std::vector<std::string> said;  // the lines it wrote to stdout and stderr
    RunResult result;
};

// Starts the program: result on its descriptor 3, turns on 4 and 5 when it takes turns.
// On failure pid is 0 and failure says why.
RunningChild startChild(const ChildRequest& request, std::string* failure);

// Waits until the child reports a frame done; false when it has ended instead.
bool awaitFrameDone(const RunningChild& child);

// Grants the child its next frame; false when it has ended.
bool grantTurn(const RunningChild& child);

// Reads the child's output to its end, waits for it and parses its result line.
ChildOutcome finishChild(RunningChild* child);

// Starts a child that runs its frames freely and finishes it.
ChildOutcome runChild(const ChildRequest& request);
