/*
 * Turns the child's argument list into ChildOptions and writes its one result line to a
 * descriptor. Parsing starts from defaults, lets each name and value pair overwrite one field,
 * then checks the rules that span several options. A failure at any stage leaves a message in the
 * caller's buffer and the options partly filled, so they count only after a true return. Sending
 * is independent of parsing and uses raw write calls, with no stdio buffer to flush.
 */
#include "bench/frame_bench_child_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Reads a whole decimal integer within [low, high]; false otherwise.
bool readInteger(const char* text, long long low, long long high, long long* value) {
    if (!text || !*text) {
        return false;
    }
    // strtoll reports overflow only through errno and never clears it, so a stale value would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text, &end, 10);
    // Text left after the digits fails too: "12x" stops at the x.
    if (errno != 0 || *end != '\0' || v < low || v > high) {
        return false;
    }
    *value = v;
    return true;
}

}  // namespace

// Reads the child's command line; on a bad one writes one line into error and returns false.
bool parseChildOptions(int argc, char** argv, ChildOptions* options, char* error, size_t errorSize) {
    *options = ChildOptions{12, 1, 60, 10, 0, -1, -1, -1};
    static const char* const usage =
        "usage: --width 2..65535 --restart 0|1 --frames 1..100000 --warmup 0..100000 "
        "--spawned NANOSECONDS --result-fd FD [--turn-in FD --turn-out FD]";
    // Each option takes one value: the loop steps over name and value.
    for (int i = 1; i < argc; i += 2) {
        const char* name = argv[i];
        // A name at the end of the line gets null here, which readInteger refuses and the message
        // shows as "(none)".
        const char* text = i + 1 < argc ? argv[i + 1] : nullptr;
        long long value = 0;
        bool ok = false;
        if (std::strcmp(name, "--width") == 0) {
            ok = readInteger(text, 2, 65535, &value) && (options->width = int(value), true);
        } else if (std::strcmp(name, "--restart") == 0) {
            // The comma makes the result true whatever was stored; the assignment alone would turn
            // a valid 0 into a failure.
            ok = readInteger(text, 0, 1, &value) && (options->restart = int(value), true);
        } else if (std::strcmp(name, "--frames") == 0) {
            ok = readInteger(text, 1, 100000, &value) && (options->frames = int(value), true);
        } else if (std::strcmp(name, "--warmup") == 0) {
            ok = readInteger(text, 0, 100000, &value) && (options->warmup = int(value), true);
        } else if (std::strcmp(name, "--spawned") == 0) {
            ok = readInteger(text, 0, INT64_MAX, &value) && (options->spawnedNs = value, true);
        } else if (std::strcmp(name, "--result-fd") == 0) {
            ok = readInteger(text, 0, 1023, &value) && (options->resultFd = int(value), true);
        } else if (std::strcmp(name, "--turn-in") == 0) {
            ok = readInteger(text, 0, 1023, &value) && (options->turnInFd = int(value), true);
        } else if (std::strcmp(name, "--turn-out") == 0) {
            ok = readInteger(text, 0, 1023, &value) && (options->turnOutFd = int(value), true);
        } else {
            std::snprintf(error, errorSize, "unknown argument '%s'; %s", name, usage);
            return false;
        }
        if (!ok) {
            std::snprintf(error, errorSize, "bad value '%s' for %s; %s", text ? text : "(none)", name, usage);
            return false;
        }
    }
    // The defaults -1 and 0 double as "not given", so an explicit --spawned 0 is refused here
    // although its range admits it.
    if (options->resultFd < 0 || options->spawnedNs == 0) {
        std::snprintf(error, errorSize, "--spawned and --result-fd are required (this program is run by frame_bench); %s",
                      usage);
        return false;
    }
    // Unequal signs mean just one of the two descriptors was given.
    if ((options->turnInFd < 0) != (options->turnOutFd < 0)) {
        std::snprintf(error, errorSize, "--turn-in and --turn-out go together; %s", usage);
        return false;
    }
    return true;
}

// Writes the line and a newline to the result descriptor; false when it cannot.
bool sendResultLine(int fd, const char* line) {
    size_t length = std::strlen(line);
    const char* p = line;
    while (length > 0) {
        // A write may take only part of the line: after 10 of 25 bytes, p moves on 10 and 15
        // remain.
        ssize_t n = write(fd, p, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Zero counts as failure, since retrying without progress could loop forever.
        if (n <= 0) {
            return false;
        }
        p += n;
        length -= size_t(n);
    }
    return write(fd, "\n", 1) == 1;
}
