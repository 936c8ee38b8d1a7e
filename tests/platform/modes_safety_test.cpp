// The display-mode safety net when the world around the program misbehaves,
// on Xorg with the dummy driver: monitors switched on or off while the program
// runs, a standard error whose reader has gone, and watchers that never say
// they are ready, end at once, or say ready and end. Each case runs the shell
// as the program does (modes_shell_child), with a private copy of the watcher
// or a stand-in script, and reads the server's state with XRandR directly.

// gtest first: X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/linux/x11_internal.h"
#include "platform/win32.h"
#include "tests/platform/modes_xorg_support.h"

namespace {

// The screen's width as the server shows it now.
int screenWidth(Display* display) {
    return serverState(display).screenWidth;
}

class Safety : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_XORG();
        display = x11Display();
        ASSERT_NE(display, nullptr) << "run under tests/support/with-xorg-dummy.sh";
        ASSERT_TRUE(atDesktopMode(display));
        copy = privateCopy();
        ASSERT_FALSE(copy.folder.empty());
    }
    void TearDown() override {
        if (child.pid > 0 && waitpid(child.pid, nullptr, WNOHANG) == 0) {
            kill(child.pid, SIGKILL);
            waitpid(child.pid, nullptr, 0);
        }
        if (display && !serverGone) {
            waitUntil(5, [&] { return child.pid == 0 || !watcherOf(child.pid); });
            xrandr("--output DUMMY1 --off --output DUMMY0 --mode 1024x768_60 --pos 0x0 --primary --fb 1024x768");
            xrandr("--delmode DUMMY1 1024x768_60 2>/dev/null");
            EXPECT_TRUE(waitForDesktopMode(display, 5));
        }
        removeCopy(copy);
    }
    // Replaces the private watcher by a shell script; each start of it adds a
    // line to the folder's "starts" file.
    void standInWatcher(const std::string& body) {
        std::ofstream script(copy.watcher, std::ios::trunc);
        script << "#!/bin/sh\necho started >>'" << copy.folder << "/starts'\n" << body << "\n";
        script.close();
        ASSERT_EQ(chmod(copy.watcher.c_str(), 0755), 0);
    }
    // How often the stand-in was started.
    int starts() {
        std::ifstream file(copy.folder + "/starts");
        int count = 0;
        for (std::string line; std::getline(file, line);) {
            ++count;
        }
        return count;
    }
    Display* display = nullptr;
    bool serverGone = false;
    Child child = {0, nullptr, -1, nullptr};
    PrivateCopy copy;
};

// ---- Monitors switched on or off while the program runs -----------------------

struct LayoutChange {
    const char* name;
    bool twoAtStart;     // DUMMY1 runs right of DUMMY0 before the program starts
    const char* during;  // the xrandr arguments run while the program runs
    bool sigkill;        // the program is killed (the watcher restores), else Escape
};

void PrintTo(const LayoutChange& change, std::ostream* out) {
    *out << change.name;
}

class LayoutChanged : public Safety, public testing::WithParamInterface<LayoutChange> {};

