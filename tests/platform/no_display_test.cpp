// The layer without an X server: every call fails cleanly, posted messages
// still flow, and the counter and message box need no display.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/x11_display_failure.h"
#include "tests/platform/platform_test_support.h"

namespace {

// Runs the whole suite once with DISPLAY unset and once with a display that
// does not exist (a typo in DISPLAY must not crash either).
class NoDisplayTest : public testing::TestWithParam<const char*> {
protected:
    // Runs before each case, ahead of the body's first x11Display() call. A null parameter removes
    // DISPLAY; the last argument of setenv makes it replace a value inherited from the shell.
    void SetUp() override {
        if (GetParam()) {
            setenv("DISPLAY", GetParam(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
};

TEST_P(NoDisplayTest, WindowAndGlCallsFail) {
    ASSERT_EQ(x11Display(), nullptr);
    // The case runs once per parameter, so within one process the counter gives each run its own
    // class name, no-display-0 and then no-display-1; Win32 refuses to register a name twice.
    static int serial = 0;
    std::string name = "no-display-" + std::to_string(serial++);
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = loggingWindowProc;
    windowClass.lpszClassName = name.c_str();
    EXPECT_NE(RegisterClassA(&windowClass), 0) << "classes need no display";
    EXPECT_EQ(CreateWindowExA(0, name.c_str(), "x", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                              nullptr, nullptr),
              nullptr);

    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 0);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 0);
    // Not checked for null: whatever handle comes back, the calls below must fail with it and not
    // crash.
    HDC desktopDc = GetDC(GetDesktopWindow());
    EXPECT_EQ(GetDeviceCaps(desktopDc, BITSPIXEL), 0);
    PIXELFORMATDESCRIPTOR pfd = {};
    pfd.nSize = sizeof pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.cColorBits = 24;
    EXPECT_EQ(ChoosePixelFormat(desktopDc, &pfd), 0);
    EXPECT_EQ(wglCreateContext(desktopDc), nullptr);
    EXPECT_FALSE(wglMakeCurrent(desktopDc, nullptr));
    EXPECT_FALSE(SwapBuffers(desktopDc));
    EXPECT_FALSE(wglUseFontBitmapsA(desktopDc, 0, 256, 1));
    EXPECT_FALSE(platformHasSwapControl());
    EXPECT_FALSE(wglSwapIntervalEXT(0));

    POINT point = {};
    EXPECT_FALSE(GetCursorPos(&point));
    EXPECT_FALSE(SetCursorPos(1, 1));
    RECT rect = {};
    EXPECT_FALSE(GetWindowRect(GetDesktopWindow(), &rect));
    EXPECT_EQ(SetFocus(GetDesktopWindow()), nullptr);
    // ShowCursor returns its counter after the change, so no starting value need be known: if
    // hiding gives -1, showing must give 0. The pair also leaves the counter where it was.
    int count = ShowCursor(FALSE);
    EXPECT_EQ(ShowCursor(TRUE), count + 1);
}

TEST_P(NoDisplayTest, ConnectionIsTriedOnceWithOneLineNamingDisplayAndCause) {
    std::string expected = GetParam() ? "Error: cannot open the X display \"" + std::string(GetParam()) +
                                            "\": no X server answers there\n"
                                      : "Error: cannot open an X display: DISPLAY is not set (for example DISPLAY=:0)\n";
    // The connection is tried once per process, and the other cases of this
    // program have tried it already: the first try is watched in a fresh
    // process (the thread-safe style starts the program again for the case).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs SetUp again, so DISPLAY is set before its first try. It calls
    // x11Display() twice and GetSystemMetrics once, and the captured text must equal the one line
    // exactly, so a second report would fail the case. The text is written back to stderr for
    // gtest to show, and the exit code carries the verdict, 0 for a match and 1 otherwise.
    EXPECT_EXIT(
        {
            testing::internal::CaptureStderr();
            bool failed = x11Display() == nullptr && x11Display() == nullptr && GetSystemMetrics(SM_CXSCREEN) == 0;
            std::string output = testing::internal::GetCapturedStderr();
            std::fputs(output.c_str(), stderr);
            std::exit(failed && output == expected ? 0 : 1);
        },
        testing::ExitedWithCode(0), "")
        << "one try, one line: " << expected;
}

TEST_P(NoDisplayTest, PostedMessagesStillArrive) {
    PostMessageA(nullptr, 0x0400, 5, 6);
    // The exit code -1 travels in WM_QUIT's unsigned wParam, so it is cast back to int for the
    // comparison below.
    PostQuitMessage(-1);
    MSG msg = {};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, 0x0400u);
    EXPECT_EQ(msg.wParam, 5u);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(static_cast<int>(msg.wParam), -1);
    // WM_QUIT must arrive once only; a leftover could also reach the next parameter's run in the
    // same process.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

INSTANTIATE_TEST_SUITE_P(Displays, NoDisplayTest, testing::Values(nullptr, ":4711"));

// Calls the reporting function directly, without a connection attempt, so many names can be tried
// in one process.
TEST(DisplayFailureTest, NamesTheCauseForEachKindOfName) {
    struct Case {
        const char* name;
        const char* cause;
    };
    const Case cases[] = {
        {nullptr, "DISPLAY is not set"},
        {"", "DISPLAY is not set"},
        {"garbage", "not a display name"},
        {":", "not a display name"},
        {":1.x", "not a display name"},
        {":x", "not a display name"},
        {"host::0", "not a display name"},
        {":4711", "no X server answers there"},
        {":4711.0", "no X server answers there"},
        {"unix:4711", "no X server answers there"},
        {"unix/:4711", "no X server answers there"},
        {"localhost:4711", "no X server answers there"},
        {"/nonexistent/socket:0", "no X server answers there"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(unset)");
        testing::internal::CaptureStderr();
        x11ReportOpenFailure(c.name);
        std::string line = testing::internal::GetCapturedStderr();
        EXPECT_EQ(line.rfind("Error: ", 0), 0u) << line;
        EXPECT_NE(line.find(c.cause), std::string::npos) << line;
        // Null and empty names have nothing to quote, and building a std::string from null is
        // undefined.
        if (c.name && c.name[0]) {
            EXPECT_NE(line.find(std::string("\"") + c.name + "\""), std::string::npos) << "names the display: " << line;
        }
        // The first newline must be the last character. For empty output both sides would be npos
        // and agree, but the prefix check above catches that.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
    }
}

TEST(CounterTest, CountsNanosecondsOfTheMonotonicClock) {
    LARGE_INTEGER frequency = {};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(frequency.QuadPart, 1000000000LL);
    LARGE_INTEGER before = {}, after = {};
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    timespec pause = {0, 2000000};
    nanosleep(&pause, nullptr);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    // At 1000000000 ticks per second one tick is a nanosecond, so the 2 ms pause must add at least
    // 2000000. There is no upper bound because the scheduler may wake the process later.
    EXPECT_GE(after.QuadPart - before.QuadPart, 2000000LL);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
    EXPECT_FALSE(QueryPerformanceFrequency(nullptr));
}

TEST(MessageBoxTest, WritesCaptionAndTextAsOneLineOnStandardError) {
    testing::internal::CaptureStderr();
    // MB_OK offers a single button, so IDOK is the answer though nobody can press it.
    int answer = MessageBoxA(nullptr, "Failed To Register The Window Class.", "Error", MB_OK | MB_ICONERROR);
    std::string output = testing::internal::GetCapturedStderr();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(output, "Error: Failed To Register The Window Class.\n");
}

}  // namespace
