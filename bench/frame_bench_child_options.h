#pragma once

#include <cstddef>
#include <cstdint>

// What the driver tells one measured process.
struct ChildOptions {
    int width;            // strip width, 2 or more
    int restart;          // 1: primitive restart joins, 0: degenerate joins
    int frames;           // timed frames per view
    int warmup;           // untimed frames before each view's timed frames
    int64_t spawnedNs;    // monotonic time at which the driver spawned this process
    int resultFd;         // where the one result line goes
    int turnInFd;         // -1, or where the driver grants each frame after the first
    int turnOutFd;        // -1, or where this process says a frame is done
};

// Reads "--width N --restart 0|1 --frames N --warmup N --spawned NS --result-fd FD
// [--turn-in FD --turn-out FD]";
// on a bad command line writes one line into error and returns false.
bool parseChildOptions(int argc, char** argv, ChildOptions* options, char* error, size_t errorSize);

// Writes the line and a newline to the result descriptor; false when it cannot.
bool sendResultLine(int fd, const char* line);
