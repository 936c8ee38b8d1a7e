// Display modes of the primary monitor's output over XRandR.
// Implements: EnumDisplaySettingsA, ChangeDisplaySettingsA.
// Leaves out: named devices (only the primary monitor of x11_monitors.h is
// listed and changed; every other output keeps its mode and place), depths
// other than the default visual's, panning, and permanent changes (every
// change, whatever its flags, is temporary).
//
// Sizes are as the monitor shows them: on a CRTC turned by 90 or 270 degrees
// (a portrait monitor) a mode's width and height are swapped, and a change
// keeps the CRTC's rotation.
//
// A screen whose monitors cannot be read (a server without RandR 1.3, such as
// Xnest or Xvfb -extension RANDR, or one with no lit output) has one mode, the
// screen itself: its size, the default visual's depth and a rate of 60 Hz,
// since nothing says better. It is listed, tested and "set" without any
// change; every other mode is refused. No RandR request goes to a server
// without RandR 1.3 (Xlib would print "extension missing" for each).
//
// Once OpenGL is known not to start on the display (x11OpenGlRefused: its
// one line is written), the mode shown is the only one listed and accepted:
// a program about to fail neither changes the mode nor warns about it.
//
// Modes are numbered as a Windows driver lists them: ascending by width,
// height, rate, then progressive before interlaced (the depth is the same for
// all), each such key once, the first in XRandR's order standing for its
// duplicates.
//
// A change is temporary as on Windows; the safety net that puts the desktop
// back on every end of the process is mode_lifecycle.cpp. No change is made
// unless its watcher runs and is armed: where it cannot start, CDS_TEST and
// the change fail, and one line on standard error says why.
//
// CDS_TEST answers as the change would as far as the server can tell without
// a change: the mode is the output's, the screen size it needs is within the
// server's range, the CRTC can drive the output, and the watcher runs.
//
// Rates are whole Hz rounded to the nearest (a CVT 100 Hz modeline runs at
// 99.97 Hz and reads 100); Xvfb's modes have no timings and read 0. A record
// filled here carries its XRandR mode id in dmReserved1/dmReserved2; records
// built by the caller are matched by width, height, rate and interlacing.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <X11/extensions/Xrandr.h>

#include "platform/linux/modes/crtc_config.h"
#include "platform/linux/modes/mode_lifecycle.h"
#include "platform/linux/modes/modes.h"
#include "platform/linux/x11_connection_state.h"
#include "platform/linux/x11_display.h"
#include "platform/linux/x11_error_trap.h"
#include "platform/linux/x11_fullscreen.h"
#include "platform/linux/x11_monitors.h"
#include "platform/linux/x11_window_records.h"
#include "platform/linux/win32_api.h"

