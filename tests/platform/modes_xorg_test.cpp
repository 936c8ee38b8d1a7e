// Display modes on a real Xorg with the dummy video driver
// (tests/platform/modes_xorg_dummy.conf): 1024x768 at 60, 120, 100 and 75 Hz
// and 800x600 at 100 Hz, the desktop starting at 1024x768, 60 Hz. The server's
// state is read back with XRandR directly, not through the layer.

// gtest first: X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include "platform/linux/x11_internal.h"
#include "platform/win32.h"
#include "tests/platform/modes_xorg_support.h"

namespace {

class ModesOnXorg : public testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_XORG();
        display = x11Display();
        ASSERT_NE(display, nullptr) << "run under tests/support/with-xorg-dummy.sh";
        ASSERT_TRUE(atDesktopMode(display)) << "the server does not start at 1024x768_60";
    }
    void TearDown() override {
        if (display) {
            ChangeDisplaySettingsA(nullptr, 0);
            EXPECT_TRUE(atDesktopMode(display)) << "a test left the display changed";
        }
    }
    Display* display = nullptr;
};

// Sets the primary output's CRTC to a mode by name from a connection of its
// own, as another program would; false when the server refuses.
bool setModeFromAnotherClient(const char* name) {
    Display* other = XOpenDisplay(nullptr);
    if (!other) {
        return false;
    }
    Window root = DefaultRootWindow(other);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(other, root);
    RROutput output = XRRGetOutputPrimary(other, root);
    XRROutputInfo* info = XRRGetOutputInfo(other, resources, output);
    RRMode mode = None;
    for (int i = 0; i < resources->nmode; ++i) {
        if (std::strcmp(resources->modes[i].name, name) == 0) {
            mode = resources->modes[i].id;
        }
    }
    Status status = mode == None ? RRSetConfigFailed
                                 : XRRSetCrtcConfig(other, resources, info->crtc, CurrentTime, 0, 0, mode,
                                                    RR_Rotate_0, &output, 1);
    XRRFreeOutputInfo(info);
    XRRFreeScreenResources(resources);
    XCloseDisplay(other);
    return status == RRSetConfigSuccess;
}

TEST_F(ModesOnXorg, TheScreenSizeFollowsAnotherClientsChangeWithoutAMessageLoop) {
    // The size is cached and RandR's events drop the copy; no message is
    // pumped here, so the layer must take those events in by itself.
    ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    ASSERT_TRUE(setModeFromAnotherClient("800x600_100"));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    ASSERT_TRUE(setModeFromAnotherClient("1024x768_60"));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
}

