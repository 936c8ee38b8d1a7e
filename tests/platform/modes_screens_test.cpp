// Display modes on two kinds of server the desktop tests do not reach:
//   ScreenOnly*  a server without RandR (Xvfb -extension RANDR): the screen is
//                the one mode, at 60 Hz; it is listed, tested and "set"
//                without any change, other modes are refused, and Xlib never
//                prints that the extension is missing;
//   Rotated*     a screen turned left (Xephyr after xrandr -o left): sizes are
//                as the portrait monitor shows them, a change keeps the
//                rotation, and the desktop comes back turned as it was.
// Run each under its server (modes.cmake): the other fixture skips.

// gtest first: X11 headers define None, which gtest uses as a name.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "platform/linux/x11_internal.h"
#include "platform/win32.h"

namespace {

DEVMODEA blankMode() {
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    return mode;
}

// The record the shell builds for a size and depth, with a rate when given.
DEVMODEA sizeMode(DWORD width, DWORD height, DWORD bits, DWORD rate) {
    DEVMODEA mode = blankMode();
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | (rate ? DM_DISPLAYFREQUENCY : 0);
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    mode.dmDisplayFrequency = rate;
    return mode;
}

// Whether the server speaks RandR at all (asked without a RandR request).
bool serverHasRandr(Display* display) {
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(display, "RANDR", &opcode, &event, &error) != 0;
}

// Catches what the code under test writes on standard error, to a file.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved = dup(2);
        std::snprintf(path, sizeof path, "/tmp/modes-screens-stderr.XXXXXX");
        int fd = mkstemp(path);
        dup2(fd, 2);
        close(fd);
    }
    // Ends the capture and gives what was written.
    std::string finish() {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        std::string text;
        if (FILE* file = std::fopen(path, "r")) {
            char buffer[512];
            size_t got = 0;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
                text.append(buffer, got);
            }
            std::fclose(file);
        }
        unlink(path);
        return text;
    }

private:
    int saved = -1;
    char path[64] = {};
};

class ScreenOnly : public testing::Test {
protected:
    void SetUp() override {
        display = x11Display();
        ASSERT_NE(display, nullptr) << "run under tests/support/with-xvfb.sh with XVFB_ARGS=-extension RANDR";
        if (serverHasRandr(display)) {
            GTEST_SKIP() << "the server has RandR";
        }
        int screen = DefaultScreen(display);
        width = static_cast<DWORD>(DisplayWidth(display, screen));
        height = static_cast<DWORD>(DisplayHeight(display, screen));
        depth = static_cast<DWORD>(DefaultDepth(display, screen));
    }
    Display* display = nullptr;
    DWORD width = 0, height = 0, depth = 0;
};

TEST_F(ScreenOnly, TheScreenIsTheOneModeAt60HzAndNothingChangesOrComplains) {
    StderrCapture capture;
    for (DWORD which : {ENUM_CURRENT_SETTINGS, ENUM_REGISTRY_SETTINGS, DWORD(0)}) {
        DEVMODEA mode = blankMode();
        ASSERT_TRUE(EnumDisplaySettingsA(nullptr, which, &mode)) << which;
        EXPECT_EQ(mode.dmPelsWidth, width) << which;
        EXPECT_EQ(mode.dmPelsHeight, height) << which;
        EXPECT_EQ(mode.dmBitsPerPel, depth) << which;
        EXPECT_EQ(mode.dmDisplayFrequency, 60u) << which;
        EXPECT_TRUE(mode.dmFields & DM_DISPLAYFREQUENCY) << which;
    }
    DEVMODEA past = blankMode();
    EXPECT_FALSE(EnumDisplaySettingsA(nullptr, 1, &past)) << "one mode only";

    DEVMODEA listed = blankMode();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, 0, &listed));
    const struct {
        const char* name;
        DEVMODEA mode;
        LONG expected;
    } cases[] = {
        {"as listed", listed, DISP_CHANGE_SUCCESSFUL},
        {"size and depth", sizeMode(width, height, depth, 0), DISP_CHANGE_SUCCESSFUL},
        {"at 60 Hz", sizeMode(width, height, depth, 60), DISP_CHANGE_SUCCESSFUL},
        {"at 100 Hz", sizeMode(width, height, depth, 100), DISP_CHANGE_BADMODE},
        {"another size", sizeMode(width / 2, height / 2, depth, 0), DISP_CHANGE_BADMODE},
        {"another depth", sizeMode(width, height, depth == 16 ? 24 : 16, 0), DISP_CHANGE_BADMODE},
    };
    for (const auto& c : cases) {
        DEVMODEA mode = c.mode;
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), c.expected) << c.name;
        mode = c.mode;
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), c.expected) << c.name;
    }
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(width));
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), static_cast<int>(height));
    XSync(display, False);
    EXPECT_EQ(capture.finish(), "") << "nothing on standard error";
    EXPECT_EQ(DisplayWidth(display, DefaultScreen(display)), static_cast<int>(width)) << "the screen changed";
}

// The screen's output and CRTC as the server has them now.
struct CrtcNow {
    int width, height;  // as shown, from the CRTC
    Rotation rotation;
    int screenWidth, screenHeight;
};

