// The high-resolution counter over the monotonic clock.
// Implements: QueryPerformanceCounter, QueryPerformanceFrequency.
// Leaves out: nothing of the subset; ticks are nanoseconds of CLOCK_MONOTONIC.

#include <ctime>

#include "platform/linux/win32_api.h"

namespace {

constexpr LONGLONG nanosecondsPerSecond = 1000000000LL;

}  // namespace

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
