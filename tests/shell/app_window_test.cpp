// Opening and closing the window: the calls made, their order, and every failure path.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "shell/app_settings.h"
#include "shell/app_window.h"
#include "shell/message_loop.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/platform_double.h"

namespace {

// A key handler that is not the default, to see it replaced.
int32_t otherKeyHandler(HWND, UINT, WPARAM, LPARAM) {
    return 5;
}

// A frame handler that is not the default.
void otherFrameHandler() {}

}  // namespace

// A full start in its order: cursor, class, window, DC, format, focus, mode, counter, context, GL, GLEW.
TEST_F(ShellTest, CreateRunsItsStepsInOrder) {
    appSettings.refreshRate = 0;
    ASSERT_EQ(createAppWindow("test", 0), 1);

    const char* const order[] = {
        "ShowCursor(FALSE)",
        "GetSystemMetrics(SM_CXSCREEN)",
        "GetSystemMetrics(SM_CYSCREEN)",
        "GetDeviceCaps(BITSPIXEL)",
        "ReleaseDC(desktop)",
        "RegisterClassA(\"test\", style 0x23, icon none, brush set)",
        "CreateWindowExA(ex 0x40008, \"test\", \"test\", style 0x96000000, 0, 0, 1280, 1024)",
        "DefWindowProcA(WM_CREATE, 0, 0)",
        "GetDC(window 0)",
        "ChoosePixelFormat(flags 0x25, color 32, alpha 0, depth 16, stencil 0, accum 0)",
        "DescribePixelFormat(1, 40)",
        "SetPixelFormat(1)",
        "SetFocus(window 0)",
        "MoveWindow(0, 0, 1280, 1024, no repaint)",
        "ChangeDisplaySettingsA(1280x1024x32, CDS_FULLSCREEN)",
        "QueryPerformanceFrequency",
        "wglCreateContext",
        "wglMakeCurrent(context)",
        "glViewport(0, 0, 1280, 1024)",
        "glPixelStorei(GL_UNPACK_ALIGNMENT, 1)",
        "glPixelStorei(GL_PACK_ALIGNMENT, 1)",
        "glewInit",
    };
    int at = 0;
    for (const char* line : order) {
        int found = findCall(line, at);
        ASSERT_GE(found, 0) << "missing or out of order: " << line << "\n" << callLog();
        at = found + 1;
    }
    EXPECT_EQ(countCallsStartingWith("ShowCursor"), 1);
    EXPECT_EQ(platformDouble.cursorDisplayCount, -1);
    EXPECT_EQ(shellState.window, lastDoubleWindow());
    EXPECT_NE(shellState.deviceContext, nullptr);
    EXPECT_EQ(shellState.renderContext, platformDouble.currentContext);
    EXPECT_EQ(shellState.counterFrequency, 1000000);
    EXPECT_EQ(platformDouble.focus, shellState.window);
    EXPECT_EQ(platformDouble.unpackAlignment, 1);
    EXPECT_EQ(platformDouble.packAlignment, 1);
    EXPECT_EQ(platformDouble.classes[0].windowClass.lpfnWndProc, &appWindowProc);
    EXPECT_EQ(platformDouble.classes[0].windowClass.hInstance, platformDouble.instance);
    EXPECT_EQ(platformDouble.heldDeviceContexts, 1) << "only the window's own DC stays held";
}

namespace {

// A driver's format with the given flags (beyond window and OpenGL) and buffer sizes.
PIXELFORMATDESCRIPTOR offeredFormat(DWORD flags, BYTE color, BYTE alpha, BYTE depth, BYTE stencil, BYTE accum) {
    PIXELFORMATDESCRIPTOR f = {};
    f.nSize = sizeof f;
    f.nVersion = 1;
    f.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | flags;
    f.iPixelType = PFD_TYPE_RGBA;
    f.cColorBits = color;
    f.cAlphaBits = alpha;
    f.cDepthBits = depth;
    f.cStencilBits = stencil;
    f.cAccumBits = accum;
    return f;
}

struct FormatCase {
    const char* name;
    uint32_t flags, bitsPerPixel, alphaBits, depthBits, stencilBits, accumBits;
    int format;  // the driver's format the window ends up with
};

const FormatCase formatCases[] = {
    {"single buffered", 0, 24, 0, 16, 0, 0, 1},
    {"double buffered", PFD_DOUBLEBUFFER, 24, 0, 16, 0, 0, 2},
    {"low 8 bits of the colour depth", PFD_DOUBLEBUFFER, 0x118, 0, 16, 0, 0, 2},
    {"32-bit colour", PFD_DOUBLEBUFFER, 32, 0, 16, 0, 0, 3},
    {"deeper depth buffer", PFD_DOUBLEBUFFER, 24, 0, 24, 0, 0, 3},
    {"stencil", PFD_DOUBLEBUFFER, 24, 0, 16, 8, 0, 3},
    {"alpha", PFD_DOUBLEBUFFER, 24, 8, 16, 0, 0, 4},
    {"stereo with accumulation", PFD_DOUBLEBUFFER | PFD_STEREO, 24, 0, 16, 0, 64, 5},
};

}  // namespace

