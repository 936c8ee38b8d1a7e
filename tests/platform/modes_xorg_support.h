#pragma once

// What the tests on Xorg with the dummy driver share: the server's state read
// back with XRandR directly (not through the layer), and child programs with
// their standard streams on pipes. Included by one file of each test program.

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include "platform/win32.h"

extern char** environ;

namespace modes_support {

#define SKIP_WITHOUT_XORG()                                                         \
    do {                                                                            \
        if (const char* reason = std::getenv("XORG_DUMMY_UNAVAILABLE")) {           \
            GTEST_SKIP() << "no Xorg with the dummy driver here: " << reason;       \
        }                                                                           \
    } while (0)

struct ServerMode {
    RRMode id;
    unsigned width;
    unsigned height;
    double rate;
    std::string name;
};

// What the server shows: the primary output's CRTC and the screen size.
struct ServerState {
    ServerMode mode;
    int screenWidth;
    int screenHeight;
};

inline double rateOf(const XRRModeInfo& info) {
    return info.hTotal && info.vTotal ? info.dotClock / (double(info.hTotal) * info.vTotal) : 0.0;
}

// The primary output's modes in XRandR's order.
inline std::vector<ServerMode> serverModes(Display* display) {
    std::vector<ServerMode> modes;
    XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, XRRGetOutputPrimary(display, DefaultRootWindow(display)));
    for (int i = 0; output && i < output->nmode; ++i) {
        for (int j = 0; j < resources->nmode; ++j) {
            const XRRModeInfo& info = resources->modes[j];
            if (info.id == output->modes[i]) {
                modes.push_back({info.id, info.width, info.height, rateOf(info), info.name});
            }
        }
    }
    if (output) {
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return modes;
}

inline ServerState serverState(Display* display) {
    ServerState state = {};
    XRRScreenResources* resources = XRRGetScreenResources(display, DefaultRootWindow(display));
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, XRRGetOutputPrimary(display, DefaultRootWindow(display)));
    XRRCrtcInfo* crtc = output && output->crtc ? XRRGetCrtcInfo(display, resources, output->crtc) : nullptr;
    for (int j = 0; crtc && j < resources->nmode; ++j) {
        const XRRModeInfo& info = resources->modes[j];
        if (info.id == crtc->mode) {
            state.mode = {info.id, info.width, info.height, rateOf(info), info.name};
        }
    }
    Window root;
    int x, y;
    unsigned width, height, border, depth;
    XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border, &depth);
    state.screenWidth = static_cast<int>(width);
    state.screenHeight = static_cast<int>(height);
    if (crtc) {
        XRRFreeCrtcInfo(crtc);
    }
    if (output) {
        XRRFreeOutputInfo(output);
    }
    XRRFreeScreenResources(resources);
    return state;
}

// True when the server shows the desktop as the config starts it.
inline bool atDesktopMode(Display* display) {
    ServerState state = serverState(display);
    return state.mode.name == "1024x768_60" && state.screenWidth == 1024 && state.screenHeight == 768;
}

// Waits until the condition holds or the time is up; the condition's last value.
template <typename Condition>
bool waitUntil(double seconds, Condition condition) {
    for (int i = 0; i < seconds * 100; ++i) {
        if (condition()) {
            return true;
        }
        timespec delay = {0, 10000000};
        nanosleep(&delay, nullptr);
    }
    return condition();
}

// Polls until the desktop mode is back or the time is up.
inline bool waitForDesktopMode(Display* display, double seconds) {
    return waitUntil(seconds, [&] { return atDesktopMode(display); });
}

// The display-mode watchers of that parent that still run (a zombie has no
// command line, so it is not among them).
inline std::vector<pid_t> watchersOf(pid_t parent) {
    std::string needle = "--parent";
    std::string pid = std::to_string(parent);
    DIR* proc = opendir("/proc");
    std::vector<pid_t> found;
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        std::string path = std::string("/proc/") + entry->d_name + "/cmdline";
        FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            continue;
        }
        char buffer[4096];
        size_t size = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        // The arguments, each ended by a NUL (the last may be cut off).
        std::vector<std::string> words;
        for (size_t start = 0; start < size;) {
            size_t length = strnlen(buffer + start, size - start);
            words.emplace_back(buffer + start, length);
            start += length + 1;
        }
        for (size_t i = 0; i + 1 < words.size(); ++i) {
            if (words[0].find("display-mode-watcher") != std::string::npos && words[i] == needle &&
                words[i + 1] == pid) {
                found.push_back(static_cast<pid_t>(std::atol(entry->d_name)));
            }
        }
    }
    if (proc) {
        closedir(proc);
    }
    return found;
}

