// display-mode-watcher: puts the desktop's display mode back after the program
// that changed it has gone without doing so itself (SIGKILL, a crash, abort, a
// lost X connection).
//
// The command line, the bytes and the exit statuses are in watcher_protocol.h.
// Once it has its X connection it writes kWatcherReady, so the parent knows
// that it can restore. The parent holds the only other end of the socket and
// writes one byte per state change: kWatcherDisarm after it restored the mode
// itself, kWatcherArm when it changed it again, kWatcherArmQuiet when its own
// restore failed and it said so. End-of-file on the socket, or the
// parent-death signal with a new parent id, means the parent is gone; if the
// last state was armed (the state at start), the desktop is put back where it
// differs (crtc_config.h says what is put back). The watcher also exits when
// its own X connection breaks. It speaks (on the standard error it shares with
// the program) only when a restore fails that nobody has reported yet, and for
// a malformed command line; every other cause is its exit status, which the
// program reports.

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/linux/modes/crtc_config.h"
#include "platform/linux/modes/watcher_protocol.h"

namespace {

struct WatcherState {
    const char* displayName;
    pid_t parent;
    int socket;
    DesktopConfig desktop;
    bool armed;
    bool quiet;  // a failed restore has been reported by the program already
    int firstError;
    volatile sig_atomic_t parentSignal;
};

WatcherState watcher = {};

// Prints one line on stderr, prefixed with the watcher's name.
void say(const char* text) {
    std::fprintf(stderr, "%s: %s\n", kWatcherFileName, text);
}

// Set by the parent-death signal; the main loop checks the parent id.
void onParentDeath(int) {
    watcher.parentSignal = 1;
}

// Records the first protocol error instead of ending the program.
int onXError(Display*, XErrorEvent* event) {
    if (watcher.firstError == Success) {
        watcher.firstError = event->error_code;
    }
    return 0;
}

// The server has gone, and the display mode with it: nothing left to do, and
// nothing to say (the program reports the lost connection itself).
int onXIOError(Display*) {
    _exit(0);
}

// Reads the command line; false on anything missing or malformed.
bool parseArguments(int argc, char** argv) {
    bool haveDisplay = false, haveParent = false, haveSocket = false, haveConfig = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* value = argv[i + 1];
        char* end = nullptr;
        if (std::strcmp(argv[i], kWatcherDisplayOption) == 0) {
            watcher.displayName = value;
            haveDisplay = true;
        } else if (std::strcmp(argv[i], kWatcherParentOption) == 0) {
            long pid = std::strtol(value, &end, 10);
            haveParent = *value && *end == '\0' && pid > 1;
            watcher.parent = static_cast<pid_t>(pid);
        } else if (std::strcmp(argv[i], kWatcherSocketOption) == 0) {
            long fd = std::strtol(value, &end, 10);
            haveSocket = *value && *end == '\0' && fd >= 0 && fd < 1024;
            watcher.socket = static_cast<int>(fd);
        } else if (std::strcmp(argv[i], kWatcherRestoreOption) == 0) {
            if (watcher.desktop.count == kMaxDesktopCrtcs ||
                !parseCrtcConfig(value, &watcher.desktop.crtcs[watcher.desktop.count])) {
                return false;
            }
            ++watcher.desktop.count;
            haveConfig = true;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && haveDisplay && haveParent && haveSocket && haveConfig;
}

// Waits until the parent has gone, following its state bytes.
void waitForParent(Display* display) {
    pollfd watched[2] = {{watcher.socket, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
    for (;;) {
        if (watcher.parentSignal && getppid() != watcher.parent) {
            return;
        }
        int ready = poll(watched, 2, -1);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[0].revents) {
            char states[64];
            ssize_t count = read(watcher.socket, states, sizeof states);
            if (count <= 0) {
                if (count < 0 && errno == EINTR) {
                    continue;
                }
                return;
            }
            for (ssize_t i = 0; i < count; ++i) {
                if (states[i] == kWatcherArm || states[i] == kWatcherDisarm || states[i] == kWatcherArmQuiet) {
                    watcher.armed = states[i] != kWatcherDisarm;
                    watcher.quiet = states[i] == kWatcherArmQuiet;
                }
            }
        }
        if (watched[1].revents) {
            // Nothing is selected, so this is the server closing on us; reading
            // lets Xlib notice and call onXIOError.
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
            }
        }
    }
}

// Puts back every CRTC of the desktop that shows anything else, and the screen size.
int restoreDesktop(Display* display) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources) {
        if (!watcher.quiet) {
            say("cannot read the screen's resources");
        }
        return kWatcherExitRestoreFailed;
    }
    XSync(display, False);
    watcher.firstError = Success;
    bool restored = restoreDesktopConfig(display, resources, watcher.desktop);
    XSync(display, False);
    int status = kWatcherExitRestored;
    // Silent when it worked: the program's own end says what happened.
    if (!restored || watcher.firstError != Success) {
        if (!watcher.quiet) {
            say("could not restore the desktop's display mode");
        }
        status = kWatcherExitRestoreFailed;
    }
    XRRFreeScreenResources(resources);
    return status;
}

}  // namespace

// Sets up the watch, waits, restores, exits.
int main(int argc, char** argv) {
    if (!parseArguments(argc, argv)) {
        std::fprintf(stderr, "%s: usage: %s %s NAME %s PID %s N %s CONFIG...\n", kWatcherFileName, kWatcherFileName,
                     kWatcherDisplayOption, kWatcherParentOption, kWatcherSocketOption, kWatcherRestoreOption);
        return kWatcherExitUsage;
    }
    watcher.armed = true;
    // Why: a watcher that outlives its program must not keep a directory busy.
    if (chdir("/") != 0) {
        say("cannot leave the working directory");
    }

    struct sigaction action = {};
    action.sa_handler = onParentDeath;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    // A second way to learn of the parent's end, for when a child of the parent
    // still holds the socket. Why the id check: the signal also comes when
    // merely the spawning thread ends.
    prctl(PR_SET_PDEATHSIG, SIGUSR1);
    if (getppid() != watcher.parent) {
        watcher.parentSignal = 1;
    }

    Display* display = XOpenDisplay(watcher.displayName);
    if (!display) {
        return kWatcherExitNoDisplay;  // the program names the cause
    }
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXIOError);
    // Ready: a parent that has gone already is noticed in the wait below.
    char ready = kWatcherReady;
    ssize_t sent = send(watcher.socket, &ready, 1, MSG_NOSIGNAL);
    (void)sent;

    waitForParent(display);
    int status = watcher.armed ? restoreDesktop(display) : 0;
    XCloseDisplay(display);
    close(watcher.socket);
    return status;
}