// The window gets the driver's first format with every buffer the settings ask for.
TEST_F(ShellTest, WindowGetsTheFormatTheSettingsAskFor) {
    for (const FormatCase& c : formatCases) {
        SCOPED_TRACE(c.name);
        resetShellRecords();
        platformDouble.offeredFormats = {
            offeredFormat(0, 24, 0, 16, 0, 0),
            offeredFormat(PFD_DOUBLEBUFFER, 24, 0, 16, 0, 0),
            offeredFormat(PFD_DOUBLEBUFFER, 32, 0, 24, 8, 0),
            offeredFormat(PFD_DOUBLEBUFFER, 32, 8, 24, 8, 0),
            offeredFormat(PFD_DOUBLEBUFFER | PFD_STEREO, 32, 8, 24, 8, 64),
        };
        appSettings.fullscreen = false;
        appSettings.pixelFormatFlags = c.flags;
        appSettings.bitsPerPixel = c.bitsPerPixel;
        appSettings.alphaBits = c.alphaBits;
        appSettings.depthBits = c.depthBits;
        appSettings.stencilBits = c.stencilBits;
        appSettings.accumBits = c.accumBits;
        ASSERT_EQ(createAppWindow("test", 0), 1) << callLog();
        EXPECT_EQ(platformDouble.windows[0].pixelFormat, c.format);
        EXPECT_EQ(countCalls("SetPixelFormat(" + std::to_string(c.format) + ")"), 1) << callLog();
        EXPECT_EQ(destroyAppWindow(), 1);
    }
}

// An icon identifier loads that icon into the class; the title names the class and the window.
TEST_F(ShellTest, IconAndTitleFollowTheArguments) {
    appSettings.fullscreen = false;
    ASSERT_EQ(createAppWindow("demo", 7), 1);
    EXPECT_EQ(countCalls("LoadIconA(7)"), 1);
    EXPECT_EQ(countCalls("RegisterClassA(\"demo\", style 0x23, icon set, brush set)"), 1) << callLog();
    EXPECT_EQ(platformDouble.windows[0].caption, "demo");
}

// Windowed: not topmost, covers the desktop area, no mode change at start or end.
TEST_F(ShellTest, WindowedModeLeavesTheDisplayAlone) {
    appSettings.fullscreen = false;
    appSettings.screenWidth = 640;
    appSettings.screenHeight = 480;
    appSettings.refreshRate = 100;
    addDisplayMode(640, 480, 32, 100);
    ASSERT_EQ(createAppWindow("test", 0), 1);

    EXPECT_EQ(platformDouble.windows[0].exStyle, WS_EX_APPWINDOW);
    EXPECT_EQ(platformDouble.windows[0].rect.left, 0);
    EXPECT_EQ(platformDouble.windows[0].rect.top, 0);
    EXPECT_EQ(platformDouble.windows[0].rect.right, 640);
    EXPECT_EQ(platformDouble.windows[0].rect.bottom, 480);
    EXPECT_EQ(countCallsStartingWith("MoveWindow"), 0);
    EXPECT_EQ(countCallsStartingWith("EnumDisplaySettingsA"), 0);
    EXPECT_EQ(appSettings.refreshRate, 100u);

    EXPECT_EQ(destroyAppWindow(), 1);
    EXPECT_EQ(countCallsStartingWith("ChangeDisplaySettingsA"), 0);
    EXPECT_EQ(platformDouble.modeChanges, 0);
}

