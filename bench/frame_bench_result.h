#pragma once

#include <string>
#include <vector>

#include "bench/frame_bench_views.h"

// Frame times of one view in one process, and how many copies were drawn there.
struct ViewFrames {
    std::vector<double> frameMs;  // end of one frame (glFinish, XSync) to the next, after the warm-up
    std::vector<double> cpuMs;    // processor time of all the process's threads over the same frames
    std::vector<double> faults;   // minor page faults of all the process's threads over the same frames
    int copiesDrawn;
};

// Everything one measured process reports back to the driver.
struct RunResult {
    std::string role;     // "demo" or "baseline"
    int width;
    int restart;          // 1: primitive restart joins, 0: degenerate joins
    double startupMs;     // spawn to the start of main
    double windowMs;      // connection, window and rendering context
    double loadingMs;     // of windowMs: inside the driver's loading (first config query, entry points)
    double contextMs;     // of windowMs: inside the driver's context creation and binding
    double generationMs;  // noise, face sampling and strip building
    double uploadMs;      // buffer creation and upload
    double setupMs;       // end of the upload to the start of the frame loop (light, camera, font lists)
    double firstFrameMs;  // spawn to the return of the first buffer swap
    ViewFrames views[benchViewCount];
    long peakKilobytes;
    int depthBits;
    int windowWidth;   // the viewport drawn into
    int windowHeight;
    int indexCount;
    int vertexCount;
    std::string renderer;  // GL_RENDERER, then GL_VERSION
};

// Median, minimum and maximum of a set of samples.
struct SampleSummary {
    double median;
    double min;
    double max;
};

// Summarises samples; all zero when there are none.
SampleSummary summariseSamples(std::vector<double> samples);

// The one-line form a child writes to the driver.
std::string formatRunResult(const RunResult& result);

// Reads the one-line form back; returns false when the line is malformed.
bool parseRunResult(const std::string& line, RunResult* result);
