// The display-mode safety net: the desktop snapshot, the phase, and the
// display-mode watcher's lifecycle (start, arm and disarm, notice its end,
// start it again or give up), all in the one record of mode_lifecycle.h.
// Implements: modeSafetyNet, modesSaveDesktop, modesGuard, modesMarkChanged,
//   restoreDesktopMode, modesPoll, modesUntouched.
// Leaves out: more than one watcher (one serves the whole process) and
//   stopping it (it ends by itself once we have gone).
//
// A change is temporary as on Windows: the desktop is saved before the first
// change and comes back on every end of the process. Orderly ends restore it
// in tear-down, with an atexit hook as a second line; for ends no code of ours
// sees (SIGKILL, a crash, abort, a lost X connection) the watcher puts it back
// once this process has gone. No change is made unless the watcher runs and is
// armed. The desktop is always put back before a line is written about it, and
// a line is written only once the X connection is known to live (a server
// that has gone gets its own one line from x11_display.cpp instead).

#include "platform/linux/modes/mode_lifecycle.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/linux/modes/modes.h"
#include "platform/linux/modes/watcher_lookup.h"
#include "platform/linux/modes/watcher_protocol.h"
#include "platform/linux/posix_time.h"
#include "platform/linux/x11_connection_state.h"
#include "platform/linux/x11_display.h"
#include "platform/linux/x11_error_trap.h"

extern char** environ;

ModeSafetyNet modeSafetyNet = {};