// A refused class: the message box, 0, nothing created; cursor hidden, defaults installed.
TEST_F(ShellTest, FailedRegistrationShowsMessageBox) {
    platformDouble.failRegisterClass = true;
    AppCallbacks others = {otherKeyHandler, otherFrameHandler};
    setAppCallbacks(&others);

    EXPECT_EQ(createAppWindow("test", 0), 0);
    EXPECT_EQ(platformDouble.messageBoxes, 1);
    EXPECT_EQ(platformDouble.messageBoxText, "Failed To Register The Window Class.");
    EXPECT_EQ(platformDouble.messageBoxCaption, "Error");
    EXPECT_EQ(platformDouble.messageBoxType, MB_OK | MB_ICONERROR);
    EXPECT_EQ(countCalls("MessageBoxA(null, \"Failed To Register The Window Class.\", \"Error\", 0x10)"), 1);
    EXPECT_EQ(countCallsStartingWith("CreateWindowExA"), 0);
    EXPECT_EQ(platformDouble.cursorDisplayCount, -1);
    EXPECT_EQ(shellState.callbacks.keyHandler, &defaultKeyHandler);
    EXPECT_EQ(shellState.callbacks.frameHandler, &defaultFrameHandler);
}

// Handlers installed before the window opens give way to the defaults.
TEST_F(ShellTest, CreateReplacesEarlierCallbacksWithDefaults) {
    AppCallbacks others = {otherKeyHandler, otherFrameHandler};
    setAppCallbacks(&others);
    ASSERT_EQ(createAppWindow("test", 0), 1);
    EXPECT_EQ(shellState.callbacks.keyHandler, &defaultKeyHandler);
    EXPECT_EQ(shellState.callbacks.frameHandler, &defaultFrameHandler);
}

// A second window in the same process fails at registration, with the message box.
TEST_F(ShellTest, SecondCreateFailsAtRegistration) {
    ASSERT_EQ(createAppWindow("test", 0), 1);
    HWND first = shellState.window;
    EXPECT_EQ(createAppWindow("test", 0), 0);
    EXPECT_EQ(platformDouble.messageBoxes, 1);
    EXPECT_EQ(platformDouble.windows.size(), 1u);
    EXPECT_EQ(shellState.window, first);
}

// No window: 0 at once, nothing is asked of the missing window and no mode is set.
TEST_F(ShellTest, FailedWindowCreationReturnsEarly) {
    platformDouble.failCreateWindow = true;
    EXPECT_EQ(createAppWindow("test", 0), 0);
    EXPECT_EQ(shellState.window, nullptr);
    EXPECT_EQ(shellState.deviceContext, nullptr);
    EXPECT_EQ(lastCallStartingWith("").rfind("CreateWindowExA", 0), 0u) << callLog();
    EXPECT_EQ(countCallsStartingWith("ChangeDisplaySettingsA"), 0);
    EXPECT_EQ(platformDouble.heldDeviceContexts, 0);

    // Nothing to release; the display is put back all the same.
    EXPECT_EQ(destroyAppWindow(), 1);
    EXPECT_EQ(lastCallStartingWith("ChangeDisplaySettingsA"), "ChangeDisplaySettingsA(null, 0)");
}

namespace {

struct ContextFailure {
    const char* name;
    bool PlatformDouble::*failure;
    bool contextKept;  // renderContext holds a created context afterwards
};

const ContextFailure contextFailures[] = {
    {"ChoosePixelFormat", &PlatformDouble::failChoosePixelFormat, false},
    {"SetPixelFormat", &PlatformDouble::failSetPixelFormat, false},
    {"CreateContext", &PlatformDouble::failCreateContext, false},
    {"MakeCurrent", &PlatformDouble::failMakeCurrent, true},
};

// Names the case in test output.
void PrintTo(const ContextFailure& c, std::ostream* os) {
    *os << c.name;
}

class ContextFailureTest : public ShellTest, public ::testing::WithParamInterface<ContextFailure> {};

}  // namespace

