#pragma once

// The demo's command line: what it asks for, the two optional arguments, the decimal reader
// that reads them as atol does, and the help and version texts.

#include <cstddef>
#include <cstdint>

// What the command line asks the program to do.
enum DemoRequest {
    runRequest,      // run the demo with the arguments below
    helpRequest,     // argument 1 is "--help": print the help text and end
    versionRequest,  // argument 1 is "--version": print the version text and end
};

// The two optional arguments of the demo, read and checked before any window
// opens. Arguments after the second are ignored.
struct DemoArguments {
    DemoRequest request;
    int32_t stripWidth;  // quads per strip, 2 or more; 12 when absent
    bool restartGiven;   // argument 2 was present
    bool restartOn;      // argument 2 reads as non-zero: primitive restart
};

// What a decimal text reads as, in the way atol reads it.
struct DecimalReading {
    bool overflow;   // the magnitude does not fit in 64 bits
    int64_t value;   // the value when it fits
};

// Reads a decimal integer as atol does: leading white space, a sign, the leading digits.
DecimalReading readDecimal(const char* text);

// Reads argc/argv into the arguments; on a bad command line writes a one-line
// message into error and returns 0. Returns 1 when the command line is good.
int parseDemoArguments(int argc, char** argv, DemoArguments* arguments, char* error, size_t errorSize);

// The help text: the usage line, the arguments and the controls, ending in a newline.
const char* demoHelpText();

// The help text laid out for a message box, whose font is proportional: the
// same usage, arguments and controls, one argument or key a line ("NAME:
// meaning"), no column alignment, ending in a newline.
const char* demoHelpBoxText();

// The version text, ending in a newline: "planet VERSION", the copyright line,
// the licence's name and that there is no warranty.
const char* demoVersionText();