TEST_F(ModesOnXorg, AListedModeIsSetAfterAnotherClientChangedTheModeSinceTheListing) {
    // The listing shows the desktop's 60 Hz as the present mode; another
    // program then sets 100 Hz. Setting the listed 60 Hz record must change
    // the mode back, not take it as the one shown already.
    DEVMODEA sixty = blankMode();
    bool found = false;
    for (DWORD i = 0; !found && EnumDisplaySettingsA(nullptr, i, &sixty); ++i) {
        found = sixty.dmPelsWidth == 1024 && sixty.dmDisplayFrequency == 60;
    }
    ASSERT_TRUE(found);
    ASSERT_EQ(ChangeDisplaySettingsA(&sixty, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    ASSERT_TRUE(setModeFromAnotherClient("1024x768_100"));
    EXPECT_EQ(ChangeDisplaySettingsA(&sixty, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(serverState(display).mode.name, "1024x768_60");
    if (serverState(display).mode.name != "1024x768_60") {
        setModeFromAnotherClient("1024x768_60");
    }
}

TEST_F(ModesOnXorg, EnumeratesInAWindowsDriversOrderWithWholeRates) {
    // XRandR lists 1024x768 at 60, 120, 100, 75 Hz, then 800x600; a Windows
    // driver lists by width, height, then rate. The modelines run at 99.66,
    // 59.92, 74.90, 99.97 and 119.80 Hz.
    ASSERT_EQ(serverModes(display).size(), 5u) << "the config offers five modes";
    struct Listed {
        DWORD width, height, rate;
    } expected[] = {{800, 600, 100}, {1024, 768, 60}, {1024, 768, 75}, {1024, 768, 100}, {1024, 768, 120}};
    DWORD index = 0;
    for (const Listed& want : expected) {
        DEVMODEA mode = blankMode();
        ASSERT_TRUE(EnumDisplaySettingsA(nullptr, index, &mode)) << index;
        EXPECT_EQ(mode.dmPelsWidth, want.width) << index;
        EXPECT_EQ(mode.dmPelsHeight, want.height) << index;
        EXPECT_EQ(mode.dmDisplayFrequency, want.rate) << index;
        EXPECT_EQ(mode.dmBitsPerPel, 24u);
        EXPECT_EQ(mode.dmDisplayFlags, 0u);
        ++index;
    }
    DEVMODEA past = blankMode();
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, index, &past));
}

TEST_F(ModesOnXorg, CurrentSettingsAreTheDesktopsMode) {
    DEVMODEA current = blankMode();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
    EXPECT_EQ(current.dmPelsWidth, 1024u);
    EXPECT_EQ(current.dmPelsHeight, 768u);
    EXPECT_EQ(current.dmDisplayFrequency, 60u);
    EXPECT_EQ(current.dmBitsPerPel, 24u);
}

TEST_F(ModesOnXorg, TestChecksWithoutChanging) {
    struct Case {
        DWORD width, height, rate;
        LONG expected;
    } cases[] = {
        {1024, 768, 60, DISP_CHANGE_SUCCESSFUL}, {1024, 768, 75, DISP_CHANGE_SUCCESSFUL},
        {1024, 768, 100, DISP_CHANGE_SUCCESSFUL}, {1024, 768, 120, DISP_CHANGE_SUCCESSFUL},
        {1024, 768, 0, DISP_CHANGE_SUCCESSFUL},  {800, 600, 100, DISP_CHANGE_SUCCESSFUL},
        {800, 600, 0, DISP_CHANGE_SUCCESSFUL},   {1024, 768, 85, DISP_CHANGE_BADMODE},
        {1024, 768, 99, DISP_CHANGE_BADMODE},    {800, 600, 60, DISP_CHANGE_BADMODE},
        {640, 480, 0, DISP_CHANGE_BADMODE},
    };
    for (const Case& c : cases) {
        DEVMODEA mode = requestFor(c.width, c.height, c.rate);
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), c.expected) << c.width << "x" << c.height << "@" << c.rate;
    }
    DEVMODEA deeper = requestFor(1024, 768, 100);
    deeper.dmBitsPerPel = 32;
    EXPECT_EQ(ChangeDisplaySettingsA(&deeper, CDS_TEST), DISP_CHANGE_BADMODE);
    EXPECT_TRUE(atDesktopMode(display));
}

TEST_F(ModesOnXorg, FullscreenTakesEffectAndNullBringsTheDesktopBack) {
    // Enumerated records, as the shell passes them, at each rate in turn.
    for (DWORD wanted : {100u, 120u, 75u}) {
        DEVMODEA chosen = blankMode();
        for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &chosen); ++i) {
            if (chosen.dmPelsWidth == 1024 && chosen.dmDisplayFrequency == wanted) {
                break;
            }
        }
        ASSERT_EQ(chosen.dmDisplayFrequency, wanted);
        ASSERT_EQ(ChangeDisplaySettingsA(&chosen, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL) << wanted;
        ServerState state = serverState(display);
        EXPECT_EQ(state.mode.name, "1024x768_" + std::to_string(wanted));
        EXPECT_EQ(state.screenWidth, 1024);

        DEVMODEA current = blankMode(), desktop = blankMode();
        ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
        ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &desktop));
        EXPECT_EQ(current.dmDisplayFrequency, wanted);
        EXPECT_EQ(desktop.dmDisplayFrequency, 60u);

        EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
        EXPECT_TRUE(atDesktopMode(display)) << wanted;
        EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);  // twice is harmless
        EXPECT_TRUE(atDesktopMode(display));
    }
}

