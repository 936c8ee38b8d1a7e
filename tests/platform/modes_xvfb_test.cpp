// Display modes on Xvfb: one XRandR output whose modes carry no timings, so
// every rate reads 0 Hz. Enumeration, current settings and CDS_TEST.

// gtest first: X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "platform/linux/modes/crtc_config.h"
#include "platform/linux/modes/watcher_protocol.h"
#include "platform/linux/x11_internal.h"
#include "platform/win32.h"

namespace {

// Compares what EnumDisplaySettingsA and ChangeDisplaySettingsA report with what the X server says
// about itself. The fixture reads size and depth through Xlib before each test, so those expected
// values do not come from the functions being tested. Enumeration walks the indexes until the
// first refusal; the tests of changes use a null mode, a record filled by ENUM_CURRENT_SETTINGS or
// one built by hand. In a request, dmFields decides which members count.
constexpr DWORD kAllFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFREQUENCY | DM_DISPLAYFLAGS;

// Zeroed apart from dmSize, which Win32 wants the caller to fill in, so a nonzero value found
// after a call was put there by that call.
DEVMODEA blankMode() {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    return mode;
}

// The record the shell builds when no rate is asked for.
DEVMODEA sizeAndDepth(DWORD width, DWORD height, DWORD bits) {
    DEVMODEA mode = blankMode();
    // The rate bit stays clear, so the zero in dmDisplayFrequency is not a request for 0 Hz.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    return mode;
}

class ModesOnXvfb : public testing::Test {
protected:
    // A failed ASSERT here keeps gtest from running the test body, so the tests use display
    // without checking it again.
    void SetUp() override {
        display = x11Display();
        ASSERT_NE(display, nullptr) << "run under tests/support/with-xvfb.sh";
        screenWidth = static_cast<DWORD>(DisplayWidth(display, DefaultScreen(display)));
        screenHeight = static_cast<DWORD>(DisplayHeight(display, DefaultScreen(display)));
        depth = static_cast<DWORD>(DefaultDepth(display, DefaultScreen(display)));
    }
    Display* display = nullptr;
    DWORD screenWidth = 0, screenHeight = 0, depth = 0;
};

TEST_F(ModesOnXvfb, EnumeratesTheOutputsModesWithZeroRates) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->noutput, 1);
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[0]);
    ASSERT_NE(output, nullptr);
    // Copied out because the next call frees the record it lives in.
    int serverCount = output->nmode;
    XRRFreeOutputInfo(output);
    XRRFreeScreenResources(resources);

    DWORD index = 0;
    bool sawScreenSize = false;
    // The record is blanked for each index, so a member left unfilled does not carry the previous
    // mode's value. With three modes, indexes 0 to 2 succeed and 3 is refused, which leaves index
    // at 3, the count compared below.
    for (DEVMODEA mode = blankMode(); EnumDisplaySettingsA(nullptr, index, &mode); mode = blankMode(), ++index) {
        EXPECT_EQ(mode.dmFields, kAllFields) << index;
        EXPECT_EQ(mode.dmBitsPerPel, depth) << index;
        EXPECT_EQ(mode.dmDisplayFrequency, 0u) << index;
        EXPECT_EQ(mode.dmDisplayFlags, 0u) << index;
        EXPECT_EQ(mode.dmSize, sizeof(DEVMODEA)) << index;
        EXPECT_EQ(mode.dmDriverExtra, 0u) << index;
        sawScreenSize |= mode.dmPelsWidth == screenWidth && mode.dmPelsHeight == screenHeight;
    }
    EXPECT_EQ(static_cast<int>(index), serverCount);
    EXPECT_TRUE(sawScreenSize);

    DEVMODEA past = blankMode();
    // index still holds the first refused value; the second call goes far past it, and neither may
    // write dmFields.
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, index, &past));
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0x7fffffff, &past));
    EXPECT_EQ(past.dmFields, 0u);
}

