#include "bench/frame_bench_turns.h"

#include <unistd.h>

#include <cerrno>

// Waits until the driver grants the next frame; true at once when frames run free.
bool waitForTurn(const ChildOptions& options) {
    if (options.turnInFd < 0) {
        return true;
    }
    char token = 0;
    for (;;) {
        ssize_t n = read(options.turnInFd, &token, 1);
        if (n == 1) {
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}

// Tells the driver a frame is done; true at once when frames run free.
bool endTurn(const ChildOptions& options) {
    if (options.turnOutFd < 0) {
        return true;
    }
    const char token = 'f';
    for (;;) {
        ssize_t n = write(options.turnOutFd, &token, 1);
        if (n == 1) {
            return true;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return false;
    }
}
