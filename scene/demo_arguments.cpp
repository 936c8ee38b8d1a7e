#include "scene/demo_arguments.h"

#include <cstdio>
#include <cstring>

namespace {

// What the command line accepts, appended to every complaint about it.
const char* const usageText =
    "usage: planet [WIDTH [RESTART]], WIDTH an integer of 2 or more (default 12), "
    "RESTART 0 (degenerate joins) or 1 (primitive restart)";

// The --help text. The usage line comes first, as in every complaint.
const char* const helpText =
    "usage: planet [WIDTH [RESTART]]\n"
    "       planet --help | --version\n"
    "\n"
    "A procedural planet, drawn three times under a circling light, full screen.\n"
    "\n"
    "Arguments:\n"
    "  WIDTH      quads per triangle strip, an integer of 2 or more (default 12);\n"
    "             widths above 200 draw as 200\n"
    "  RESTART    0 joins the strips with degenerate triangles, 1 (or any other\n"
    "             non-zero integer) with the primitive-restart index; by default\n"
    "             restart is used where the driver offers GL_NV_primitive_restart\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "Arguments after the second are ignored.\n"
    "\n"
    "Controls:\n"
    "  mouse                  turn the camera\n"
    "  Up or W                move forward (W only while Ctrl is up)\n"
    "  Down or S              move back\n"
    "  Left or A, Right or D  move sideways\n"
    "  Space                  switch between lit and unlit drawing\n"
    "  Escape or Alt+F4       quit\n"
    "Keys pressed while Alt is held (without Ctrl) do not move the camera.\n";

// The same help laid out for a message box: its font is proportional and it
// wraps long lines itself, so every argument and key has one line of its own,
// name and meaning parted by a colon, with no columns to align.
const char* const helpBoxText =
    "usage: planet [WIDTH [RESTART]]\n"
    "or: planet --help | --version\n"
    "\n"
    "A procedural planet, drawn three times under a circling light, full screen.\n"
    "\n"
    "Arguments:\n"
    "WIDTH: quads per triangle strip, an integer of 2 or more (default 12); widths above 200 draw as 200\n"
    "RESTART: 0 joins the strips with degenerate triangles, 1 (or any other non-zero integer) with the "
    "primitive-restart index; by default restart is used where the driver offers GL_NV_primitive_restart\n"
    "--help: show this text and exit\n"
    "--version: show the version and exit\n"
    "Arguments after the second are ignored.\n"
    "\n"
    "Controls:\n"
    "mouse: turn the camera\n"
    "Up or W: move forward (W only while Ctrl is up)\n"
    "Down or S: move back\n"
    "Left or A: move to the left\n"
    "Right or D: move to the right\n"
    "Space: switch between lit and unlit drawing\n"
    "Escape or Alt+F4: quit\n"
    "Keys pressed while Alt is held (without Ctrl) do not move the camera.\n";

// The --version text as the GNU coding standards ask for it: the name and
// version, the copyright, the licence, and that there is no warranty.
const char* const versionText =
    "planet " PLANET_VERSION "\n"
    "Copyright (C) " PLANET_COPYRIGHT_YEAR " the planet demo authors\n"
    "License: MIT <https://opensource.org/licenses/MIT>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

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
    DecimalReading reading = {false, 0};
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
    }
    if (!reading.overflow && !negative && magnitude == (uint64_t(1) << 63)) {
        reading.overflow = true;
    }
    if (!reading.overflow) {
        reading.value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    }
    return reading;
}

// Reads argc/argv into the arguments; on a bad command line writes a one-line
// message into error and returns 0. Returns 1 when the command line is good.
int parseDemoArguments(int argc, char** argv, DemoArguments* arguments, char* error, size_t errorSize) {
    arguments->request = runRequest;
    arguments->stripWidth = 12;
    arguments->restartGiven = false;
    arguments->restartOn = false;
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        arguments->request = helpRequest;
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        arguments->request = versionRequest;
        return 1;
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
        // Any non-zero value asks for restart; one too large for 64 bits is not zero either.
        DecimalReading restart = readDecimal(argv[2]);
        arguments->restartOn = restart.overflow || restart.value != 0;
    }
    return 1;
}

// The help text: the usage line, the arguments and the controls, ending in a newline.
const char* demoHelpText() {
    return helpText;
}

// The help text laid out for a message box: one argument or key a line, no columns.
const char* demoHelpBoxText() {
    return helpBoxText;
}

// The version text: the name and version, the copyright, the licence, no warranty.
const char* demoVersionText() {
    return versionText;
}