TEST_F(ModesOnXorg, HandBuiltRecordsAreMatchedByValue) {
    DEVMODEA seventyFive = requestFor(1024, 768, 75);
    ASSERT_EQ(ChangeDisplaySettingsA(&seventyFive, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(serverState(display).mode.name, "1024x768_75");
    // Without a rate at the present size the present mode stays.
    DEVMODEA anyRate = requestFor(1024, 768, 0);
    ASSERT_EQ(ChangeDisplaySettingsA(&anyRate, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(serverState(display).mode.name, "1024x768_75");
    DEVMODEA missing = requestFor(1024, 768, 85);
    EXPECT_EQ(ChangeDisplaySettingsA(&missing, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    EXPECT_EQ(serverState(display).mode.name, "1024x768_75");
}

TEST_F(ModesOnXorg, AnotherSizeResizesTheScreenAndBack) {
    DEVMODEA small = requestFor(800, 600, 0);
    ASSERT_EQ(ChangeDisplaySettingsA(&small, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    ServerState state = serverState(display);
    EXPECT_EQ(state.mode.name, "800x600_100");
    EXPECT_EQ(state.screenWidth, 800);
    EXPECT_EQ(state.screenHeight, 600);
    // From one changed mode to another, still back to the first desktop.
    DEVMODEA large = requestFor(1024, 768, 120);
    ASSERT_EQ(ChangeDisplaySettingsA(&large, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    state = serverState(display);
    EXPECT_EQ(state.mode.name, "1024x768_120");
    EXPECT_EQ(state.screenWidth, 1024);
    ASSERT_EQ(ChangeDisplaySettingsA(&small, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(atDesktopMode(display));
}

// How a child that set 100 Hz ends, and who puts the mode back.
struct Ending {
    const char* how;
    int signalToSend;     // 0: the child ends by itself
    bool restoresItself;  // the mode is back the moment the child has gone
    int expectedSignal;   // the signal that ends it, or 0 for an exit
    int expectedStatus;   // its exit status when it exits
    int errorLines;       // lines it writes on stderr, -1 when not ours to count
};

void PrintTo(const Ending& ending, std::ostream* out) {
    *out << ending.how;
}

class ModesAfterChildEnds : public ModesOnXorg, public testing::WithParamInterface<Ending> {};

TEST_P(ModesAfterChildEnds, TheDesktopModeComesBack) {
    const Ending& ending = GetParam();
    ChildOptions options = {};
    options.captureStderr = true;
    Child child = startChild(MODES_CHILD_PATH, ending.how, options);
    ASSERT_NE(child.pid, 0);
    std::string line = firstLine(child);
    if (line != "changed") {
        finishChild(&child, 5);
        FAIL() << "the child did not set the mode";
    }
    EXPECT_EQ(serverState(display).mode.name, "1024x768_100");
    if (ending.signalToSend) {
        kill(child.pid, ending.signalToSend);
    }
    letGo(&child);
    int status = finishChild(&child, 10);
    ASSERT_NE(status, -1) << "the child did not end";
    if (ending.expectedSignal) {
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == ending.expectedSignal) << std::hex << status;
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == ending.expectedStatus) << std::hex << status;
    }
    if (ending.restoresItself) {
        EXPECT_TRUE(atDesktopMode(display)) << "the child's own tear-down did not restore";
    }
    EXPECT_TRUE(waitForDesktopMode(display, 5)) << serverState(display).mode.name;
    // The watcher ends with its parent, so nothing is left waiting.
    waitUntil(5, [&] { return !watcherOf(child.pid); });
    EXPECT_FALSE(watcherOf(child.pid));
    // The watcher restores silently; a lost connection is one line of ours.
    std::vector<std::string> errors = errorLines(&child);
    if (ending.errorLines >= 0) {
        EXPECT_EQ(static_cast<int>(errors.size()), ending.errorLines) << testing::PrintToString(errors);
    }
    if (ending.errorLines == 1 && !errors.empty()) {
        EXPECT_EQ(errors[0].rfind("Error: lost the connection to the X server", 0), 0u) << errors[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Endings, ModesAfterChildEnds,
                         testing::Values(Ending{"term", SIGTERM, true, 0, 0, 0}, Ending{"exit", 0, true, 0, 3, 0},
                                         Ending{"kill", SIGKILL, false, SIGKILL, 0, 0},
                                         Ending{"abort", 0, false, SIGABRT, 0, 0},
                                         Ending{"lost-connection", 0, false, 0, 1, 1},
                                         Ending{"x-error", 0, false, 0, 1, -1}),
                         [](const testing::TestParamInfo<Ending>& info) {
                             std::string name = info.param.how;
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace

#ifdef MODES_SHELL_CHILD_PATH

namespace {

TEST_F(ModesOnXorg, ShellSwitchesTo100HzAndEscapeBringsTheDesktopBack) {
    int eventBase, errorBase, major, minor;
    ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));
    Child child;
    std::string line = startShell(&child);
    if (line.rfind("ready", 0) != 0) {
        finishChild(&child, 5);
        FAIL() << "the shell did not open its window";
    }
    EXPECT_EQ(line, "ready 1024x768 100 Hz at 0,0-1024,768");
    EXPECT_EQ(serverState(display).mode.name, "1024x768_100");
    int status = pressEscapeUntilGone(display, &child);
    ASSERT_NE(status, -1) << "Escape did not end the shell";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    EXPECT_TRUE(atDesktopMode(display)) << "destroyAppWindow did not restore";
}

TEST_F(ModesOnXorg, ShellClosesOnSigtermAndBringsTheDesktopBack) {
    Child child;
    std::string line = startShell(&child);
    if (line.rfind("ready", 0) != 0) {
        finishChild(&child, 5);
        FAIL() << "the shell did not open its window";
    }
    EXPECT_EQ(serverState(display).mode.name, "1024x768_100");
    kill(child.pid, SIGTERM);
    int status = finishChild(&child, 10);
    ASSERT_NE(status, -1) << "SIGTERM did not end the shell";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << std::hex << status;
    EXPECT_TRUE(atDesktopMode(display)) << "the shell's tear-down did not restore";
}

}  // namespace

#endif

namespace {

// Modes added to the output for one test and removed again afterwards.
class ModesWithAddedTimings : public ModesOnXorg {
protected:
    void TearDown() override {
        if (display) {
            removeAddedModes();
        }
        ModesOnXorg::TearDown();
    }

    // Takes the added modes off the output and out of the server.
    void removeAddedModes() {
        RROutput output = XRRGetOutputPrimary(display, DefaultRootWindow(display));
        for (RRMode mode : added) {
            XRRDeleteOutputMode(display, output, mode);
            XRRDestroyMode(display, mode);
        }
        added.clear();
        XSync(display, False);
    }

    // Adds a mode 480 lines high with 500 lines in all (by default 640 wide
    // in 800); false when the server refuses.
    bool addMode(const char* name, unsigned long dotClock, unsigned long flags, unsigned width = 640) {
        XRRModeInfo info = {};
        info.width = width;
        info.height = 480;
        info.dotClock = dotClock;
        info.hSyncStart = width + 16;
        info.hSyncEnd = width + 112;
        info.hTotal = width + 160;
        info.vSyncStart = 490;
        info.vSyncEnd = 492;
        info.vTotal = 500;
        info.name = const_cast<char*>(name);
        info.nameLength = static_cast<unsigned>(std::strlen(name));
        info.modeFlags = flags;
        RRMode mode = XRRCreateMode(display, DefaultRootWindow(display), &info);
        if (!mode) {
            return false;
        }
        added.push_back(mode);
        XRRAddOutputMode(display, XRRGetOutputPrimary(display, DefaultRootWindow(display)), mode);
        XSync(display, False);
        return true;
    }

    std::vector<RRMode> added;
};

// The 640x480 records the layer enumerates, in its order.
std::vector<DEVMODEA> enumerated640() {
    std::vector<DEVMODEA> found;
    DEVMODEA mode = blankMode();
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i, mode = blankMode()) {
        if (mode.dmPelsWidth == 640) {
            found.push_back(mode);
        }
    }
    return found;
}

TEST_F(ModesWithAddedTimings, RatesRoundToTheNearestHertzAndFollowTheScanFlags) {
    // 800 x 500 totals: 24 MHz is exactly 60 frames a second. One mode at a
    // time, since modes of equal rate are listed once.
    struct Case {
        const char* name;
        unsigned long dotClock;
        unsigned long flags;
        DWORD rate;
        DWORD displayFlags;
    } cases[] = {
        {"t-exact", 24000000, 0, 60, 0},
        {"t-below", 23980000, 0, 60, 0},           // 59.95 Hz
        {"t-above", 24019000, 0, 60, 0},           // 60.05 Hz
        {"t-half-up", 23800000, 0, 60, 0},         // 59.50 Hz
        {"t-half-down", 23799000, 0, 59, 0},       // 59.4975 Hz
        {"t-interlaced", 24000000, RR_Interlace, 120, DM_INTERLACED},  // fields, not frames
        {"t-double-scan", 24000000, RR_DoubleScan, 30, 0},             // every line twice
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(addMode(c.name, c.dotClock, c.flags)) << c.name;
        std::vector<DEVMODEA> found = enumerated640();
        ASSERT_EQ(found.size(), 1u) << c.name;
        EXPECT_EQ(found[0].dmDisplayFrequency, c.rate) << c.name;
        EXPECT_EQ(found[0].dmDisplayFlags, c.displayFlags) << c.name;
        // The enumerated record finds its own mode.
        EXPECT_EQ(ChangeDisplaySettingsA(&found[0], CDS_TEST), DISP_CHANGE_SUCCESSFUL) << c.name;
        removeAddedModes();
    }
}

TEST_F(ModesWithAddedTimings, EqualKeysAreListedOnceAndInterlacedAfterProgressive) {
    // Added in this order; listed by rate, progressive first, 59.95 Hz once
    // with 60.00 Hz (the first added stands for both).
    ASSERT_TRUE(addMode("t-75", 30000000, 0));
    ASSERT_TRUE(addMode("t-60i", 12000000, RR_Interlace));
    ASSERT_TRUE(addMode("t-60", 24000000, 0));
    ASSERT_TRUE(addMode("t-59.95", 23980000, 0));
    ASSERT_TRUE(addMode("t-50", 20000000, 0));
    std::vector<DEVMODEA> found = enumerated640();
    ASSERT_EQ(found.size(), 4u);
    DWORD rates[] = {50, 60, 60, 75};
    DWORD flags[] = {0, 0, DM_INTERLACED, 0};
    for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].dmDisplayFrequency, rates[i]) << i;
        EXPECT_EQ(found[i].dmDisplayFlags, flags[i]) << i;
    }
    EXPECT_EQ(found[1].dmReserved1, static_cast<DWORD>(added[2])) << "not the first of the two 60 Hz modes";
    // The 640 modes come before every wider one.
    DEVMODEA first = blankMode();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &first));
    EXPECT_EQ(first.dmPelsWidth, 640u);

    DEVMODEA interlaced = requestFor(640, 480, 60);
    interlaced.dmFields |= DM_DISPLAYFLAGS;
    interlaced.dmDisplayFlags = DM_INTERLACED;
    EXPECT_EQ(ChangeDisplaySettingsA(&interlaced, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    interlaced.dmFields &= ~DM_DISPLAYFREQUENCY;
    interlaced.dmDisplayFrequency = 75;  // ignored without its field
    EXPECT_EQ(ChangeDisplaySettingsA(&interlaced, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    interlaced = requestFor(640, 480, 75);
    interlaced.dmFields |= DM_DISPLAYFLAGS;
    interlaced.dmDisplayFlags = DM_INTERLACED;  // interlaced at 75 Hz is not offered
    EXPECT_EQ(ChangeDisplaySettingsA(&interlaced, CDS_TEST), DISP_CHANGE_BADMODE);
}

}  // namespace

namespace {

TEST_F(ModesWithAddedTimings, AListedModeTestsAsTheServerOffersItNow) {
    // A test or change of a listed record may reuse the listing; taking the
    // mode off the output (or giving it back) after the listing must show in
    // the answer.
    ASSERT_TRUE(addMode("t-60", 24000000, 0));
    std::vector<DEVMODEA> found = enumerated640();
    ASSERT_EQ(found.size(), 1u);
    RROutput output = XRRGetOutputPrimary(display, DefaultRootWindow(display));
    struct Step {
        const char* name;
        bool offered;
        DWORD flags;
        LONG expected;
    };
    const Step steps[] = {
        {"as listed", true, CDS_TEST, DISP_CHANGE_SUCCESSFUL},
        {"taken off the output", false, CDS_TEST, DISP_CHANGE_BADMODE},
        {"and set", false, CDS_FULLSCREEN, DISP_CHANGE_BADMODE},
        {"given back", true, CDS_TEST, DISP_CHANGE_SUCCESSFUL},
    };
    bool offered = true;
    for (const Step& step : steps) {
        if (step.offered != offered) {
            if (step.offered) {
                XRRAddOutputMode(display, output, added[0]);
            } else {
                XRRDeleteOutputMode(display, output, added[0]);
            }
            XSync(display, False);
            offered = step.offered;
        }
        EXPECT_EQ(ChangeDisplaySettingsA(&found[0], step.flags), step.expected) << step.name;
    }
    EXPECT_TRUE(atDesktopMode(display)) << serverState(display).mode.name;
}

TEST_F(ModesWithAddedTimings, AChangeTheServerRefusesFailsAndLeavesTheDesktopAlone) {
    // Wider than the largest screen the server allows: the resize is refused
    // with an X error, which must come back as a result, not end the process.
    int minWidth, minHeight, maxWidth, maxHeight;
    ASSERT_TRUE(XRRGetScreenSizeRange(display, DefaultRootWindow(display), &minWidth, &minHeight, &maxWidth,
                                      &maxHeight));
    ASSERT_LT(maxWidth, 65000);
    ASSERT_TRUE(addMode("t-too-wide", 200000000, 0, static_cast<unsigned>(maxWidth) + 8));
    DEVMODEA tooWide = requestFor(static_cast<DWORD>(maxWidth) + 8, 480, 0);
    // Offered, but the test answers as the change does.
    EXPECT_EQ(ChangeDisplaySettingsA(&tooWide, CDS_TEST), DISP_CHANGE_FAILED);
    EXPECT_EQ(ChangeDisplaySettingsA(&tooWide, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_TRUE(atDesktopMode(display)) << serverState(display).mode.name;
    // And the layer still works afterwards.
    DEVMODEA hundred = requestFor(1024, 768, 100);
    EXPECT_EQ(ChangeDisplaySettingsA(&hundred, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(serverState(display).mode.name, "1024x768_100");
}

}  // namespace