CrtcNow crtcNow(Display* display) {
    CrtcNow now = {};
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    for (int i = 0; resources && i < resources->ncrtc; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[i]);
        if (crtc && crtc->mode != None) {
            now.width = static_cast<int>(crtc->width);
            now.height = static_cast<int>(crtc->height);
            now.rotation = crtc->rotation;
        }
        if (crtc) {
            XRRFreeCrtcInfo(crtc);
        }
    }
    if (resources) {
        XRRFreeScreenResources(resources);
    }
    XWindowAttributes root;
    XGetWindowAttributes(display, DefaultRootWindow(display), &root);
    now.screenWidth = root.width;
    now.screenHeight = root.height;
    return now;
}

class Rotated : public testing::Test {
protected:
    void SetUp() override {
        display = x11Display();
        ASSERT_NE(display, nullptr) << "run under tests/support/with-xephyr.sh with XEPHYR_ROTATE=left";
        if (!serverHasRandr(display)) {
            GTEST_SKIP() << "the server has no RandR";
        }
        desktop = crtcNow(display);
        if (desktop.rotation != RR_Rotate_90) {
            GTEST_SKIP() << "the screen is not turned left";
        }
        ASSERT_GT(desktop.height, desktop.width) << "a portrait monitor";
        depth = static_cast<DWORD>(DefaultDepth(display, DefaultScreen(display)));
    }
    void TearDown() override {
        if (display && desktop.rotation == RR_Rotate_90) {
            ChangeDisplaySettingsA(nullptr, 0);
        }
    }
    Display* display = nullptr;
    CrtcNow desktop = {};
    DWORD depth = 0;
};

TEST_F(Rotated, SizesAreThePortraitOnesAndAChangeKeepsTheTurn) {
    DEVMODEA current = blankMode();
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
    EXPECT_EQ(current.dmPelsWidth, static_cast<DWORD>(desktop.width));
    EXPECT_EQ(current.dmPelsHeight, static_cast<DWORD>(desktop.height));
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), desktop.width);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), desktop.height);

    // Every listed size is a mode of the output turned (width and height
    // swapped), in ascending shown width; the desktop's size is among them.
    std::set<std::pair<DWORD, DWORD>> turned;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    ASSERT_NE(resources, nullptr);
    for (int i = 0; i < resources->nmode; ++i) {
        turned.insert({resources->modes[i].height, resources->modes[i].width});
    }
    XRRFreeScreenResources(resources);
    DEVMODEA other = blankMode();
    bool sawDesktop = false;
    DWORD index = 0, previousWidth = 0;
    for (DEVMODEA mode = blankMode(); EnumDisplaySettingsA(nullptr, index, &mode); mode = blankMode(), ++index) {
        EXPECT_EQ(turned.count({mode.dmPelsWidth, mode.dmPelsHeight}), 1u)
            << index << ": " << mode.dmPelsWidth << "x" << mode.dmPelsHeight << " is no turned mode";
        EXPECT_GE(mode.dmPelsWidth, previousWidth) << index;
        previousWidth = mode.dmPelsWidth;
        bool isDesktop = mode.dmPelsWidth == current.dmPelsWidth && mode.dmPelsHeight == current.dmPelsHeight;
        sawDesktop |= isDesktop;
        if (!isDesktop && mode.dmPelsWidth < current.dmPelsWidth && mode.dmPelsHeight < current.dmPelsHeight &&
            other.dmPelsWidth == 0) {
            other = mode;
        }
    }
    EXPECT_EQ(index, turned.size()) << "each size once";
    EXPECT_TRUE(sawDesktop);
    ASSERT_NE(other.dmPelsWidth, 0u) << "no smaller mode to change to";

    // The size the shell asks for, as width by height of the portrait screen.
    DEVMODEA asked = sizeMode(current.dmPelsWidth, current.dmPelsHeight, depth, 0);
    EXPECT_EQ(ChangeDisplaySettingsA(&asked, CDS_TEST), DISP_CHANGE_SUCCESSFUL) << "the desktop's own size";
    DEVMODEA landscape = sizeMode(current.dmPelsHeight, current.dmPelsWidth, depth, 0);
    EXPECT_EQ(ChangeDisplaySettingsA(&landscape, CDS_TEST), DISP_CHANGE_BADMODE) << "the unturned size";

    ASSERT_EQ(ChangeDisplaySettingsA(&other, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    CrtcNow changed = crtcNow(display);
    EXPECT_EQ(changed.rotation, RR_Rotate_90) << "the change kept the turn";
    EXPECT_EQ(changed.width, static_cast<int>(other.dmPelsWidth));
    EXPECT_EQ(changed.height, static_cast<int>(other.dmPelsHeight));
    EXPECT_EQ(changed.screenWidth, static_cast<int>(other.dmPelsWidth));
    EXPECT_EQ(changed.screenHeight, static_cast<int>(other.dmPelsHeight));

    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    CrtcNow back = crtcNow(display);
    EXPECT_EQ(back.rotation, RR_Rotate_90) << "the desktop came back unturned";
    EXPECT_EQ(back.width, desktop.width);
    EXPECT_EQ(back.height, desktop.height);
    EXPECT_EQ(back.screenWidth, desktop.screenWidth);
    EXPECT_EQ(back.screenHeight, desktop.screenHeight);
}

}  // namespace
