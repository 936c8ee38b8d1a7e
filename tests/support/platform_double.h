#pragma once

// A scripted stand-in for the platform declared in platform/linux/win32_api.h,
// chosen at link time (target platform_double) in place of platform_linux.
// All of its state lives in the one record platformDouble; a test scripts the
// record (modes, counter, cursor, failures, queued messages), runs the code
// under test and reads the record and its call log back. resetPlatformDouble
// puts everything back to the defaults listed below.
//
// Defaults: a desktop of 1280x1024x32 at 60 Hz and no other listed mode, no
// failures, counter at 0 with a frequency of 1000000, cursor at (0, 0), swap
// control present with an interval of 1, an empty message queue.
//
// Behaviour worth knowing:
// - CreateWindowExA sends WM_CREATE to the class's window procedure before it
//   returns, as the platform does.
// - PeekMessageA first calls peekHook (when set), then returns the oldest queued
//   message; the quit message comes only once the queue is otherwise empty.
//   After peekLimit calls it returns WM_QUIT on its own and sets
//   peekLimitReached, so a loop that never ends fails a test instead of hanging.
// - SendMessageA and DispatchMessageA call the window procedure of the target
//   window directly; TranslateMessage generates no character messages.
// - WGLEW_EXT_swap_control is true only when swapControlPresent is set and
//   glewInit has succeeded, which needs a current context.
// - wglCreateContext fails on a device context without a pixel format.
// - ChangeDisplaySettingsA accepts a listed mode (an exact copy of the
//   enumerated record, or one that matches its size, depth and, when the record
//   asks for one, its rate) with that mode's testResult, and the desktop mode;
//   anything else gives DISP_CHANGE_BADMODE. CDS_FULLSCREEN and flags 0 make an
//   accepted mode current; a null mode restores the desktop (registry) mode.
// - The GL and GLEW functions the shell calls (glViewport, glPixelStorei,
//   glFinish, glewInit) are defined here too, so the tests need no libGL.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

// One mode the display lists, with what CDS_TEST (and a switch to it) reports.
struct ScriptedMode {
    DEVMODEA mode;
    LONG testResult;
};

// A message waiting in the thread's queue.
struct QueuedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

constexpr int platformDoubleMaxWindows = 8;
constexpr int platformDoubleMaxClasses = 8;

// A registered window class.
struct DoubleWindowClass {
    std::string name;
    WNDCLASSA windowClass;
};

// A created window: its class's procedure, its rectangle and its device context.
struct DoubleWindow {
    std::string className;
    std::string caption;
    DWORD exStyle;
    DWORD style;
    WNDPROC windowProc;
    RECT rect;
    int pixelFormat;  // of its device context; 0 = none set yet
};

struct PlatformDouble {
    // Every call made, one line each, e.g. "ChangeDisplaySettingsA(1024x768x32@100, CDS_TEST)".
    std::vector<std::string> calls;

    // Failure switches.
    bool failRegisterClass;
    bool failCreateWindow;
    bool failChoosePixelFormat;
    bool failSetPixelFormat;
    bool failCreateContext;
    bool failMakeCurrent;     // any wglMakeCurrent call
    bool failMakeCurrentNone; // only wglMakeCurrent(dc, null)
    bool failDeleteContext;
    bool failGlewInit;

    // Module, classes and windows.
    HINSTANCE instance;
    std::vector<DoubleWindowClass> classes;
    std::vector<DoubleWindow> windows;  // window i has handle doubleWindowHandle(i)
    HWND focus;

    // Display: the desktop (registry) mode, the current mode and the list that
    // EnumDisplaySettingsA walks.
    DEVMODEA desktopMode;
    DEVMODEA currentMode;
    std::vector<ScriptedMode> modes;
    int currentModeIndex;  // index into modes of the current mode, -1 = desktop
    int modeChanges;       // ChangeDisplaySettingsA calls that changed the mode

    // Device contexts handed out and not yet released.
    int heldDeviceContexts;

    // Pixel formats.
    int pixelFormatIndex;                   // what ChoosePixelFormat returns
    PIXELFORMATDESCRIPTOR requestedFormat;  // the last request it saw
    bool describedFormatSet;                // when set, DescribePixelFormat writes describedFormat
    PIXELFORMATDESCRIPTOR describedFormat;  // else it echoes the request
    // When not empty, the driver's formats: ChoosePixelFormat returns the number (from 1) of the
    // first one that has every requested flag and at least the requested bits of each buffer,
    // 0 when none has, and DescribePixelFormat describes the numbered one.
    std::vector<PIXELFORMATDESCRIPTOR> offeredFormats;

    // Rendering contexts.
    int createdContexts;
    std::vector<HGLRC> liveContexts;  // created and not yet deleted
    HGLRC currentContext;
    HDC currentDeviceContext;

    // Swap control.
    bool swapControlPresent;
    int swapInterval;
    bool glewInitialised;

    // GL state the shell sets.
    GLint viewport[4];
    GLint unpackAlignment;
    GLint packAlignment;
    int finishCalls;
    int swapBuffersCalls;

    // Counter: QueryPerformanceCounter reads counterValue, then adds counterStep.
    int64_t counterValue;
    int64_t counterStep;
    int64_t counterFrequency;

    // Cursor.
    POINT cursor;
    int cursorDisplayCount;

    // Message boxes.
    int messageBoxes;
    std::string messageBoxText;
    std::string messageBoxCaption;
    UINT messageBoxType;

    // Message queue.
    std::vector<QueuedMessage> queue;
    bool quitPosted;
    int quitExitCode;
    void (*peekHook)();
    int peekCalls;
    int peekLimit;
    bool peekLimitReached;
};

extern PlatformDouble platformDouble;

// Puts the double back to its defaults and empties the log.
void resetPlatformDouble();

// The handle of window index i, and the index of a handle (-1 if not a window).
HWND doubleWindowHandle(int index);
int doubleWindowIndex(HWND window);

// The last window created, or null.
HWND lastDoubleWindow();

// A display-mode record as the platform lists it.
DEVMODEA makeDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t rate);

// Sets the desktop mode, which is also the current one and the screen size.
void setDesktopMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t rate);

// Appends a listed mode; its device name is "mode <index>" so it can be told apart.
void addDisplayMode(uint32_t width, uint32_t height, uint32_t bits, uint32_t rate,
                    LONG testResult = DISP_CHANGE_SUCCESSFUL);

// Queues a message as if the platform had posted it (null window = last window).
void injectMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// How many logged calls equal line exactly / begin with prefix.
int countCalls(const std::string& line);
int countCallsStartingWith(const std::string& prefix);

// Index of the first logged call equal to line at or after from, or -1.
int findCall(const std::string& line, int from = 0);

// The log as one text, a line per call, for failure messages.
std::string callLog();

// Short text of a mode as logged: "WxHxB@F", without "@F" when no rate is asked.
std::string describeMode(const DEVMODEA* mode);

// Name of a message as logged ("WM_KEYDOWN"), or its number in hex.
std::string messageName(UINT message);

// Appends one line to the log (for the double's own files).
void logCall(const std::string& line);