TEST_F(ModesOnXvfb, CurrentSettingsAreTheScreensMode) {
    // No test here switches to a different mode, so the stored settings must equal the current
    // ones.
    for (DWORD which : {ENUM_CURRENT_SETTINGS, ENUM_REGISTRY_SETTINGS}) {
        DEVMODEA mode = blankMode();
        ASSERT_TRUE(EnumDisplaySettingsA(nullptr, which, &mode));
        EXPECT_EQ(mode.dmFields, kAllFields);
        EXPECT_EQ(mode.dmPelsWidth, screenWidth);
        EXPECT_EQ(mode.dmPelsHeight, screenHeight);
        EXPECT_EQ(mode.dmBitsPerPel, depth);
        EXPECT_EQ(mode.dmDisplayFrequency, 0u);
    }
}

TEST_F(ModesOnXvfb, BadArgumentsAreRefused) {
    DEVMODEA mode = blankMode();
    EXPECT_FALSE(EnumDisplaySettingsA("\\\\.\\DISPLAY2", 0, &mode));
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 0, nullptr));
    DEVMODEA current = blankMode();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
    // The mode itself is valid, so the refusal must come from the flags.
    EXPECT_EQ(ChangeDisplaySettingsA(&current, 0x80), DISP_CHANGE_BADFLAGS);
    // A null mode is "back to the desktop": nothing to do, nothing to test.
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

TEST_F(ModesOnXvfb, TestFindsOfferedModesOnly) {
    DEVMODEA current = blankMode();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));

    struct Case {
        const char* name;
        DEVMODEA mode;
        LONG expected;
    };
    DEVMODEA withZeroRate = sizeAndDepth(screenWidth, screenHeight, depth);
    withZeroRate.dmFields |= DM_DISPLAYFREQUENCY;
    DEVMODEA withDefaultRate = withZeroRate;
    withDefaultRate.dmDisplayFrequency = 1;  // "the default rate", as on Windows
    DEVMODEA withRate = withZeroRate;
    withRate.dmDisplayFrequency = 60;
    DEVMODEA sizeOnly = sizeAndDepth(screenWidth, screenHeight, 0);
    // Drops the depth bit as well, so the 0 in dmBitsPerPel must be ignored and not matched as a
    // depth.
    sizeOnly.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    DEVMODEA interlaced = current;
    interlaced.dmDisplayFlags = DM_INTERLACED;
    DEVMODEA staleId = current;  // keeps the stashed mode id, but asks for another size
    staleId.dmPelsWidth = screenWidth + 8;
    DEVMODEA nothing = blankMode();  // no fields: the current mode

    // The other depth is 24 on a 16-bit screen and 16 otherwise, so it differs from the real one
    // in either case. The other size adds 8 to the width: a 1024-wide screen is asked for 1032,
    // which must not be among the server's modes.
    const Case cases[] = {
        {"as enumerated", current, DISP_CHANGE_SUCCESSFUL},
        {"size and depth", sizeAndDepth(screenWidth, screenHeight, depth), DISP_CHANGE_SUCCESSFUL},
        {"zero rate", withZeroRate, DISP_CHANGE_SUCCESSFUL},
        {"default rate", withDefaultRate, DISP_CHANGE_SUCCESSFUL},
        {"size only", sizeOnly, DISP_CHANGE_SUCCESSFUL},
        {"no fields", nothing, DISP_CHANGE_SUCCESSFUL},
        {"a rate Xvfb cannot tell", withRate, DISP_CHANGE_BADMODE},
        {"another depth", sizeAndDepth(screenWidth, screenHeight, depth == 16 ? 24 : 16), DISP_CHANGE_BADMODE},
        {"another size", sizeAndDepth(screenWidth + 8, screenHeight, depth), DISP_CHANGE_BADMODE},
        {"interlaced", interlaced, DISP_CHANGE_BADMODE},
        {"stale mode id", staleId, DISP_CHANGE_BADMODE},
    };
    for (const Case& c : cases) {
        DEVMODEA mode = c.mode;
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), c.expected) << c.name;
    }
}

TEST_F(ModesOnXvfb, SettingTheCurrentModeChangesNothing) {
    DEVMODEA current = blankMode();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
    // Without CDS_TEST this is a real request, so the settings are read again afterwards to show
    // that the size stayed.
    EXPECT_EQ(ChangeDisplaySettingsA(&current, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    DEVMODEA after = blankMode();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &after));
    EXPECT_EQ(after.dmPelsWidth, current.dmPelsWidth);
    EXPECT_EQ(after.dmPelsHeight, current.dmPelsHeight);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
}

