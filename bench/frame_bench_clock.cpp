#include "bench/frame_bench_clock.h"

#include <sys/resource.h>
#include <time.h>

// Nanoseconds of the monotonic clock; comparable across the processes of one boot.
int64_t monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Nanoseconds of processor time used by all threads of this process.
int64_t processCpuNanoseconds() {
    timespec used;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return int64_t(used.tv_sec) * 1000000000 + used.tv_nsec;
}

// Milliseconds between two readings of monotonicNanoseconds.
double millisecondsBetween(int64_t start, int64_t end) {
    return double(end - start) * 1e-6;
}

// Minor page faults of all threads of this process so far (getrusage ru_minflt).
long minorPageFaults() {
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    return usage.ru_minflt;
}

// Peak resident memory of the calling process in kibibytes (getrusage ru_maxrss).
long peakResidentKilobytes() {
    rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) {
        return 0;
    }
    return usage.ru_maxrss;
}
