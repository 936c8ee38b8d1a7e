// The double's display modes: enumeration, test and change.

#include <cstring>

#include "tests/support/platform_double.h"

namespace {

// "CDS_TEST", "CDS_FULLSCREEN", "0" or the number.
std::string describeFlags(DWORD flags) {
    if (flags == 0) {
        return "0";
    }
    if (flags == CDS_TEST) {
        return "CDS_TEST";
    }
    if (flags == CDS_FULLSCREEN) {
        return "CDS_FULLSCREEN";
    }
    return std::to_string(flags);
}

// Whether a request matches a mode by size, depth and (when asked) rate.
bool sameMode(const DEVMODEA& request, const DEVMODEA& mode) {
    if (request.dmPelsWidth != mode.dmPelsWidth || request.dmPelsHeight != mode.dmPelsHeight ||
        request.dmBitsPerPel != mode.dmBitsPerPel) {
        return false;
    }
    return !(request.dmFields & DM_DISPLAYFREQUENCY) ||
           request.dmDisplayFrequency == mode.dmDisplayFrequency;
}

// The listed mode the request names: an exact copy first, else the first match; -1 if none.
int findListedMode(const DEVMODEA& request) {
    for (size_t i = 0; i < platformDouble.modes.size(); ++i) {
        if (std::memcmp(&request, &platformDouble.modes[i].mode, sizeof(DEVMODEA)) == 0) {
            return static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < platformDouble.modes.size(); ++i) {
        if (sameMode(request, platformDouble.modes[i].mode)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Makes a mode current, counting real changes.
void makeCurrent(const DEVMODEA& mode, int index) {
    if (std::memcmp(&mode, &platformDouble.currentMode, sizeof(DEVMODEA)) != 0) {
        ++platformDouble.modeChanges;
    }
    platformDouble.currentMode = mode;
    platformDouble.currentModeIndex = index;
}

}  // namespace

// Listed mode i, the current mode or the registry mode; needs dmSize set.
BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNum, DEVMODEA* devMode) {
    std::string which = modeNum == ENUM_CURRENT_SETTINGS    ? "ENUM_CURRENT_SETTINGS"
                        : modeNum == ENUM_REGISTRY_SETTINGS ? "ENUM_REGISTRY_SETTINGS"
                                                            : std::to_string(modeNum);
    logCall("EnumDisplaySettingsA(" + std::string(deviceName == nullptr ? "null" : deviceName) + ", " +
            which + ")");
    if (deviceName != nullptr || devMode == nullptr || devMode->dmSize != sizeof(DEVMODEA)) {
        return FALSE;
    }
    if (modeNum == ENUM_CURRENT_SETTINGS) {
        *devMode = platformDouble.currentMode;
        return TRUE;
    }
    if (modeNum == ENUM_REGISTRY_SETTINGS) {
        *devMode = platformDouble.desktopMode;
        return TRUE;
    }
    if (modeNum >= platformDouble.modes.size()) {
        return FALSE;
    }
    *devMode = platformDouble.modes[modeNum].mode;
    return TRUE;
}

// Tests or switches to a mode; a null mode goes back to the registry mode.
LONG ChangeDisplaySettingsA(DEVMODEA* devMode, DWORD flags) {
    logCall("ChangeDisplaySettingsA(" + describeMode(devMode) + ", " + describeFlags(flags) + ")");
    if (devMode == nullptr) {
        makeCurrent(platformDouble.desktopMode, -1);
        return DISP_CHANGE_SUCCESSFUL;
    }
    int index = findListedMode(*devMode);
    LONG result = DISP_CHANGE_BADMODE;
    DEVMODEA accepted;
    if (index >= 0) {
        result = platformDouble.modes[index].testResult;
        accepted = platformDouble.modes[index].mode;
    } else if (sameMode(*devMode, platformDouble.desktopMode)) {
        result = DISP_CHANGE_SUCCESSFUL;
        accepted = platformDouble.desktopMode;
    }
    if (result == DISP_CHANGE_SUCCESSFUL && !(flags & CDS_TEST)) {
        makeCurrent(accepted, index);
    }
    return result;
}
