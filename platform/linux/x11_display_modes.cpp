// Display modes of the primary output over XRandR.
// Implements: EnumDisplaySettingsA, ChangeDisplaySettingsA, restoreDesktopMode.
// Leaves out: named devices (only the primary output, or the first connected
// output with a CRTC, is listed and changed), depths other than the default
// visual's, rotated sizes (a mode reports its own unrotated size), panning, and
// permanent changes (every change, whatever its flags, is temporary).
//
// A change is temporary as on Windows: the desktop's configuration is saved
// before the first change and comes back on every end of the process. Orderly
// ends restore it in tear-down, with an atexit hook as a second line; for ends
// no code of ours sees (SIGKILL, a crash, abort, a lost X connection) the
// display-mode-watcher program, started at the first change, puts it back once
// this process has gone. One watcher serves the whole process: it is told
// when we restore ('R') and when we change again ('C').
//
// Rates are whole Hz rounded to the nearest (a CVT 100 Hz modeline runs at
// 99.97 Hz and reads 100); Xvfb's modes have no timings and read 0. A record
// filled here carries its XRandR mode id in dmReserved1/dmReserved2; records
// built by the caller are matched by width, height, rate and interlacing.

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/extensions/Xrandr.h>

#include "platform/linux/x11_connection_state.h"
#include "platform/linux/x11_crtc_config.h"
#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_window_records.h"

extern char** environ;

namespace {

// dmReserved2 holds this when dmReserved1 holds the XRandR mode id that this
// file filled in; nothing else reads those two fields.
constexpr DWORD kModeIdTag = 0x52524d31;  // "RRM1"

constexpr const char* kWatcherName = "display-mode-watcher";

struct DisplayModeState {
    bool desktopSaved;       // desktop holds the configuration before our first change
    bool changed;            // a change of ours may be in effect
    bool exitHookInstalled;  // restoreAtExit is registered with atexit
    bool watcherRunning;     // watcherSocket is our end of the watcher's socket
    bool watcherArmed;       // the watcher will restore if we vanish now
    CrtcConfig desktop;
    pid_t watcherPid;
    int watcherSocket;
};

DisplayModeState displayModes = {};

// The output whose modes are listed and changed, with the server's records.
struct OutputView {
    XRRScreenResources* resources;
    XRROutputInfo* output;
    RROutput id;
};

// Frees what openOutput fetched and clears the handles.
void closeOutput(OutputView* view) {
    if (view->output) {
        XRRFreeOutputInfo(view->output);
        view->output = nullptr;
    }
    if (view->resources) {
        XRRFreeScreenResources(view->resources);
        view->resources = nullptr;
    }
    view->id = None;
}

// An output we can use: connected and driven by a CRTC.
bool usableOutput(Display* display, XRRScreenResources* resources, RROutput id, XRROutputInfo** info) {
    *info = id ? XRRGetOutputInfo(display, resources, id) : nullptr;
    if (*info && (*info)->connection == RR_Connected && (*info)->crtc != None) {
        return true;
    }
    if (*info) {
        XRRFreeOutputInfo(*info);
        *info = nullptr;
    }
    return false;
}

// Finds the primary output, else the first connected output with a CRTC.
bool openOutput(Display* display, OutputView* view) {
    *view = OutputView{};
    int eventBase, errorBase, major = 0, minor = 0;
    // Outputs, CRTCs and the "current" resources need RandR 1.3.
    if (!XRRQueryExtension(display, &eventBase, &errorBase) || !XRRQueryVersion(display, &major, &minor) ||
        major < 1 || (major == 1 && minor < 3)) {
        return false;
    }
    Window root = DefaultRootWindow(display);
    view->resources = XRRGetScreenResourcesCurrent(display, root);
    if (!view->resources) {
        return false;
    }
    RROutput primary = XRRGetOutputPrimary(display, root);
    if (usableOutput(display, view->resources, primary, &view->output)) {
        view->id = primary;
        return true;
    }
    for (int i = 0; i < view->resources->noutput; ++i) {
        RROutput id = view->resources->outputs[i];
        if (usableOutput(display, view->resources, id, &view->output)) {
            view->id = id;
            return true;
        }
    }
    closeOutput(view);
    return false;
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

// Fills the display fields of a record from a mode.
void fillDevMode(Display* display, const XRROutputInfo* output, const XRRModeInfo& mode, DEVMODEA* devMode) {
    std::memset(devMode->dmDeviceName, 0, sizeof devMode->dmDeviceName);
    std::snprintf(reinterpret_cast<char*>(devMode->dmDeviceName), sizeof devMode->dmDeviceName, "%s",
                  output->name ? output->name : "");
    devMode->dmDriverExtra = 0;
    devMode->dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_DISPLAYFLAGS;
    devMode->dmBitsPerPel = static_cast<DWORD>(DefaultDepth(display, DefaultScreen(display)));
    devMode->dmPelsWidth = mode.width;
    devMode->dmPelsHeight = mode.height;
    devMode->dmDisplayFlags = (mode.modeFlags & RR_Interlace) ? DM_INTERLACED : 0;
    devMode->dmDisplayFrequency = wholeHertz(mode);
    devMode->dmReserved1 = static_cast<DWORD>(mode.id);
    devMode->dmReserved2 = kModeIdTag;
}

// The mode the output's CRTC shows now, or None.
RRMode currentModeId(Display* display, const OutputView& view) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, view.resources, view.output->crtc);
    if (!crtc) {
        return None;
    }
    RRMode mode = crtc->mode;
    XRRFreeCrtcInfo(crtc);
    return mode;
}