namespace {

// dmReserved2 holds this when dmReserved1 holds the XRandR mode id that this
// file filled in; nothing else reads those two fields.
constexpr DWORD kModeIdTag = 0x52524d31;  // "RRM1"

// The output whose modes are listed and changed, with the server's records
// and its modes in the order they are numbered. The records of the other
// CRTCs and the screen's sizes are read only for a test or a change, once per
// view, and serve every mode tested with it.
struct OutputView {
    XRRScreenResources* resources;
    XRROutputInfo* output;
    RROutput id;
    RROutput primarySet;  // the server's primary output when read (None where none is set)
    XRRCrtcInfo* crtc;    // the output's CRTC when read
    bool sideways;        // the CRTC is turned by 90 or 270 degrees: widths and heights swap
    std::vector<RRMode> listed;
    bool screenRead;                  // the four below are filled
    // Per CRTC of resources, null for the output's own and unreadable ones.
    // Why a plain array: the listing is a static record, and a vector's
    // destructor at exit would leave the records it points to unreachable.
    XRRCrtcInfo** others;
    ScreenExtent screen;
    int minWidth, minHeight, maxWidth, maxHeight;  // the server's range of screen sizes
};

// The listing of the last EnumDisplaySettingsA call with index 0: as on
// Windows, index 0 reads the modes afresh and the other indices number that
// listing, so a whole enumeration fetches the screen's resources once. A
// test or change of a mode from it uses it too, while the primary output,
// its modes and its CRTC are as they were read (three small requests tell;
// the CRTC's time stamp is the server's last setting of any CRTC, so no CRTC
// has been set since), with the screen's size read again: testing the modes
// of an enumeration and setting the chosen one cost no further fetch of the
// resources or of the other CRTCs. Any other record is looked up afresh.
struct ModeListing {
    OutputView view;
    Display* display;  // the connection it was read on
};

ModeListing modeListing = {};

// Frees what openOutput fetched and clears the handles.
void closeOutput(OutputView* view) {
    view->listed.clear();
    for (int i = 0; view->others && i < view->resources->ncrtc; ++i) {
        if (view->others[i]) {
            XRRFreeCrtcInfo(view->others[i]);
        }
    }
    std::free(view->others);
    view->others = nullptr;
    view->screenRead = false;
    if (view->crtc) {
        XRRFreeCrtcInfo(view->crtc);
        view->crtc = nullptr;
    }
    if (view->output) {
        XRRFreeOutputInfo(view->output);
        view->output = nullptr;
    }
    if (view->resources) {
        XRRFreeScreenResources(view->resources);
        view->resources = nullptr;
    }
    view->id = None;
    view->sideways = false;
}

// The rate given to the one mode of a screen without readable monitors.
constexpr DWORD kScreenModeRate = 60;

// The width and height a mode shows on the view's CRTC.
DWORD shownWidth(const XRRModeInfo& mode, bool sideways) {
    return sideways ? mode.height : mode.width;
}
DWORD shownHeight(const XRRModeInfo& mode, bool sideways) {
    return sideways ? mode.width : mode.height;
}

// Fills a record with the screen's one mode (see the top of the file).
void fillScreenMode(Display* display, DEVMODEA* devMode) {
    int screen = DefaultScreen(display);
    std::memset(devMode->dmDeviceName, 0, sizeof devMode->dmDeviceName);
    devMode->dmDriverExtra = 0;
    devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_DISPLAYFLAGS;
    devMode->dmBitsPerPel = static_cast<DWORD>(DefaultDepth(display, screen));
    devMode->dmPelsWidth = static_cast<DWORD>(DisplayWidth(display, screen));
    devMode->dmPelsHeight = static_cast<DWORD>(DisplayHeight(display, screen));
    devMode->dmDisplayFlags = 0;
    devMode->dmDisplayFrequency = kScreenModeRate;
    devMode->dmReserved1 = 0;
    devMode->dmReserved2 = 0;
}

// True when the record asks for nothing but the screen's one mode (a rate of
// 0 or 1 is the default rate).
bool isScreenMode(Display* display, const DEVMODEA& devMode) {
    DEVMODEA screen = {};
    fillScreenMode(display, &screen);
    DWORD fields = devMode.dmFields;
    DWORD rate = (fields & DM_DISPLAYFREQUENCY) ? devMode.dmDisplayFrequency : 0;
    return (!(fields & DM_PELSWIDTH) || devMode.dmPelsWidth == screen.dmPelsWidth) &&
           (!(fields & DM_PELSHEIGHT) || devMode.dmPelsHeight == screen.dmPelsHeight) &&
           (!(fields & DM_BITSPERPEL) || devMode.dmBitsPerPel == screen.dmBitsPerPel) &&
           (rate <= 1 || rate == kScreenModeRate) &&
           (!(fields & DM_DISPLAYFLAGS) || !(devMode.dmDisplayFlags & DM_INTERLACED));
}

// The screen-wide record of a mode id, or null.
const XRRModeInfo* findModeInfo(const XRRScreenResources* resources, RRMode id) {
    for (int i = 0; i < resources->nmode; ++i) {
        if (resources->modes[i].id == id) {
            return &resources->modes[i];
        }
    }
    return nullptr;
}

// The mode's refresh rate in whole Hz, rounded to the nearest: a CVT 100 Hz
// modeline really runs at 99.97 Hz and users expect to read 100. Zero when the
// timings are zero (Xvfb lists its modes without any).
DWORD wholeHertz(const XRRModeInfo& mode) {
    double lines = mode.vTotal;
    if (mode.modeFlags & RR_DoubleScan) {
        lines *= 2.0;
    }
    if (mode.modeFlags & RR_Interlace) {
        lines /= 2.0;
    }
    if (mode.hTotal == 0 || lines <= 0.0 || mode.dotClock == 0) {
        return 0;
    }
    return static_cast<DWORD>(std::floor(static_cast<double>(mode.dotClock) / (mode.hTotal * lines) + 0.5));
}

// The order of the numbered list: shown width, height, rate, then progressive first.
bool listedBefore(const XRRModeInfo& a, const XRRModeInfo& b, bool sideways) {
    if (shownWidth(a, sideways) != shownWidth(b, sideways)) {
        return shownWidth(a, sideways) < shownWidth(b, sideways);
    }
    if (shownHeight(a, sideways) != shownHeight(b, sideways)) {
        return shownHeight(a, sideways) < shownHeight(b, sideways);
    }
    DWORD rateA = wholeHertz(a), rateB = wholeHertz(b);
    if (rateA != rateB) {
        return rateA < rateB;
    }
    return (a.modeFlags & RR_Interlace) < (b.modeFlags & RR_Interlace);
}

// Numbers the output's modes as a Windows driver would, each key once.
void listModes(OutputView* view) {
    std::vector<const XRRModeInfo*> infos;
    for (int i = 0; i < view->output->nmode; ++i) {
        if (const XRRModeInfo* info = findModeInfo(view->resources, view->output->modes[i])) {
            infos.push_back(info);
        }
    }
    // Why stable: among duplicates the first in XRandR's order (the preferred one) stays.
    bool sideways = view->sideways;
    std::stable_sort(infos.begin(), infos.end(), [sideways](const XRRModeInfo* a, const XRRModeInfo* b) {
        return listedBefore(*a, *b, sideways);
    });
    for (size_t i = 0; i < infos.size(); ++i) {
        if (i == 0 || listedBefore(*infos[i - 1], *infos[i], sideways)) {
            view->listed.push_back(infos[i]->id);
        }
    }
}

// Opens the primary monitor's output (x11_monitors.h) with one fetch of the
// screen's resources; false without RandR 1.3 or without a lit output.
bool openOutput(Display* display, OutputView* view) {
    closeOutput(view);
    if (!x11HasRandr13(display)) {
        return false;
    }
    view->resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    X11Monitor primary = {};
    // The monitor's read fetches the output and CRTC the view needs: kept, not asked again.
    X11PrimaryReads reads = {};
    bool found = view->resources && queryPrimaryMonitorKeeping(display, view->resources, &primary, &reads);
    view->output = reads.output;
    view->crtc = reads.crtc;
    if (!found || primary.output == None || !view->output || view->output->crtc == None || !view->crtc) {
        closeOutput(view);
        return false;
    }
    view->id = primary.output;
    view->sideways = (view->crtc->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
    view->primarySet = reads.primaryRead ? reads.primarySet : XRRGetOutputPrimary(display, DefaultRootWindow(display));
    listModes(view);
    return true;
}

// Fills the display fields of a record from a mode as the view's CRTC shows it.
void fillDevMode(Display* display, const OutputView& view, const XRRModeInfo& mode, DEVMODEA* devMode) {
    const XRROutputInfo* output = view.output;
    std::memset(devMode->dmDeviceName, 0, sizeof devMode->dmDeviceName);
    std::snprintf(reinterpret_cast<char*>(devMode->dmDeviceName), sizeof devMode->dmDeviceName, "%s",
                  output->name ? output->name : "");
    devMode->dmDriverExtra = 0;
    devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_DISPLAYFLAGS;
    devMode->dmBitsPerPel = static_cast<DWORD>(DefaultDepth(display, DefaultScreen(display)));
    devMode->dmPelsWidth = shownWidth(mode, view.sideways);
    devMode->dmPelsHeight = shownHeight(mode, view.sideways);
    devMode->dmDisplayFlags = (mode.modeFlags & RR_Interlace) ? DM_INTERLACED : 0;
    devMode->dmDisplayFrequency = wholeHertz(mode);
    devMode->dmReserved1 = static_cast<DWORD>(mode.id);
    devMode->dmReserved2 = kModeIdTag;
}

// The mode the output's CRTC showed when the view was read.
RRMode currentModeId(const OutputView& view) {
    return view.crtc->mode;
}

// True when the output still offers the modes the view read, on the same CRTC.
bool sameOutput(Display* display, const OutputView& view) {
    XRROutputInfo* now = XRRGetOutputInfo(display, view.resources, view.id);
    const XRROutputInfo& then = *view.output;
    bool same = now && now->crtc == then.crtc && now->connection == then.connection && now->nmode == then.nmode &&
                now->npreferred == then.npreferred &&
                std::equal(now->modes, now->modes + now->nmode, then.modes);
    if (now) {
        XRRFreeOutputInfo(now);
    }
    return same;
}

// True when the primary output, its modes and its CRTC are as the view read
// them, so that the view still answers a test (three small requests).
bool viewStillCurrent(Display* display, const OutputView& view) {
    if (XRRGetOutputPrimary(display, DefaultRootWindow(display)) != view.primarySet || !sameOutput(display, view)) {
        return false;
    }
    XRRCrtcInfo* now = XRRGetCrtcInfo(display, view.resources, view.output->crtc);
    const XRRCrtcInfo& then = *view.crtc;
    bool same = now && now->timestamp == then.timestamp && now->mode == then.mode && now->x == then.x &&
                now->y == then.y && now->width == then.width && now->height == then.height &&
                now->rotation == then.rotation && now->noutput == then.noutput;
    if (now) {
        XRRFreeCrtcInfo(now);
    }
    return same;
}

// True when this file filled the record from the present listing.
bool fromListing(Display* display, const DEVMODEA& devMode) {
    const OutputView& view = modeListing.view;
    return view.resources && modeListing.display == display && devMode.dmReserved2 == kModeIdTag &&
           std::find(view.listed.begin(), view.listed.end(), static_cast<RRMode>(devMode.dmReserved1)) !=
               view.listed.end();
}

// Reads, once per view, what a test or change needs beyond the listing: the
// other CRTCs, the screen's size and the server's range of sizes.
bool readScreenState(Display* display, OutputView* view) {
    if (view->screenRead) {
        return true;
    }
    if (!view->others) {
        view->others = static_cast<XRRCrtcInfo**>(std::calloc(static_cast<size_t>(view->resources->ncrtc) + 1,
                                                               sizeof(XRRCrtcInfo*)));
        if (!view->others) {
            return false;
        }
        for (int i = 0; i < view->resources->ncrtc; ++i) {
            if (view->resources->crtcs[i] != view->output->crtc) {
                view->others[i] = XRRGetCrtcInfo(display, view->resources, view->resources->crtcs[i]);
            }
        }
    }
    if (!readScreenExtent(display, &view->screen) ||
        !XRRGetScreenSizeRange(display, DefaultRootWindow(display), &view->minWidth, &view->minHeight,
                               &view->maxWidth, &view->maxHeight)) {
        return false;
    }
    view->screenRead = true;
    return true;
}

// The desktop as the view read it: the output's CRTC first, then every other lit one.
bool desktopOfView(const OutputView& view, DesktopConfig* desktop) {
    std::vector<const XRRCrtcInfo*> infos(view.others, view.others + view.resources->ncrtc);
    for (int i = 0; i < view.resources->ncrtc; ++i) {
        if (view.resources->crtcs[i] == view.output->crtc) {
            infos[static_cast<size_t>(i)] = view.crtc;
        }
    }
    return desktopConfigFromInfos(view.resources, infos.data(), view.output->crtc, view.screen, desktop);
}

// True when a mode has every value the record asks for. A rate of 0 or 1
// means "the default rate", as on Windows.
bool modeMatches(const XRRModeInfo& mode, bool sideways, const DEVMODEA& devMode, DWORD width, DWORD height) {
    if (shownWidth(mode, sideways) != width || shownHeight(mode, sideways) != height) {
        return false;
    }
    DWORD rate = (devMode.dmFields & DM_DISPLAYFREQUENCY) ? devMode.dmDisplayFrequency : 0;
    if (rate > 1 && wholeHertz(mode) != rate) {
        return false;
    }
    if (devMode.dmFields & DM_DISPLAYFLAGS) {
        bool wantInterlaced = (devMode.dmDisplayFlags & DM_INTERLACED) != 0;
        if (wantInterlaced != ((mode.modeFlags & RR_Interlace) != 0)) {
            return false;
        }
    }
    return true;
}

// The output's mode that the record asks for, or None. A record this file
// filled is found again by its stashed id while its values still agree; any
// other record by its values, in XRandR's order. Without a rate the current
// mode wins if it fits, then the output's preferred modes, then the first fit.
RRMode findRequestedMode(Display* display, const OutputView& view, const DEVMODEA& devMode) {
    if ((devMode.dmFields & DM_BITSPERPEL) &&
        devMode.dmBitsPerPel != static_cast<DWORD>(DefaultDepth(display, DefaultScreen(display)))) {
        return None;
    }
    RRMode current = currentModeId(view);
    const XRRModeInfo* currentInfo = findModeInfo(view.resources, current);
    bool sideways = view.sideways;
    DWORD width = (devMode.dmFields & DM_PELSWIDTH) ? devMode.dmPelsWidth
                                                     : (currentInfo ? shownWidth(*currentInfo, sideways) : 0);
    DWORD height = (devMode.dmFields & DM_PELSHEIGHT) ? devMode.dmPelsHeight
                                                       : (currentInfo ? shownHeight(*currentInfo, sideways) : 0);

    RRMode firstFit = None, preferredFit = None;
    for (int i = 0; i < view.output->nmode; ++i) {
        RRMode id = view.output->modes[i];
        const XRRModeInfo* info = findModeInfo(view.resources, id);
        if (!info || !modeMatches(*info, sideways, devMode, width, height)) {
            continue;
        }
        if (devMode.dmReserved2 == kModeIdTag && devMode.dmReserved1 == static_cast<DWORD>(id)) {
            return id;
        }
        if (!firstFit) {
            firstFit = id;
        }
        if (!preferredFit && i < view.output->npreferred) {
            preferredFit = id;
        }
    }
    DWORD rate = (devMode.dmFields & DM_DISPLAYFREQUENCY) ? devMode.dmDisplayFrequency : 0;
    if (rate <= 1) {
        if (currentInfo && modeMatches(*currentInfo, sideways, devMode, width, height)) {
            for (int i = 0; i < view.output->nmode; ++i) {
                if (view.output->modes[i] == current) {
                    return current;
                }
            }
        }
        if (preferredFit) {
            return preferredFit;
        }
    }
    return firstFit;
}

// The configuration a mode change asks for: the CRTC keeps its place, and the
// screen becomes just large enough for it and every other lit CRTC.
bool buildTarget(const OutputView& view, RRMode mode, CrtcConfig* target) {
    const XRRModeInfo* info = findModeInfo(view.resources, mode);
    if (!info || !crtcConfigFromInfo(view.output->crtc, *view.crtc, view.screen, target)) {
        return false;
    }
    target->mode = mode;
    // The rotation stays the CRTC's, so the mode takes the shown size.
    int width = target->x + static_cast<int>(shownWidth(*info, view.sideways));
    int height = target->y + static_cast<int>(shownHeight(*info, view.sideways));
    for (int i = 0; i < view.resources->ncrtc; ++i) {
        const XRRCrtcInfo* other = view.others[i];
        if (other && other->mode != None) {
            width = std::max(width, other->x + static_cast<int>(other->width));
            height = std::max(height, other->y + static_cast<int>(other->height));
        }
    }
    // Keep the desktop's dots per millimetre.
    const CrtcConfig& desktop = modeSafetyNet.desktop.crtcs[0];
    target->screenWidthMm = desktop.screenWidthMm > 0 ? desktop.screenWidthMm * width / desktop.screenWidth : 0;
    target->screenHeightMm = desktop.screenHeightMm > 0 ? desktop.screenHeightMm * height / desktop.screenHeight : 0;
    target->screenWidth = width;
    target->screenHeight = height;
    return true;
}

// True when the CRTC lists the output among those it can drive.
bool crtcCanDrive(const OutputView& view) {
    bool can = false;
    for (int i = 0; i < view.crtc->npossible; ++i) {
        can = can || view.crtc->possible[i] == view.id;
    }
    return can;
}

// What the server can say of a change without making it: DISP_CHANGE_SUCCESSFUL
// with the target filled in, or why it would fail. already is set when the
// target is what the server shows now.
LONG checkChange(Display* display, OutputView* view, RRMode mode, CrtcConfig* target, bool* already) {
    *already = false;
    DesktopConfig desktop;
    if (!readScreenState(display, view) || !desktopOfView(*view, &desktop) || !modesSaveDesktop(desktop) ||
        !buildTarget(*view, mode, target)) {
        return DISP_CHANGE_FAILED;
    }
    if (sameCrtcConfig(desktop.crtcs[0], *target)) {
        *already = true;
        return DISP_CHANGE_SUCCESSFUL;
    }
    if (target->screenWidth < view->minWidth || target->screenWidth > view->maxWidth ||
        target->screenHeight < view->minHeight || target->screenHeight > view->maxHeight) {
        return DISP_CHANGE_FAILED;
    }
    if (!crtcCanDrive(*view)) {
        return DISP_CHANGE_FAILED;
    }
    return DISP_CHANGE_SUCCESSFUL;
}

// Tests a mode: the server's checks, then a running watcher.
LONG testMode(Display* display, OutputView* view, RRMode mode) {
    CrtcConfig target;
    bool already = false;
    LONG result = checkChange(display, view, mode, &target, &already);
    if (result != DISP_CHANGE_SUCCESSFUL || already) {
        return result;
    }
    return modesGuard(display, false) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_FAILED;
}

// Sets a mode on the output, saving the desktop first; returns a DISP_CHANGE code.
LONG setMode(Display* display, OutputView* view, RRMode mode) {
    CrtcConfig target;
    bool already = false;
    LONG result = checkChange(display, view, mode, &target, &already);
    if (result != DISP_CHANGE_SUCCESSFUL || already) {
        return result;
    }
    // Both safety nets go up before the first request, so no end of the
    // process after this point can leave the mode changed.
    if (!modesGuard(display, true)) {
        return DISP_CHANGE_FAILED;
    }
    modesMarkChanged();
    x11BeginErrorTrap(display);
    bool applied = applyCrtcConfig(display, view->resources, target);
    int error = x11EndErrorTrap(display);
    if (!applied || error != Success) {
        restoreDesktopMode();
        return DISP_CHANGE_FAILED;
    }
    return DISP_CHANGE_SUCCESSFUL;
}

}  // namespace

// Lists the output's modes in a Windows driver's order (index 0 reads them
// afresh); ENUM_CURRENT_SETTINGS gives the mode shown now, ENUM_REGISTRY_SETTINGS
// the desktop's (saved or current).
BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNum, DEVMODEA* devMode) {
    Display* display = x11Display();
    if (deviceName || !devMode || !display || x11ConnectionBroken(display)) {
        return FALSE;
    }
    bool settings = modeNum == ENUM_CURRENT_SETTINGS || modeNum == ENUM_REGISTRY_SETTINGS;
    OutputView current = {};
    OutputView& view = settings ? current : modeListing.view;
    // The monitor whose modes count is the one that shows the window.
    bool moved = (settings || modeNum == 0) && x11FollowFullScreenWindow();
    bool listingValid = modeListing.view.resources && modeListing.display == display && !moved;
    if ((settings || modeNum == 0 || !listingValid) && !openOutput(display, &view)) {
        // No monitor to read: the screen's one mode.
        if (settings || modeNum == 0) {
            fillScreenMode(display, devMode);
            return TRUE;
        }
        return FALSE;
    }
    if (!settings) {
        modeListing.display = display;
    }
    RRMode id = None;
    if (!settings && x11OpenGlRefused()) {
        id = modeNum == 0 ? currentModeId(view) : None;
    } else if (settings) {
        id = currentModeId(view);
        if (modeNum == ENUM_REGISTRY_SETTINGS && modeSafetyNet.phase != ModePhase::untouched) {
            id = modeSafetyNet.desktop.crtcs[0].mode;
        }
    } else if (modeNum < view.listed.size()) {
        id = view.listed[modeNum];
    }
    const XRRModeInfo* info = id ? findModeInfo(view.resources, id) : nullptr;
    if (info) {
        fillDevMode(display, view, *info, devMode);
    }
    closeOutput(&current);
    return info ? TRUE : FALSE;
}

