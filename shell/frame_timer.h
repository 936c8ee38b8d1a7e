#pragma once

// The frame timer: the last frame's duration for motion and the frame rate the frame line
// shows, with the one record that holds them.

#include <cstdint>

// Frame time for motion and a frame rate averaged over windows of >= 0.25 s.
struct FrameTimer {
    int64_t lastCounter;
    double frameSeconds;
    double framesPerSecond;
    double meterSeconds;
    uint32_t meterFrames;
};

extern FrameTimer frameTimer;

// Closes the current frame's timing; called once per frame after the swap.
void updateFrameTimer();
