// Frame time from the performance counter, and the quarter-second frame-rate meter.

#include "shell/frame_timer.h"

#include "platform/win32.h"
#include "shell/app_settings.h"

FrameTimer frameTimer = {};

namespace {

// A measuring window closes once it holds at least this many seconds.
constexpr double meterWindowSeconds = 0.25;

// Signed difference of two counter readings, wrapping instead of overflowing.
int64_t counterTicksBetween(int64_t earlier, int64_t later) {
    return static_cast<int64_t>(static_cast<uint64_t>(later) - static_cast<uint64_t>(earlier));
}

}  // namespace

// Times the frame that just ended and feeds it to the meter.
void updateFrameTimer() {
    LARGE_INTEGER now;
    now.QuadPart = frameTimer.lastCounter;
    QueryPerformanceCounter(&now);
    int64_t elapsed = counterTicksBetween(frameTimer.lastCounter, now.QuadPart);
    frameTimer.lastCounter = now.QuadPart;

    // Without a counter there is no time to measure.
    if (shellState.counterFrequency <= 0) {
        frameTimer.frameSeconds = 0.0;
    } else {
        frameTimer.frameSeconds =
            static_cast<double>(elapsed) / static_cast<double>(shellState.counterFrequency);
    }

    uint32_t frames = frameTimer.meterFrames + 1;
    double seconds = frameTimer.meterSeconds + frameTimer.frameSeconds;
    if (seconds >= meterWindowSeconds) {
        frameTimer.framesPerSecond = static_cast<double>(frames) / seconds;
        frameTimer.meterSeconds = 0.0;
        frameTimer.meterFrames = 0;
    } else {
        frameTimer.meterSeconds = seconds;
        frameTimer.meterFrames = frames;
    }
}