// Tests or sets a mode; a null mode puts the desktop's back.
LONG ChangeDisplaySettingsA(DEVMODEA* devMode, DWORD flags) {
    if (flags & ~(CDS_TEST | CDS_FULLSCREEN)) {
        return DISP_CHANGE_BADFLAGS;
    }
    if (!devMode) {
        if (!(flags & CDS_TEST)) {
            restoreDesktopMode();
        }
        return DISP_CHANGE_SUCCESSFUL;
    }
    Display* display = x11Display();
    if (!display || x11ConnectionBroken(display)) {
        return DISP_CHANGE_FAILED;
    }
    OutputView fresh = {};
    // A window the manager has moved over another monitor since the listing takes that monitor.
    bool moved = x11FollowFullScreenWindow();
    bool useListing = !moved && fromListing(display, *devMode) && viewStillCurrent(display, modeListing.view);
    OutputView& view = useListing ? modeListing.view : fresh;
    if (!useListing && !openOutput(display, &view)) {
        // No monitor to read: the screen's one mode is what is shown; nothing changes.
        return isScreenMode(display, *devMode) ? DISP_CHANGE_SUCCESSFUL : DISP_CHANGE_BADMODE;
    }
    // Why again: the screen can be resized without setting a CRTC.
    if (useListing && view.screenRead && !readScreenExtent(display, &view.screen)) {
        return DISP_CHANGE_FAILED;
    }
    RRMode mode = findRequestedMode(display, view, *devMode);
    LONG result = DISP_CHANGE_BADMODE;
    if (mode != None && x11OpenGlRefused() && mode != currentModeId(view)) {
        mode = None;  // only the mode shown, which needs no change
    }
    if (mode != None) {
        result = (flags & CDS_TEST) ? testMode(display, &view, mode) : setMode(display, &view, mode);
    }
    closeOutput(&fresh);
    return result;
}
