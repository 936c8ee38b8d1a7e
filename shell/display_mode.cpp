// Choice of the full-screen display mode nearest a requested refresh rate.

#include "shell/display_mode.h"

#include <cstdio>
#include <cstring>

#include "shell/app_settings.h"
#include "shell/report_message.h"

namespace {

// A zeroed mode record whose size field is set, as the platform requires.
void clearMode(DEVMODEA* mode) {
    std::memset(mode, 0, sizeof(*mode));
    mode->dmSize = sizeof(DEVMODEA);
    mode->dmDriverExtra = 0;
}

// Whether a mode of rate f replaces the chosen one of rate c (0 = none yet):
// the highest rate at or below the request, else the lowest above it.
bool rateQualifies(uint32_t f, uint32_t c, uint32_t request) {
    if (f <= request) {
        return f >= c;
    }
    return c == 0 || f < c;
}

}  // namespace

// Enumerates, tests and picks the mode; falls back to the current one.
void selectDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t rate,
                       DEVMODEA* mode) {
    if (rate == 0) {
        clearMode(mode);
        mode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        mode->dmPelsWidth = width;
        mode->dmPelsHeight = height;
        mode->dmBitsPerPel = bits;
        return;
    }

    // The chosen mode starts empty: width 0, rate 0.
    std::memset(mode, 0, sizeof(*mode));
    uint32_t chosenRate = 0;
    DEVMODEA candidate;
    for (DWORD i = 0;; ++i) {
        clearMode(&candidate);
        if (!EnumDisplaySettingsA(nullptr, i, &candidate)) {
            break;
        }
        if (candidate.dmPelsWidth != width || candidate.dmPelsHeight != height ||
            candidate.dmBitsPerPel != bits) {
            continue;
        }
        uint32_t f = candidate.dmDisplayFrequency;
        if (!rateQualifies(f, chosenRate, rate)) {
            continue;
        }
        if (ChangeDisplaySettingsA(&candidate, CDS_TEST) == DISP_CHANGE_SUCCESSFUL) {
            *mode = candidate;
            chosenRate = f;
        }
    }
    if (mode->dmPelsWidth != 0) {
        return;
    }

    char text[64];
    std::snprintf(text, sizeof(text), "Can't set device mode %ux%ux%u", width, height, bits);
    reportMessage(Warning, text);
    clearMode(mode);
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, mode);
}

// Writes the mode back into the settings, then resizes the window and switches.
void setDisplayMode(DEVMODEA* mode) {
    appSettings.screenWidth = mode->dmPelsWidth;
    appSettings.screenHeight = mode->dmPelsHeight;
    appSettings.bitsPerPixel = mode->dmBitsPerPel;
    appSettings.refreshRate = mode->dmDisplayFrequency;
    MoveWindow(shellState.window, 0, 0, static_cast<int>(appSettings.screenWidth),
               static_cast<int>(appSettings.screenHeight), FALSE);
    ChangeDisplaySettingsA(mode, CDS_FULLSCREEN);
}