// What a watcher run to its end gave: its exit status and what it said.
struct WatcherEnd {
    int status = -1;  // -1: it did not end in time
    std::string said;
};

// Starts the watcher copied next to this test with the given desktop to come
// back to, waits for its ready byte, then closes the socket as a program that
// ends without restoring, and waits (ten seconds at most) for it to end.
WatcherEnd runWatcherToItsEnd(const char* displayName, const CrtcConfig& desktop) {
    WatcherEnd end;
    char self[4096] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return end;
    std::string watcher = std::string(self, size_t(length));
    watcher = watcher.substr(0, watcher.rfind('/') + 1) + kWatcherFileName;
    char config[512];
    if (!formatCrtcConfig(desktop, config, sizeof config)) return end;
    int sockets[2], errors[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0 || pipe2(errors, O_CLOEXEC) != 0) return end;
    std::string parent = std::to_string(getpid());
    pid_t pid = fork();
    if (pid == 0) {
        dup2(sockets[1], kWatcherSocketFd);
        dup2(errors[1], 2);
        execl(watcher.c_str(), kWatcherFileName, kWatcherDisplayOption, displayName, kWatcherParentOption,
              parent.c_str(), kWatcherSocketOption, kWatcherSocketFdText, kWatcherRestoreOption, config,
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(sockets[1]);
    close(errors[1]);
    pollfd ready = {sockets[0], POLLIN, 0};
    char byte = 0;
    bool saidReady = poll(&ready, 1, 10000) == 1 && read(sockets[0], &byte, 1) == 1 && byte == kWatcherReady;
    close(sockets[0]);  // the program is gone, its mode still set
    int status = 0;
    for (int tries = 0; tries < 10000 && waitpid(pid, &status, WNOHANG) == 0; ++tries) {
        timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (saidReady && WIFEXITED(status)) {
        end.status = WEXITSTATUS(status);
    }
    char text[1024];
    for (ssize_t got; (got = read(errors[0], text, sizeof text)) > 0;) end.said.append(text, size_t(got));
    close(errors[0]);
    return end;
}

// A restore the server refuses (a screen beyond its largest size; the request
// has no reply, so the refusal comes as a protocol error later) is reported as
// failed, with one line; the same desktop as now is a restore that works.
TEST_F(ModesOnXvfb, TheWatcherReportsARestoreTheServerRefuses) {
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    ASSERT_NE(resources, nullptr);
    ASSERT_GE(resources->ncrtc, 1);
    CrtcConfig now = {};
    bool haveNow = readCrtcConfig(display, resources, resources->crtcs[0], &now);
    XRRFreeScreenResources(resources);
    ASSERT_TRUE(haveNow);
    int minWidth, minHeight, maxWidth, maxHeight;
    ASSERT_TRUE(XRRGetScreenSizeRange(display, DefaultRootWindow(display), &minWidth, &minHeight, &maxWidth, &maxHeight));
    ASSERT_LT(maxWidth, 32767) << "no screen size to refuse on this server";
    const char* displayName = DisplayString(display);

    const struct {
        const char* what;
        int screenWidth;
        int status;
        bool saysWhy;
    } cases[] = {
        {"the desktop as it is", now.screenWidth, kWatcherExitRestored, false},
        {"a screen wider than the server allows", 32767, kWatcherExitRestoreFailed, true},
    };
    for (const auto& c : cases) {
        CrtcConfig desktop = now;
        desktop.screenWidth = c.screenWidth;
        WatcherEnd end = runWatcherToItsEnd(displayName, desktop);
        EXPECT_EQ(end.status, c.status) << c.what << "; it said: " << end.said;
        if (c.saysWhy) {
            EXPECT_EQ(end.said, std::string(kWatcherFileName) + ": could not restore the desktop's display mode\n")
                << c.what;
        } else {
            EXPECT_EQ(end.said, "") << c.what;
        }
        EXPECT_EQ(static_cast<DWORD>(DisplayWidth(display, DefaultScreen(display))), screenWidth) << c.what;
    }
}

}  // namespace
