#pragma once

// The monotonic clock (posix_time.cpp), the one time source of the Linux
// layer: message time stamps, deadlines and the waits of the renewal and
// watcher steps all read it here.
// Declares: posixNow, posixSecondsSince, posixMilliseconds.

#include <ctime>

// The monotonic clock now (CLOCK_MONOTONIC).
timespec posixNow();

// Seconds of the monotonic clock since a moment taken with posixNow.
double posixSecondsSince(const timespec& then);

// Milliseconds of the monotonic clock since an unspecified start.
long long posixMilliseconds();
