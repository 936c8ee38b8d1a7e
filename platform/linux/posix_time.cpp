// The monotonic clock: the layer's own helpers and the high-resolution counter.
// Implements: posixNow, posixSecondsSince, posixMilliseconds (posix_time.h),
//   QueryPerformanceCounter, QueryPerformanceFrequency.
// Leaves out: nothing of the subset; ticks are nanoseconds of CLOCK_MONOTONIC.

#include "platform/linux/posix_time.h"

#include "platform/linux/win32_api.h"

namespace {

constexpr LONGLONG nanosecondsPerSecond = 1000000000LL;

}  // namespace

// The monotonic clock now; zero should the clock ever fail.
timespec posixNow() {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// Seconds between a moment and now.
double posixSecondsSince(const timespec& then) {
    timespec now = posixNow();
    return static_cast<double>(now.tv_sec - then.tv_sec) + (now.tv_nsec - then.tv_nsec) / 1e9;
}

// The monotonic clock in whole milliseconds.
long long posixMilliseconds() {
    timespec now = posixNow();
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Nanoseconds of the monotonic clock; FALSE only when the clock fails.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    timespec now = {};
    if (!count || clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
        return FALSE;
    }
    count->QuadPart = static_cast<LONGLONG>(now.tv_sec) * nanosecondsPerSecond + now.tv_nsec;
    return TRUE;
}

// Always 1e9 ticks per second.
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (!frequency) {
        return FALSE;
    }
    frequency->QuadPart = nanosecondsPerSecond;
    return TRUE;
}
