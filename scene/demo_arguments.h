#pragma once

#include <cstddef>
#include <cstdint>

// The two optional arguments of the demo, read and checked before any window opens.
struct DemoArguments {
    int32_t stripWidth;   // quads per strip, 2 or more; 12 when absent
    bool restartGiven;    // argument 2 was present
    uint8_t restartFlag;  // argument 2 narrowed to 8 bits; 0 = degenerate joins
};

// What a decimal text reads as, in the way atol reads it.
struct DecimalReading {
    bool overflow;   // the magnitude does not fit in 64 bits
    int64_t value;   // the value when it fits
    uint8_t low8;    // the low 8 bits of the value's two's complement, always exact
};

// Reads a decimal integer as atol does: leading white space, a sign, the leading digits.
DecimalReading readDecimal(const char* text);

// Reads argc/argv into the arguments; on a bad command line writes a one-line
// message into error and returns 0. Returns 1 when the command line is good.
int parseDemoArguments(int argc, char** argv, DemoArguments* arguments, char* error, size_t errorSize);