// True when a mode has every value the record asks for. A rate of 0 or 1
// means "the default rate", as on Windows.
bool modeMatches(const XRRModeInfo& mode, const DEVMODEA& devMode, DWORD width, DWORD height) {
    if (mode.width != width || mode.height != height) {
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
    RRMode current = currentModeId(display, view);
    const XRRModeInfo* currentInfo = findModeInfo(view.resources, current);
    DWORD width = (devMode.dmFields & DM_PELSWIDTH) ? devMode.dmPelsWidth : (currentInfo ? currentInfo->width : 0);
    DWORD height = (devMode.dmFields & DM_PELSHEIGHT) ? devMode.dmPelsHeight : (currentInfo ? currentInfo->height : 0);

    RRMode firstFit = None, preferredFit = None;
    for (int i = 0; i < view.output->nmode; ++i) {
        RRMode id = view.output->modes[i];
        const XRRModeInfo* info = findModeInfo(view.resources, id);
        if (!info || !modeMatches(*info, devMode, width, height)) {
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
        if (currentInfo && modeMatches(*currentInfo, devMode, width, height)) {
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

// Sends one state byte to the watcher; a watcher that is gone is forgotten.
void tellWatcher(char state) {
    if (!displayModes.watcherRunning) {
        return;
    }
    // Why send: MSG_NOSIGNAL keeps a vanished watcher from killing us with SIGPIPE.
    if (send(displayModes.watcherSocket, &state, 1, MSG_NOSIGNAL) != 1) {
        close(displayModes.watcherSocket);
        displayModes.watcherSocket = 0;
        displayModes.watcherRunning = false;
        displayModes.watcherArmed = false;
        return;
    }
    displayModes.watcherArmed = state == 'C';
}

// Finds the watcher next to the running program, then in the build tree.
bool findWatcher(char* path, size_t size) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        self[length] = '\0';
        char* slash = std::strrchr(self, '/');
        if (slash) {
            *slash = '\0';
            std::snprintf(path, size, "%s/%s", self, kWatcherName);
            if (access(path, X_OK) == 0) {
                return true;
            }
        }
    }
#ifdef MODE_WATCHER_BUILD_PATH
    std::snprintf(path, size, "%s", MODE_WATCHER_BUILD_PATH);
    if (access(path, X_OK) == 0) {
        return true;
    }
#endif
    return false;
}

// Starts the watcher with the desktop's configuration; it holds the other end
// of a socket that only we hold, so it sees end-of-file when we are gone.
void startWatcher(Display* display) {
    char path[PATH_MAX + 64];
    if (!findWatcher(path, sizeof path)) {
        std::fprintf(stderr, "Warning: %s not found; the display mode is restored only on an orderly exit\n",
                     kWatcherName);
        return;
    }
    char config[512], parent[32];
    if (!formatCrtcConfig(displayModes.desktop, config, sizeof config)) {
        std::fprintf(stderr, "Warning: the desktop's display configuration is too large for %s\n", kWatcherName);
        return;
    }
    std::snprintf(parent, sizeof parent, "%ld", static_cast<long>(getpid()));
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        std::fprintf(stderr, "Warning: cannot start %s: no socket\n", kWatcherName);
        return;
    }
    // Why dup above 3: a dup2 onto the same number would keep close-on-exec.
    int childEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    close(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, childEnd, 3);
    posix_spawn_file_actions_addclosefrom_np(&actions, 4);

    // Why a new session: the terminal's Ctrl-C and hang-up go to the whole
    // foreground group, and the watcher must outlive us to do its job.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    char* displayName = DisplayString(display);
    char* argv[] = {path,           const_cast<char*>("--display"), displayName, const_cast<char*>("--parent"),
                    parent,         const_cast<char*>("--fd"),      const_cast<char*>("3"),
                    const_cast<char*>("--restore"), config,        nullptr};
    pid_t pid = 0;
    int error = posix_spawn(&pid, path, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(childEnd);
    if (error != 0) {
        close(ends[0]);
        std::fprintf(stderr, "Warning: cannot start %s: %s\n", path, std::strerror(error));
        return;
    }
    displayModes.watcherPid = pid;
    displayModes.watcherSocket = ends[0];
    displayModes.watcherRunning = true;
    displayModes.watcherArmed = true;
}

// The atexit line of defence: exit() without tear-down still restores.
void restoreAtExit() {
    restoreDesktopMode();
}

// The configuration a mode change asks for: the CRTC keeps its place, and the
// screen becomes just large enough for it and every other lit CRTC.
bool buildTarget(Display* display, const OutputView& view, RRMode mode, CrtcConfig* target) {
    const XRRModeInfo* info = findModeInfo(view.resources, mode);
    if (!info || !readCrtcConfig(display, view.resources, view.output->crtc, target)) {
        return false;
    }
    target->mode = mode;
    bool sideways = (target->rotation & (RR_Rotate_90 | RR_Rotate_270)) != 0;
    int width = target->x + static_cast<int>(sideways ? info->height : info->width);
    int height = target->y + static_cast<int>(sideways ? info->width : info->height);
    for (int i = 0; i < view.resources->ncrtc; ++i) {
        RRCrtc other = view.resources->crtcs[i];
        if (other == target->crtc) {
            continue;
        }
        XRRCrtcInfo* otherInfo = XRRGetCrtcInfo(display, view.resources, other);
        if (otherInfo && otherInfo->mode != None) {
            width = std::max(width, otherInfo->x + static_cast<int>(otherInfo->width));
            height = std::max(height, otherInfo->y + static_cast<int>(otherInfo->height));
        }
        if (otherInfo) {
            XRRFreeCrtcInfo(otherInfo);
        }
    }
    // Keep the desktop's dots per millimetre.
    const CrtcConfig& desktop = displayModes.desktop;
    target->screenWidthMm = desktop.screenWidthMm > 0 ? desktop.screenWidthMm * width / desktop.screenWidth : 0;
    target->screenHeightMm = desktop.screenHeightMm > 0 ? desktop.screenHeightMm * height / desktop.screenHeight : 0;
    target->screenWidth = width;
    target->screenHeight = height;
    return true;
}

// Sets a mode on the output, saving the desktop first; returns a DISP_CHANGE code.
LONG setMode(Display* display, const OutputView& view, RRMode mode) {
    if (!displayModes.desktopSaved) {
        if (!readCrtcConfig(display, view.resources, view.output->crtc, &displayModes.desktop)) {
            return DISP_CHANGE_FAILED;
        }
        displayModes.desktopSaved = true;
    }
    if (view.output->crtc != displayModes.desktop.crtc) {
        // Another output became primary since the desktop was saved; changing it
        // would leave two CRTCs to put back.
        return DISP_CHANGE_FAILED;
    }
    CrtcConfig target;
    if (!buildTarget(display, view, mode, &target)) {
        return DISP_CHANGE_FAILED;
    }
    CrtcConfig now;
    if (readCrtcConfig(display, view.resources, view.output->crtc, &now) && sameCrtcConfig(now, target)) {
        return DISP_CHANGE_SUCCESSFUL;
    }
    // Both safety nets go up before the first request, so no end of the
    // process after this point can leave the mode changed.
    if (!displayModes.exitHookInstalled) {
        displayModes.exitHookInstalled = std::atexit(restoreAtExit) == 0;
    }
    if (!displayModes.watcherRunning) {
        startWatcher(display);
    } else if (!displayModes.watcherArmed) {
        tellWatcher('C');
    }
    displayModes.changed = true;
    x11BeginErrorTrap(display);
    bool applied = applyCrtcConfig(display, view.resources, target);
    int error = x11EndErrorTrap(display);
    if (!applied || error != Success) {
        restoreDesktopMode();
        return DISP_CHANGE_FAILED;
    }
    return DISP_CHANGE_SUCCESSFUL;
}

}  // namespace

// Lists the output's modes in XRandR's order; ENUM_CURRENT_SETTINGS gives the
// mode shown now, ENUM_REGISTRY_SETTINGS the desktop's (saved or current).
BOOL EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNum, DEVMODEA* devMode) {
    Display* display = x11Display();
    if (deviceName || !devMode || !display || x11ConnectionBroken(display)) {
        return FALSE;
    }
    OutputView view;
    if (!openOutput(display, &view)) {
        return FALSE;
    }
    RRMode id = None;
    if (modeNum == ENUM_CURRENT_SETTINGS || modeNum == ENUM_REGISTRY_SETTINGS) {
        id = currentModeId(display, view);
        if (modeNum == ENUM_REGISTRY_SETTINGS && displayModes.desktopSaved) {
            id = displayModes.desktop.mode;
        }
    } else if (modeNum < static_cast<DWORD>(view.output->nmode)) {
        id = view.output->modes[modeNum];
    }
    const XRRModeInfo* info = id ? findModeInfo(view.resources, id) : nullptr;
    if (info) {
        fillDevMode(display, view.output, *info, devMode);
    }
    closeOutput(&view);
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
    OutputView view;
    if (!openOutput(display, &view)) {
        return DISP_CHANGE_FAILED;
    }
    RRMode mode = findRequestedMode(display, view, *devMode);
    LONG result = DISP_CHANGE_BADMODE;
    if (mode != None) {
        result = (flags & CDS_TEST) ? DISP_CHANGE_SUCCESSFUL : setMode(display, view, mode);
    }
    closeOutput(&view);
    return result;
}

// Puts the saved desktop configuration back if a change of ours may be in
// effect, then disarms the watcher. A failure leaves the watcher armed, so it
// tries once more after we are gone.
void restoreDesktopMode() {
    if (!displayModes.changed) {
        return;
    }
    Display* display = x11Display();
    if (!display || x11ConnectionBroken(display)) {
        // Nothing more can be sent; the watcher restores once we have gone.
        displayModes.changed = false;
        return;
    }
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    bool restored = false;
    if (resources) {
        CrtcConfig now;
        if (readCrtcConfig(display, resources, displayModes.desktop.crtc, &now) &&
            sameCrtcConfig(now, displayModes.desktop)) {
            restored = true;
        } else {
            x11BeginErrorTrap(display);
            restored = applyCrtcConfig(display, resources, displayModes.desktop);
            restored = x11EndErrorTrap(display) == Success && restored;
        }
        XRRFreeScreenResources(resources);
    }
    displayModes.changed = false;
    if (!restored) {
        std::fprintf(stderr, "Error: could not restore the desktop's display mode\n");
        return;
    }
    tellWatcher('R');
}
