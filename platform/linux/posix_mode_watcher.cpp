// The display-mode watcher's lifecycle: start, arm and disarm, notice its end,
// reap it.
// Implements: modeWatcherStart, modeWatcherRunning, modeWatcherArmed,
//   modeWatcherTell, modeWatcherLost.
// Leaves out: more than one watcher (the display-mode file keeps one for the
//   whole process) and stopping it (it ends by itself once we have gone).
//
// The program is found relative to the running executable, as the build tree
// and the installed tree lay it out: next to it (build tree), or at
// MODE_WATCHER_RELATIVE_PATH from its folder (bin/ to libexec/ when installed).

#include "platform/linux/posix_mode_watcher.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

extern char** environ;

namespace {

constexpr const char* kWatcherName = "display-mode-watcher";

struct ModeWatcher {
    bool running;  // socket is our end of a started watcher's socket
    bool armed;    // the watcher will restore if we vanish now
    pid_t pid;
    int socket;
};

ModeWatcher modeWatcher = {};

// Finds the watcher relative to the running program; false when it is not there.
bool findWatcher(char* path, size_t size) {
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return false;
    }
    self[length] = '\0';
    char* slash = std::strrchr(self, '/');
    if (!slash) {
        return false;
    }
    *slash = '\0';
    const char* candidates[] = {kWatcherName,
#ifdef MODE_WATCHER_RELATIVE_PATH
                                MODE_WATCHER_RELATIVE_PATH
#endif
    };
    for (const char* candidate : candidates) {
        std::snprintf(path, size, "%s/%s", self, candidate);
        if (access(path, X_OK) == 0) {
            return true;
        }
    }
    return false;
}

// Waits for the ended watcher so that no zombie stays; one that still runs
// after a moment (it closed its socket but lives on) is killed first.
void reapWatcher() {
    close(modeWatcher.socket);
    modeWatcher.socket = -1;
    modeWatcher.running = false;
    modeWatcher.armed = false;
    pid_t pid = modeWatcher.pid;
    modeWatcher.pid = 0;
    for (int tries = 0; tries < 200; ++tries) {
        pid_t done = waitpid(pid, nullptr, WNOHANG);
        // ECHILD: an inherited SIGCHLD "ignore" has reaped it already.
        if (done == pid || (done < 0 && errno != EINTR)) {
            return;
        }
        timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    kill(pid, SIGKILL);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// Waits (at most five seconds) for the watcher's one byte saying that it has
// its own X connection and so can restore; a watcher that ends or stays
// silent is reaped, and the reason written to why.
bool awaitReady(char* why, size_t size) {
    pollfd watched = {modeWatcher.socket, POLLIN, 0};
    timespec start = {};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now = {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        long left = 5000 - ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
        int ready = left > 0 ? poll(&watched, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        char byte = 0;
        if (ready > 0 && recv(modeWatcher.socket, &byte, 1, MSG_DONTWAIT) == 1 && byte == 'A') {
            return true;
        }
        std::snprintf(why, size, ready > 0 ? "it ended at start: it cannot open the display"
                                           : "it did not answer within five seconds");
        reapWatcher();
        return false;
    }
}

}  // namespace

// Starts the watcher; it holds the other end of a socket that only we hold, so
// it sees end-of-file when we are gone.
bool modeWatcherStart(Display* display, const DesktopConfig& desktop, bool armed, char* why, size_t size) {
    char path[PATH_MAX + 64];
    if (!findWatcher(path, sizeof path)) {
        std::snprintf(why, size, "%s is not installed next to the program", kWatcherName);
        return false;
    }
    // One --restore CONFIG per CRTC of the desktop.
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
        std::snprintf(why, size, "no socket: %s", std::strerror(errno));
        return false;
    }
    // Why above 10: a dup2 onto the same number would keep close-on-exec.
    int childEnd = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    int dupError = errno;
    close(ends[1]);
    if (childEnd < 0) {
        close(ends[0]);
        std::snprintf(why, size, "no descriptor: %s", std::strerror(dupError));
        return false;
    }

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

    char* argv[8 + 2 * kMaxDesktopCrtcs] = {path,
                                            const_cast<char*>("--display"),
                                            DisplayString(display),
                                            const_cast<char*>("--parent"),
                                            parent,
                                            const_cast<char*>("--fd"),
                                            const_cast<char*>("3")};
    int argc = 7;
    for (int i = 0; i < desktop.count; ++i) {
        argv[argc++] = const_cast<char*>("--restore");
        argv[argc++] = configs[i];
    }
    argv[argc] = nullptr;
    pid_t pid = 0;
    int error = posix_spawn(&pid, path, &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(childEnd);
    if (error != 0) {
        close(ends[0]);
        std::snprintf(why, size, "%s: %s", path, std::strerror(error));
        return false;
    }
    modeWatcher.pid = pid;
    modeWatcher.socket = ends[0];
    modeWatcher.running = true;
    modeWatcher.armed = true;  // the watcher's state at start
    if (!awaitReady(why, size)) {
        return false;
    }
    if (!armed && !modeWatcherTell('R')) {
        std::snprintf(why, size, "it ended at once");
        return false;
    }
    return true;
}

// Whether a watcher is believed to run.
bool modeWatcherRunning() {
    return modeWatcher.running;
}

// Whether it would restore now.
bool modeWatcherArmed() {
    return modeWatcher.running && modeWatcher.armed;
}

// Sends one state byte; a watcher that is gone is reaped.
bool modeWatcherTell(char state) {
    if (!modeWatcher.running) {
        return false;
    }
    // Why send: MSG_NOSIGNAL keeps a vanished watcher from killing us with SIGPIPE.
    if (send(modeWatcher.socket, &state, 1, MSG_NOSIGNAL) != 1) {
        reapWatcher();
        return false;
    }
    modeWatcher.armed = state == 'C';
    return true;
}

// Looks once, without waiting, whether the watcher hung up. After its ready
// byte it writes nothing, so anything readable is its end-of-file (a stray
// byte is read and dropped).
bool modeWatcherLost() {
    if (!modeWatcher.running) {
        return false;
    }
    pollfd watched = {modeWatcher.socket, POLLIN, 0};
    if (poll(&watched, 1, 0) <= 0 || watched.revents == 0) {
        return false;
    }
    char byte = 0;
    if (!(watched.revents & (POLLHUP | POLLERR)) && recv(modeWatcher.socket, &byte, 1, MSG_DONTWAIT) == 1) {
        return false;
    }
    reapWatcher();
    return true;
}