namespace {

// Watchers in a row that end within a second of their start before the
// process stops starting them.
constexpr int kMaxQuickEnds = 3;
// How long a starting watcher has to say it is ready.
constexpr double kReadySeconds = 5.0;

ModeWatcher& watcher = modeSafetyNet.watcher;

// The wait status of an ended watcher as a reason.
void describeEnd(int status, char* why, size_t size) {
    if (WIFEXITED(status) && WEXITSTATUS(status) == kWatcherExitNoDisplay) {
        std::snprintf(why, size, "it cannot open the display");
    } else if (WIFEXITED(status)) {
        std::snprintf(why, size, "it ended at start with status %d", WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        std::snprintf(why, size, "it was ended at start by signal %d", WTERMSIG(status));
    } else {
        std::snprintf(why, size, "it ended at start");
    }
}

// Why no descriptor could be had: the open-files limit when it is that.
void describeNoDescriptor(int error, char* why, size_t size) {
    rlimit limit = {};
    if (error == EMFILE && getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        std::snprintf(why, size, "no descriptor free: the limit of open files (ulimit -n %llu) is reached: raise it",
                      static_cast<unsigned long long>(limit.rlim_cur));
    } else {
        std::snprintf(why, size, "no descriptor: %s", std::strerror(error));
    }
}

// Tries once, without waiting, to reap an ended watcher.
void reapEnded() {
    if (watcher.unreaped > 0) {
        pid_t done = waitpid(watcher.unreaped, nullptr, WNOHANG);
        // ECHILD: an inherited SIGCHLD "ignore" has reaped it already.
        if (done == watcher.unreaped || (done < 0 && errno != EINTR)) {
            watcher.unreaped = 0;
        }
    }
}

// Forgets the watcher without waiting: its socket is closed, it is killed
// (it has hung up, so it is ending anyway) and reaped now or on a later poll.
void dropWatcher() {
    if (watcher.socket > 0) {
        close(watcher.socket);
    }
    watcher.socket = -1;
    if (watcher.pid > 0) {
        kill(watcher.pid, SIGKILL);
        reapEnded();  // an older one first; one slot is enough
        watcher.unreaped = watcher.pid;
        reapEnded();
    }
    watcher.pid = 0;
    watcher.armed = false;
    watcher.state = WatcherState::none;
}

// Waits (a second at most) for a watcher that ended before it was ready, for
// its exit status; ChangeDisplaySettingsA's path only.
void reasonOfEnd(char* why, size_t size) {
    int status = 0;
    for (int tries = 0; tries < 1000; ++tries) {
        pid_t done = waitpid(watcher.pid, &status, WNOHANG);
        if (done == watcher.pid) {
            describeEnd(status, why, size);
            watcher.pid = 0;
            return;
        }
        if (done < 0 && errno != EINTR) {
            break;
        }
        timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    std::snprintf(why, size, "it ended at start");
}

// Spawns the watcher with the desktop to restore; it holds the other end of a
// socket that only we hold, so it sees end-of-file when we are gone. The
// watcher is then starting; false with why.
bool spawnWatcher(Display* display, char* why, size_t size) {
    char path[PATH_MAX];
    if (!findOwnModeWatcher(path, sizeof path, why, size)) {
        return false;
    }
    // One --restore CONFIG per CRTC of the desktop.
    const DesktopConfig& desktop = modeSafetyNet.desktop;
    char configs[kMaxDesktopCrtcs][512], parent[32];
    for (int i = 0; i < desktop.count; ++i) {
        if (!formatCrtcConfig(desktop.crtcs[i], configs[i], sizeof configs[i])) {
            std::snprintf(why, size, "the desktop's display configuration is too large for it");
            return false;
        }
    }
    std::snprintf(parent, sizeof parent, "%ld", static_cast<long>(getpid()));
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        int error = errno;
        if (error == EMFILE) {
            describeNoDescriptor(error, why, size);
        } else {
            std::snprintf(why, size, "no socket: %s", std::strerror(error));
        }
        return false;
    }
    // Why never the watcher's number: a dup2 onto the same number would keep
    // close-on-exec. Any other is dup2'd in the child, so it stays where it
    // is; only on that number is it moved, to the lowest free one above.
    int childEnd = ends[1];
    if (childEnd == kWatcherSocketFd) {
        childEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, kWatcherSocketFd + 1);
        int dupError = errno;
        close(ends[1]);
        if (childEnd < 0) {
            close(ends[0]);
            describeNoDescriptor(dupError, why, size);
            return false;
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, childEnd, kWatcherSocketFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kWatcherSocketFd + 1);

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

    char* argv[8 + 2 * kMaxDesktopCrtcs] = {path,
                                            const_cast<char*>(kWatcherDisplayOption),
                                            DisplayString(display),
                                            const_cast<char*>(kWatcherParentOption),
                                            parent,
                                            const_cast<char*>(kWatcherSocketOption),
                                            const_cast<char*>(kWatcherSocketFdText)};
    int argc = 7;
    for (int i = 0; i < desktop.count; ++i) {
        argv[argc++] = const_cast<char*>(kWatcherRestoreOption);
        argv[argc++] = configs[i];
    }
    argv[argc] = nullptr;
    pid_t pid = 0;
    int error = posix_spawn(&pid, path, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(childEnd);
    if (error == EMFILE) {
        close(ends[0]);
        describeNoDescriptor(error, why, size);
        return false;
    }
    if (error != 0) {
        close(ends[0]);
        std::snprintf(why, size, "%.300s: %s", path, std::strerror(error));
        return false;
    }
    watcher.pid = pid;
    watcher.socket = ends[0];
    watcher.state = WatcherState::starting;
    watcher.armed = true;  // the watcher's state at start
    watcher.startedAt = posixNow();
    return true;
}

// Reads what a starting watcher said, waiting at most the given milliseconds:
// 1 ready, 0 nothing yet, -1 it ended (its socket hung up).
int readReady(int milliseconds) {
    pollfd watched = {watcher.socket, POLLIN, 0};
    int ready = poll(&watched, 1, milliseconds);
    if (ready <= 0) {
        return 0;
    }
    char byte = 0;
    if (recv(watcher.socket, &byte, 1, MSG_DONTWAIT) == 1 && byte == kWatcherReady) {
        watcher.state = WatcherState::running;
        return 1;
    }
    return -1;
}

// Waits for a starting watcher's ready byte within its five seconds; a watcher
// that ends or stays silent is dropped, with why.
bool awaitReady(char* why, size_t size) {
    for (;;) {
        double left = kReadySeconds - posixSecondsSince(watcher.startedAt);
        int said = left > 0 ? readReady(static_cast<int>(left * 1000) + 1) : 0;
        if (said == 1) {
            return true;
        }
        if (said == -1) {
            close(watcher.socket);
            watcher.socket = -1;
            reasonOfEnd(why, size);
            dropWatcher();
            return false;
        }
        if (left <= 0) {
            std::snprintf(why, size, "it did not say it was ready within five seconds");
            dropWatcher();
            return false;
        }
    }
}

// Sends one state byte; false when the watcher has gone (it is dropped).
bool tell(char state) {
    // Why send: MSG_NOSIGNAL keeps a vanished watcher from killing us with SIGPIPE.
    if (watcher.state != WatcherState::running || send(watcher.socket, &state, 1, MSG_NOSIGNAL) != 1) {
        dropWatcher();
        return false;
    }
    watcher.armed = state != kWatcherDisarm;
    return true;
}

// True when the running watcher has hung up (one poll without waiting). After
// its ready byte it writes nothing, so anything readable is its end-of-file
// (a stray byte is read and dropped).
bool hungUp() {
    pollfd watched = {watcher.socket, POLLIN, 0};
    if (poll(&watched, 1, 0) <= 0 || watched.revents == 0) {
        return false;
    }
    char byte = 0;
    return (watched.revents & (POLLHUP | POLLERR)) || recv(watcher.socket, &byte, 1, MSG_DONTWAIT) != 1;
}

// Drops a running watcher that hung up and counts a quick end; true when
// another may be started.
bool dropEndedWatcher() {
    bool quick = posixSecondsSince(watcher.startedAt) < 1.0;
    dropWatcher();
    watcher.quickEnds = quick ? watcher.quickEnds + 1 : 0;
    return watcher.quickEnds < kMaxQuickEnds;
}

// True when the X connection still lives. Why the round trip: a server that
// has gone must be reported as that, once (x11_display.cpp's handler ends the
// process inside XSync), not as whatever it made fail first.
bool connectionLives() {
    Display* display = x11Display();
    if (!display || x11ConnectionBroken(display)) {
        return false;
    }
    XSync(display, False);
    return true;
}

// Gives up on the watcher for the rest of the process: the desktop first, then
// one line (when none was written yet).
void giveUp(const char* why) {
    restoreDesktopMode();
    bool first = !watcher.reasonGiven;
    watcher.reasonGiven = true;
    watcher.state = WatcherState::unavailable;
    if (first && connectionLives()) {
        std::fprintf(stderr,
                     "Warning: display-mode-watcher ended and cannot start again (%s); the desktop's display mode "
                     "is put back\n",
                     why);
    }
}

}  // namespace

// Saves the desktop once; later calls only check the primary's CRTC.
bool modesSaveDesktop(const DesktopConfig& now) {
    if (modeSafetyNet.phase == ModePhase::untouched) {
        modeSafetyNet.desktop = now;
        modeSafetyNet.phase = ModePhase::saved;
    }
    // Another output became primary since the desktop was saved; changing it
    // would leave two CRTCs to put back.
    return now.crtcs[0].crtc == modeSafetyNet.desktop.crtcs[0].crtc;
}

// Starts, waits for, arms or disarms the watcher as the coming step needs.
bool modesGuard(Display* display, bool arm) {
    reapEnded();
    char why[512] = "";
    if (watcher.state == WatcherState::running && hungUp() && !dropEndedWatcher()) {
        std::snprintf(why, sizeof why, "it ended within a second of its start, %d times in a row", kMaxQuickEnds);
        watcher.state = WatcherState::unavailable;
    }
    if (watcher.state == WatcherState::none && !spawnWatcher(display, why, sizeof why)) {
        watcher.state = WatcherState::unavailable;
    }
    if (watcher.state == WatcherState::starting && !awaitReady(why, sizeof why)) {
        watcher.state = WatcherState::unavailable;
    }
    bool wanted = arm || modeSafetyNet.phase == ModePhase::changed;
    if (watcher.state == WatcherState::running && watcher.armed != wanted &&
        !tell(wanted ? kWatcherArm : kWatcherDisarm)) {
        std::snprintf(why, sizeof why, "it ended at once after saying it was ready");
        watcher.state = WatcherState::unavailable;
    }
    if (watcher.state == WatcherState::running) {
        return true;
    }
    if (!watcher.reasonGiven && why[0] && connectionLives()) {
        std::fprintf(stderr, "Warning: the display mode is not changed: display-mode-watcher cannot start (%s)\n",
                     why);
    }
    watcher.reasonGiven = true;
    return false;
}

// Both nets are up; the change goes out next.
void modesMarkChanged() {
    if (!modeSafetyNet.exitHookInstalled) {
        // The atexit line of defence: exit() without tear-down still restores.
        modeSafetyNet.exitHookInstalled = std::atexit(restoreDesktopMode) == 0;
    }
    modeSafetyNet.phase = ModePhase::changed;
}

// Whether the phase is still the first one.
bool modesUntouched() {
    return modeSafetyNet.phase == ModePhase::untouched;
}

// Puts the saved desktop back (crtc_config.h says what that covers) if a
// change of ours may be in effect, then disarms the watcher. A failure leaves
// the watcher armed, quietly, so it tries once more after we are gone.
void restoreDesktopMode() {
    if (modeSafetyNet.phase != ModePhase::changed) {
        return;
    }
    modeSafetyNet.phase = ModePhase::saved;
    Display* display = x11Display();
    if (!display || x11ConnectionBroken(display)) {
        return;  // nothing more can be sent; the watcher restores once we have gone
    }
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    bool restored = false;
    if (resources) {
        x11BeginErrorTrap(display);
        restored = restoreDesktopConfig(display, resources, modeSafetyNet.desktop);
        restored = x11EndErrorTrap(display) == Success && restored;
        XRRFreeScreenResources(resources);
    }
    if (!restored) {
        if (watcher.state == WatcherState::running) {
            tell(kWatcherArmQuiet);
        }
        std::fprintf(stderr, "Error: could not restore the desktop's display mode\n");
        return;
    }
    if (watcher.state == WatcherState::running) {
        tell(kWatcherDisarm);
    }
}

// Per frame, without waiting: reap, follow a starting watcher, replace an
// ended one while our mode is in effect, or give up.
void modesPoll() {
    reapEnded();
    if (watcher.state == WatcherState::starting) {
        int said = readReady(0);
        if (said == 1 && modeSafetyNet.phase != ModePhase::changed) {
            tell(kWatcherDisarm);
        } else if (said == -1) {
            char why[256] = "it ended at start";
            int status = 0;
            if (waitpid(watcher.pid, &status, WNOHANG) == watcher.pid) {
                describeEnd(status, why, sizeof why);
                watcher.pid = 0;
            }
            dropWatcher();
            giveUp(why);
        } else if (said == 0 && posixSecondsSince(watcher.startedAt) > kReadySeconds) {
            dropWatcher();
            giveUp("it did not say it was ready within five seconds");
        }
        return;
    }
    if (watcher.state != WatcherState::running || !hungUp()) {
        return;
    }
    bool mayStart = dropEndedWatcher();
    if (modeSafetyNet.phase != ModePhase::changed) {
        return;  // the next change starts one anew
    }
    char why[512] = "";
    if (!mayStart) {
        std::snprintf(why, sizeof why, "it ended within a second of its start, %d times in a row", kMaxQuickEnds);
        giveUp(why);
        return;
    }
    Display* display = x11Display();
    if (!display || x11ConnectionBroken(display)) {
        giveUp("the X connection is closed");
    } else if (!spawnWatcher(display, why, sizeof why)) {
        giveUp(why);
    }
}
