#pragma once

// The full-screen display mode: choosing it from the requested size, depth and rate, and
// switching the display to it.

#include <cstdint>

#include "platform/win32.h"

// Fills mode with the full-screen mode to set for width x height x bits at the
// requested rate (0 = no rate). With a rate, the primary display's modes are
// enumerated and tested; when none qualifies a warning is reported and the
// display's current mode is used instead.
void selectDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t rate,
                       DEVMODEA* mode);

// Takes the mode's size, depth and rate into appSettings, moves the window over
// it and switches the display to it (the result of the switch is ignored).
void setDisplayMode(DEVMODEA* mode);
