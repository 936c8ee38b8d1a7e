#pragma once

#include <cstdint>

// Nanoseconds of the monotonic clock; comparable across the processes of one boot.
int64_t monotonicNanoseconds();

// Nanoseconds of processor time used by all threads of this process.
int64_t processCpuNanoseconds();

// Milliseconds between two readings of monotonicNanoseconds.
double millisecondsBetween(int64_t start, int64_t end);

// Minor page faults of all threads of this process so far (getrusage ru_minflt).
long minorPageFaults();

// Peak resident memory of the calling process in kibibytes (getrusage ru_maxrss).
long peakResidentKilobytes();
