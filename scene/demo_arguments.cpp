#include "scene/demo_arguments.h"

#include <cstdio>
#include <cstring>

namespace {

// What the command line accepts, appended to every complaint about it.
const char* const usageText =
    "usage: planet [WIDTH [RESTART]], WIDTH an integer of 2 or more (default 12), "
    "RESTART 0 (degenerate joins) or 1 (primitive restart)";

// White space as the C locale's isspace sees it.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// How much of a bad argument the message quotes, so the usage always fits on the line.
constexpr int quotedLength = 40;

// The ellipsis that marks a quoted argument as cut short.
const char* cutMark(const char* text) {
    return std::strlen(text) > size_t(quotedLength) ? "..." : "";
}

}  // namespace

// Reads a decimal integer as atol does: leading white space, a sign, the leading digits.
DecimalReading readDecimal(const char* text) {
    DecimalReading reading = {false, 0, 0};
    const char* p = text;
    while (isSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    uint64_t magnitude = 0;
    uint32_t low8 = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        uint32_t digit = uint32_t(*p - '0');
        if (!reading.overflow) {
            // 2^63 is the largest magnitude kept: it is INT64_MIN's.
            if (magnitude > (uint64_t(1) << 63) / 10 ||
                magnitude * 10 + digit > (uint64_t(1) << 63)) {
                reading.overflow = true;
            } else {
                magnitude = magnitude * 10 + digit;
            }
        }
        low8 = (low8 * 10 + digit) & 0xFFu;
    }
    if (!reading.overflow && !negative && magnitude == (uint64_t(1) << 63)) {
        reading.overflow = true;
    }
    if (!reading.overflow) {
        reading.value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    }
    reading.low8 = uint8_t(negative ? (0x100u - low8) & 0xFFu : low8);
    return reading;
}

// Reads argc/argv into the arguments; on a bad command line writes a one-line
// message into error and returns 0. Returns 1 when the command line is good.
int parseDemoArguments(int argc, char** argv, DemoArguments* arguments, char* error, size_t errorSize) {
    arguments->stripWidth = 12;
    arguments->restartGiven = false;
    arguments->restartFlag = 0;
    if (argc > 3) {
        std::snprintf(error, errorSize, "planet: too many arguments (%d given, at most 2 accepted); %s",
                      argc - 1, usageText);
        return 0;
    }
    if (argc > 1) {
        DecimalReading width = readDecimal(argv[1]);
        if (width.overflow || width.value > INT32_MAX) {
            std::snprintf(error, errorSize, "planet: strip width \"%.*s%s\" is out of range; %s", quotedLength, argv[1],
                          cutMark(argv[1]), usageText);
            return 0;
        }
        if (width.value < 2) {
            std::snprintf(error, errorSize, "planet: strip width \"%.*s%s\" reads as %lld, below 2; %s", quotedLength,
                          argv[1], cutMark(argv[1]), static_cast<long long>(width.value), usageText);
            return 0;
        }
        arguments->stripWidth = int32_t(width.value);
    }
    if (argc > 2) {
        arguments->restartGiven = true;
        arguments->restartFlag = readDecimal(argv[2]).low8;
    }
    return 1;
}