TEST_P(LayoutChanged, OnlyThePrimarysModeComesBackAndTheNewLayoutStays) {
    ASSERT_TRUE(xrandr("--addmode DUMMY1 1024x768_60"));
    if (GetParam().twoAtStart) {
        ASSERT_TRUE(xrandr("--output DUMMY1 --mode 1024x768_60 --right-of DUMMY0 --output DUMMY0 --primary"));
    }
    ChildOptions options = {};
    options.captureStderr = true;
    ASSERT_EQ(startShell(&child, options, copy.program.c_str()), readyLine(100));
    ASSERT_TRUE(xrandr(GetParam().during));
    XSync(display, False);
    OutputState primary = outputState(display, "DUMMY0"), other = outputState(display, "DUMMY1");
    ASSERT_EQ(primary.mode, "1024x768_100");
    int expectedWidth = other.mode.empty() ? 1024 : 2048;

    if (GetParam().sigkill) {
        kill(child.pid, SIGKILL);
        int status = finishChild(&child, 10);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << std::hex << status;
    } else {
        int status = pressEscapeUntilGone(display, &child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    }
    EXPECT_TRUE(waitUntil(5, [&] {
        OutputState primaryNow = outputState(display, "DUMMY0"), otherNow = outputState(display, "DUMMY1");
        return primaryNow.mode == "1024x768_60" && primaryNow.x == primary.x && primaryNow.y == primary.y &&
               otherNow.mode == other.mode && otherNow.x == other.x && otherNow.y == other.y &&
               screenWidth(display) == expectedWidth;
    })) << "DUMMY0 " << outputState(display, "DUMMY0").mode << " at " << outputState(display, "DUMMY0").x
        << ", DUMMY1 '" << outputState(display, "DUMMY1").mode << "' at " << outputState(display, "DUMMY1").x
        << ", screen " << screenWidth(display);
    EXPECT_TRUE(waitUntil(5, [&] { return !watcherOf(child.pid); }));
    std::vector<std::string> errors = errorLines(&child);
    EXPECT_TRUE(errors.empty()) << "no false alarm: " << testing::PrintToString(errors);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LayoutChanged,
    testing::Values(LayoutChange{"on_left_escape", false, "--output DUMMY1 --mode 1024x768_60 --left-of DUMMY0", false},
                    LayoutChange{"on_left_sigkill", false, "--output DUMMY1 --mode 1024x768_60 --left-of DUMMY0", true},
                    LayoutChange{"on_right_escape", false, "--output DUMMY1 --mode 1024x768_60 --right-of DUMMY0",
                                 false},
                    LayoutChange{"on_right_sigkill", false, "--output DUMMY1 --mode 1024x768_60 --right-of DUMMY0",
                                 true},
                    LayoutChange{"off_escape", true, "--output DUMMY1 --off", false},
                    LayoutChange{"off_sigkill", true, "--output DUMMY1 --off", true}),
    [](const testing::TestParamInfo<LayoutChange>& info) { return std::string(info.param.name); });

// The only monitor switched off while the program runs is the user's own
// act: it stays off, however the program ends, and no line calls it a
// failure to restore.
TEST_F(Safety, TheOnlyMonitorSwitchedOffStaysOffWithoutAnError) {
    for (bool sigkill : {false, true}) {
        SCOPED_TRACE(sigkill ? "sigkill" : "escape");
        ChildOptions options = {};
        options.captureStderr = true;
        ASSERT_EQ(startShell(&child, options, copy.program.c_str()), readyLine(100));
        ASSERT_TRUE(xrandr("--output DUMMY0 --off"));
        XSync(display, False);
        int status = 0;
        if (sigkill) {
            kill(child.pid, SIGKILL);
            status = finishChild(&child, 10);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << std::hex << status;
        } else {
            status = pressEscapeUntilGone(display, &child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
        }
        EXPECT_TRUE(waitUntil(5, [&] { return !watcherOf(child.pid); }));
        EXPECT_EQ(outputState(display, "DUMMY0").mode, "") << "the monitor was switched on again";
        std::vector<std::string> errors = errorLines(&child);
        EXPECT_TRUE(errors.empty()) << "no false alarm: " << testing::PrintToString(errors);
        child.pid = 0;
        ASSERT_TRUE(xrandr("--output DUMMY0 --mode 1024x768_60 --pos 0x0 --primary --fb 1024x768"));
        ASSERT_TRUE(waitForDesktopMode(display, 5));
    }
}

// Cursor positions are the primary's, read from a cached copy every frame; the
// copy follows RandR's change events as the message pump takes them.
TEST_F(Safety, CursorPositionsFollowThePrimaryWhenAMonitorIsSwitchedOnLeftOfIt) {
    auto pointerX = [&] {
        Window root, child;
        int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
        unsigned buttons = 0;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                      &buttons);
        return rootX;
    };
    ASSERT_TRUE(SetCursorPos(10, 10));
    ASSERT_EQ(pointerX(), 10);
    ASSERT_TRUE(xrandr("--addmode DUMMY1 1024x768_60"));
    ASSERT_TRUE(xrandr("--output DUMMY1 --mode 1024x768_60 --left-of DUMMY0 --output DUMMY0 --primary"));
    ASSERT_EQ(outputState(display, "DUMMY0").x, 1024);
    EXPECT_TRUE(waitUntil(5, [&] {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        SetCursorPos(10, 10);
        return pointerX() == 1034;
    })) << "the pointer went to root x " << pointerX();
    POINT point = {};
    ASSERT_TRUE(GetCursorPos(&point));
    EXPECT_EQ(point.x, 10);
}

// ---- A standard error whose reader has gone ---------------------------------------

TEST_F(Safety, AWarningToAPipeWithoutReaderComesAfterTheRestoreAndDoesNotEndTheProgram) {
    ChildOptions options = {};
    options.captureStderr = true;
    ASSERT_EQ(startShell(&child, options, copy.program.c_str()), readyLine(100));
    std::fclose(child.errors);  // nobody reads the program's standard error any more
    child.errors = nullptr;
    std::vector<pid_t> first = watchersOf(child.pid);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(unlink(copy.watcher.c_str()), 0);
    kill(first[0], SIGKILL);
    EXPECT_TRUE(waitForDesktopMode(display, 5)) << "the desktop's mode did not come back";
    timespec pause = {0, 300000000};
    nanosleep(&pause, nullptr);
    int status = 0;
    ASSERT_EQ(waitpid(child.pid, &status, WNOHANG), 0) << "the program ended, status " << std::hex << status;
    status = pressEscapeUntilGone(display, &child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
}

// ---- Watchers that misbehave ----------------------------------------------------

struct BadWatcher {
    const char* name;
    const char* body;   // the stand-in's script after its start is counted
    const char* ready;  // the shell's ready line, or null when either rate may come
    const char* cause;  // what the one line says
    int maxStarts;
};

void PrintTo(const BadWatcher& watcher, std::ostream* out) {
    *out << watcher.name;
}

class WithBadWatcher : public Safety, public testing::WithParamInterface<BadWatcher> {};

TEST_P(WithBadWatcher, TheDesktopsModeStaysOrComesBackWithOneLineThatSaysWhy) {
    standInWatcher(GetParam().body);
    ChildOptions options = {};
    options.captureStderr = true;
    std::string line = startShell(&child, options, copy.program.c_str());
    if (GetParam().ready) {
        EXPECT_EQ(line, GetParam().ready);
    } else {
        EXPECT_EQ(line.rfind("ready 1024x768 ", 0), 0u) << line;
    }
    EXPECT_TRUE(waitForDesktopMode(display, 5)) << "the desktop's mode is not back";
    timespec pause = {0, 500000000};
    nanosleep(&pause, nullptr);
    EXPECT_GE(starts(), 1);
    EXPECT_LE(starts(), GetParam().maxStarts) << "the watcher is started again and again";
    EXPECT_EQ(waitpid(child.pid, nullptr, WNOHANG), 0) << "the program runs on";
    int status = pressEscapeUntilGone(display, &child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    EXPECT_TRUE(atDesktopMode(display));
    std::vector<std::string> errors = errorLines(&child);
    ASSERT_EQ(errors.size(), 1u) << "one line per cause: " << testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("display-mode-watcher"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(GetParam().cause), std::string::npos) << errors[0];
}

INSTANTIATE_TEST_SUITE_P(
    Watchers, WithBadWatcher,
    testing::Values(
        // Waited for once, not once per candidate mode.
        BadWatcher{"never_ready", "exec sleep 30", "ready 1024x768 60 Hz at 0,0-1024,768",
                   "did not say it was ready", 1},
        BadWatcher{"ends_at_once", "exit 1", "ready 1024x768 60 Hz at 0,0-1024,768", "ended at start with status 1",
                   1},
        BadWatcher{"cannot_open_display", "exit 3", "ready 1024x768 60 Hz at 0,0-1024,768",
                   "cannot open the display", 1},
        // Replaced a few times at most, then the desktop's mode with one warning.
        BadWatcher{"ready_then_ends", "printf A >&3; exit 0", nullptr, "ended", 5}),
    [](const testing::TestParamInfo<BadWatcher>& info) { return std::string(info.param.name); });

TEST_F(Safety, ANonExecutableWatcherIsReportedSo) {
    ASSERT_EQ(chmod(copy.watcher.c_str(), 0644), 0);
    ChildOptions options = {};
    options.captureStderr = true;
    EXPECT_EQ(startShell(&child, options, copy.program.c_str()), readyLine(60));
    int status = pressEscapeUntilGone(display, &child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    std::vector<std::string> errors = errorLines(&child);
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("is not executable"), std::string::npos) << errors[0];
}

// ---- The server going away while the watcher connects ------------------------------

TEST_F(Safety, AServerThatGoesAwayWhileTheWatcherConnectsGivesOneLine) {
    const char* server = std::getenv("XORG_DUMMY_PID");
    ASSERT_NE(server, nullptr) << "with-xorg-dummy.sh exports the server's process id";
    // The stand-in ends the server, then fails as the watcher does without one.
    standInWatcher(std::string("kill -TERM ") + server + "; sleep 1; exit 3");
    ChildOptions options = {};
    options.captureStderr = true;
    serverGone = true;  // nothing is read back from a server that has gone
    startShell(&child, options, copy.program.c_str());
    int status = finishChild(&child, 20);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << std::hex << status;
    std::vector<std::string> errors = errorLines(&child);
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("Error: lost the connection to the X server", 0), 0u) << errors[0];
}

}  // namespace