// True while a display-mode watcher of that parent still runs.
inline bool watcherOf(pid_t parent) {
    return !watchersOf(parent).empty();
}

// True when the process has gone entirely: not running and not a zombie.
inline bool processGone(pid_t pid) {
    return access(("/proc/" + std::to_string(pid)).c_str(), F_OK) != 0;
}

// How a child starts: which standard streams it gets closed, whether its
// standard error is read, and a shell line run in front of it (sh -c LINE
// CHILD ARGUMENT, so the line ends with exec "$0" "$@").
struct ChildOptions {
    const char* shellLine;
    bool closeStdin;
    bool closeStdout;
    bool closeStderr;
    bool captureStderr;
};

// A child program with its stdin and stdout (and maybe stderr) on pipes.
struct Child {
    pid_t pid;
    FILE* output;
    int input;
    FILE* errors;
};

inline Child startChild(const char* path, const char* argument, const ChildOptions& options = {}) {
    int ends[2], inputs[2], errors[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return {0, nullptr, -1, nullptr};
    }
    if (pipe2(inputs, O_CLOEXEC) != 0 || (options.captureStderr && pipe2(errors, O_CLOEXEC) != 0)) {
        close(ends[0]);
        close(ends[1]);
        return {0, nullptr, -1, nullptr};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_adddup2(&actions, inputs[0], 0);
    if (options.captureStderr) {
        posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    }
    if (options.closeStdin) {
        posix_spawn_file_actions_addclose(&actions, 0);
    }
    if (options.closeStdout) {
        posix_spawn_file_actions_addclose(&actions, 1);
    }
    if (options.closeStderr) {
        posix_spawn_file_actions_addclose(&actions, 2);
    }
    const char* shell = "/bin/sh";
    std::vector<char*> argv;
    if (options.shellLine) {
        argv = {const_cast<char*>(shell), const_cast<char*>("-c"), const_cast<char*>(options.shellLine),
                const_cast<char*>(path)};
    } else {
        argv = {const_cast<char*>(path)};
    }
    if (argument) {
        argv.push_back(const_cast<char*>(argument));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    int error = posix_spawn(&pid, options.shellLine ? shell : path, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    close(inputs[0]);
    if (options.captureStderr) {
        close(errors[1]);
    }
    if (error != 0) {
        close(ends[0]);
        close(inputs[1]);
        if (options.captureStderr) {
            close(errors[0]);
        }
        return {0, nullptr, -1, nullptr};
    }
    return {pid, options.closeStdout ? nullptr : fdopen(ends[0], "r"), inputs[1],
            options.captureStderr ? fdopen(errors[0], "r") : nullptr};
}

// Everything the child (and any watcher it started, which shares the stream)
// wrote on standard error, a line each; read to the end, once all have gone.
inline std::vector<std::string> errorLines(Child* child) {
    std::vector<std::string> lines;
    char line[512];
    while (child->errors && std::fgets(line, sizeof line, child->errors)) {
        line[std::strcspn(line, "\n")] = '\0';
        lines.push_back(line);
    }
    if (child->errors) {
        std::fclose(child->errors);
        child->errors = nullptr;
    }
    return lines;
}

// Lets a child that waits on its stdin go on.
inline void letGo(Child* child) {
    if (child->input >= 0) {
        // The child may have gone already; that must not end the test by SIGPIPE.
        signal(SIGPIPE, SIG_IGN);
        ssize_t written = write(child->input, "g", 1);
        (void)written;
        close(child->input);
        child->input = -1;
    }
}

// The child's first line of output (empty when it ends first).
inline std::string firstLine(const Child& child) {
    char line[256] = {};
    if (!child.output || !std::fgets(line, sizeof line, child.output)) {
        return "";
    }
    line[std::strcspn(line, "\n")] = '\0';
    return line;
}

// Waits for the child's end within a bound; kills it when the time is up.
// Returns the wait status, or -1 on a timeout.
inline int finishChild(Child* child, double seconds) {
    int status = 0;
    bool ended = false;
    for (int i = 0; i < seconds * 100 && !ended; ++i) {
        ended = waitpid(child->pid, &status, WNOHANG) == child->pid;
        if (!ended) {
            timespec delay = {0, 10000000};
            nanosleep(&delay, nullptr);
        }
    }
    if (!ended) {
        kill(child->pid, SIGKILL);
        waitpid(child->pid, &status, 0);
        status = -1;
    }
    if (child->output) {
        std::fclose(child->output);
        child->output = nullptr;
    }
    letGo(child);
    return status;
}

inline DEVMODEA blankMode() {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    return mode;
}

// The record the shell builds: size and depth, and a rate when asked for.
inline DEVMODEA requestFor(DWORD width, DWORD height, DWORD rate) {
    DEVMODEA mode = blankMode();
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | (rate ? DM_DISPLAYFREQUENCY : 0);
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = 24;
    mode.dmDisplayFrequency = rate;
    return mode;
}

// Starts the shell program and waits for its window; empty line on failure.
inline std::string startShell(Child* child, const ChildOptions& options = {}, const char* path = MODES_SHELL_CHILD_PATH,
                              const char* argument = nullptr) {
    *child = startChild(path, argument, options);
    return child->pid ? firstLine(*child) : "";
}

// Presses Escape through XTest until the program has gone (the key reaches
// whichever window has the focus, so repeat until the program's window has it).
inline int pressEscapeUntilGone(Display* display, Child* child) {
    KeyCode escape = XKeysymToKeycode(display, XK_Escape);
    for (int i = 0; i < 100; ++i) {
        int status = 0;
        if (waitpid(child->pid, &status, WNOHANG) == child->pid) {
            if (child->output) {
                std::fclose(child->output);
            }
            child->output = nullptr;
            letGo(child);
            return status;
        }
        XTestFakeKeyEvent(display, escape, True, CurrentTime);
        XTestFakeKeyEvent(display, escape, False, CurrentTime);
        XFlush(display);
        timespec delay = {0, 100000000};
        nanosleep(&delay, nullptr);
    }
    return finishChild(child, 0);
}

// One output as the server shows it.
struct OutputState {
    std::string mode;  // the mode's name, empty when the output is off
    int x, y;
    bool primary;
};

inline OutputState outputState(Display* display, const char* name) {
    OutputState state = {"", 0, 0, false};
    Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResources(display, root);
    RROutput primary = XRRGetOutputPrimary(display, root);
    for (int i = 0; resources && i < resources->noutput; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
        if (output && std::strcmp(output->name, name) == 0) {
            state.primary = resources->outputs[i] == primary;
            XRRCrtcInfo* crtc = output->crtc ? XRRGetCrtcInfo(display, resources, output->crtc) : nullptr;
            for (int j = 0; crtc && j < resources->nmode; ++j) {
                if (resources->modes[j].id == crtc->mode) {
                    state.mode = resources->modes[j].name;
                    state.x = crtc->x;
                    state.y = crtc->y;
                }
            }
            if (crtc) {
                XRRFreeCrtcInfo(crtc);
            }
        }
        if (output) {
            XRRFreeOutputInfo(output);
        }
    }
    if (resources) {
        XRRFreeScreenResources(resources);
    }
    return state;
}

// Runs one xrandr command line; true when it succeeded.
inline bool xrandr(const std::string& arguments) {
    return std::system(("xrandr " + arguments).c_str()) == 0;
}

// The shell's full-screen request, as the ready line reports it.
inline std::string readyLine(unsigned rate) {
    return "ready 1024x768 " + std::to_string(rate) + " Hz at 0,0-1024,768";
}

// The shell child with a copy of the watcher in a folder of its own, so that a
// test can take the watcher away.
struct PrivateCopy {
    std::string folder;
    std::string program;
    std::string watcher;
};

inline bool copyFile(const std::string& from, const std::string& to) {
    std::string command = "cp '" + from + "' '" + to + "'";
    return std::system(command.c_str()) == 0;
}

inline PrivateCopy privateCopy() {
    char pattern[] = "/tmp/modes-desktop.XXXXXX";
    PrivateCopy copy;
    if (!mkdtemp(pattern)) {
        return copy;
    }
    copy.folder = pattern;
    std::string source = MODES_SHELL_CHILD_PATH;
    std::string sourceFolder = source.substr(0, source.rfind('/'));
    copy.program = copy.folder + "/modes_shell_child";
    copy.watcher = copy.folder + "/display-mode-watcher";
    if (!copyFile(source, copy.program) || !copyFile(sourceFolder + "/display-mode-watcher", copy.watcher)) {
        copy.folder.clear();
    }
    return copy;
}

inline void removeCopy(const PrivateCopy& copy) {
    if (!copy.folder.empty()) {
        EXPECT_EQ(std::system(("rm -rf '" + copy.folder + "'").c_str()), 0) << "left behind: " << copy.folder;
    }
}

}  // namespace modes_support

using namespace modes_support;