// Any failure on the way to a current context gives 0 before GL is touched; the mode
// already set stays for destroyAppWindow to restore.
TEST_P(ContextFailureTest, ReturnsZeroBeforeGl) {
    const ContextFailure& c = GetParam();
    platformDouble.*(c.failure) = true;
    EXPECT_EQ(createAppWindow("test", 0), 0);
    EXPECT_EQ(countCallsStartingWith("glViewport"), 0) << callLog();
    EXPECT_EQ(countCallsStartingWith("glewInit"), 0);
    EXPECT_EQ(countCallsStartingWith("ChangeDisplaySettingsA(1280x1024x32, CDS_FULLSCREEN)"), 1);
    EXPECT_EQ(shellState.renderContext != nullptr, c.contextKept);
    EXPECT_EQ(platformDouble.currentContext, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Failures, ContextFailureTest, ::testing::ValuesIn(contextFailures),
                         [](const ::testing::TestParamInfo<ContextFailure>& info) { return info.param.name; });

// Context never created: deleting the missing context fails, so 0 and the DC stays held.
TEST_F(ShellTest, DestroyAfterFailedContextCreationReturnsZero) {
    platformDouble.failCreateContext = true;
    ASSERT_EQ(createAppWindow("test", 0), 0);
    HDC dc = shellState.deviceContext;
    ASSERT_NE(dc, nullptr);

    EXPECT_EQ(destroyAppWindow(), 0);
    EXPECT_EQ(countCalls("ChangeDisplaySettingsA(null, 0)"), 1) << "the mode is restored first";
    EXPECT_EQ(countCalls("wglDeleteContext(null)"), 1);
    EXPECT_EQ(countCallsStartingWith("ReleaseDC(window"), 0);
    EXPECT_EQ(shellState.deviceContext, dc);
    EXPECT_EQ(platformDouble.heldDeviceContexts, 1);
    EXPECT_EQ(platformDouble.currentModeIndex, -1);
    EXPECT_EQ(platformDouble.currentMode.dmDisplayFrequency, 60u);
}

// Context created but not made current: destroyAppWindow still deletes it.
TEST_F(ShellTest, DestroyAfterFailedMakeCurrentDeletesTheContext) {
    platformDouble.failMakeCurrent = true;
    ASSERT_EQ(createAppWindow("test", 0), 0);
    ASSERT_NE(shellState.renderContext, nullptr);
    platformDouble.failMakeCurrent = false;

    EXPECT_EQ(destroyAppWindow(), 1);
    EXPECT_TRUE(platformDouble.liveContexts.empty());
    EXPECT_EQ(shellState.renderContext, nullptr);
    EXPECT_EQ(shellState.deviceContext, nullptr);
    EXPECT_EQ(platformDouble.heldDeviceContexts, 0);
}

// A clean close: mode back, context released and deleted, DC released, fields null.
TEST_F(ShellTest, DestroyReleasesInReverseOrder) {
    addDisplayMode(1280, 1024, 32, 100);
    appSettings.refreshRate = 100;
    ASSERT_EQ(createAppWindow("test", 0), 1);
    EXPECT_EQ(platformDouble.currentModeIndex, 0);
    int start = static_cast<int>(platformDouble.calls.size());

    EXPECT_EQ(destroyAppWindow(), 1);
    int restore = findCall("ChangeDisplaySettingsA(null, 0)", start);
    int release = findCall("wglMakeCurrent(null)", start);
    int remove = findCall("wglDeleteContext(context)", start);
    int releaseDc = findCall("ReleaseDC(window 0)", start);
    EXPECT_GE(restore, 0) << callLog();
    EXPECT_GT(release, restore);
    EXPECT_GT(remove, release);
    EXPECT_GT(releaseDc, remove);
    EXPECT_EQ(platformDouble.currentModeIndex, -1);
    EXPECT_EQ(shellState.renderContext, nullptr);
    EXPECT_EQ(shellState.deviceContext, nullptr);
    EXPECT_EQ(platformDouble.heldDeviceContexts, 0);
    EXPECT_TRUE(platformDouble.liveContexts.empty());
    EXPECT_EQ(platformDouble.windows.size(), 1u) << "the window lives on";
    EXPECT_EQ(platformDouble.cursorDisplayCount, -1) << "the cursor stays hidden";

    // Nothing left: a second call releases nothing and answers 1.
    EXPECT_EQ(destroyAppWindow(), 1);
    EXPECT_EQ(countCallsStartingWith("wglDeleteContext"), 1);
}

namespace {

struct DestroyFailure {
    const char* name;
    bool PlatformDouble::*failure;
};

const DestroyFailure destroyFailures[] = {
    {"MakeNoneCurrent", &PlatformDouble::failMakeCurrentNone},
    {"DeleteContext", &PlatformDouble::failDeleteContext},
};

// Names the case in test output.
void PrintTo(const DestroyFailure& c, std::ostream* os) {
    *os << c.name;
}

class DestroyFailureTest : public ShellTest, public ::testing::WithParamInterface<DestroyFailure> {};

}  // namespace

// A failing release returns 0 at once and leaves both handles as they are.
TEST_P(DestroyFailureTest, ReturnsZeroAndKeepsHandles) {
    ASSERT_EQ(createAppWindow("test", 0), 1);
    HDC dc = shellState.deviceContext;
    HGLRC context = shellState.renderContext;
    platformDouble.*(GetParam().failure) = true;

    EXPECT_EQ(destroyAppWindow(), 0);
    EXPECT_EQ(shellState.deviceContext, dc);
    EXPECT_EQ(shellState.renderContext, context);
    EXPECT_EQ(countCallsStartingWith("ReleaseDC(window"), 0);
    EXPECT_EQ(platformDouble.currentModeIndex, -1) << "the mode is back regardless";
}

INSTANTIATE_TEST_SUITE_P(Failures, DestroyFailureTest, ::testing::ValuesIn(destroyFailures),
                         [](const ::testing::TestParamInfo<DestroyFailure>& info) { return info.param.name; });

namespace {

struct SwapCase {
    const char* name;
    int32_t request;
    bool extensionPresent;
    bool glewFails;
    bool managed;  // interval read and set at start, restored at the end
};

const SwapCase swapCases[] = {
    {"RequestTwoLeavesIntervalAlone", 2, true, false, false},
    {"RequestZeroWithExtension", 0, true, false, true},
    {"RequestOneWithExtension", 1, true, false, true},
    {"RequestZeroWithoutExtension", 0, false, false, false},
    {"RequestZeroWhenGlewFails", 0, true, true, false},
};

// Names the case in test output.
void PrintTo(const SwapCase& c, std::ostream* os) {
    *os << c.name;
}

class SwapIntervalTest : public ShellTest, public ::testing::WithParamInterface<SwapCase> {};

}  // namespace

// The interval is saved, set and restored exactly when asked for and offered.
TEST_P(SwapIntervalTest, SavesSetsAndRestores) {
    const SwapCase& c = GetParam();
    appSettings.swapInterval = c.request;
    platformDouble.swapControlPresent = c.extensionPresent;
    platformDouble.failGlewInit = c.glewFails;
    platformDouble.swapInterval = 3;  // the driver's own

    ASSERT_EQ(createAppWindow("test", 0), 1);
    if (c.managed) {
        EXPECT_EQ(shellState.savedSwapInterval, 3);
        EXPECT_EQ(platformDouble.swapInterval, c.request);
        int get = findCall("wglGetSwapIntervalEXT");
        int set = findCall("wglSwapIntervalEXT(" + std::to_string(c.request) + ")");
        EXPECT_GE(get, 0) << callLog();
        EXPECT_GT(set, get);
    } else {
        EXPECT_EQ(countCallsStartingWith("wglGetSwapIntervalEXT"), 0);
        EXPECT_EQ(countCallsStartingWith("wglSwapIntervalEXT"), 0);
    }

    int start = static_cast<int>(platformDouble.calls.size());
    ASSERT_EQ(destroyAppWindow(), 1);
    EXPECT_EQ(platformDouble.swapInterval, 3);
    if (c.managed) {
        int restore = findCall("wglSwapIntervalEXT(3)", start);
        EXPECT_GE(restore, 0) << callLog();
        EXPECT_LT(restore, findCall("wglMakeCurrent(null)", start)) << "restored while still current";
    } else {
        EXPECT_EQ(countCallsStartingWith("wglSwapIntervalEXT"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Intervals, SwapIntervalTest, ::testing::ValuesIn(swapCases),
                         [](const ::testing::TestParamInfo<SwapCase>& info) { return info.param.name; });
