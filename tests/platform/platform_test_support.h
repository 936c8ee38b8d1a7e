#pragma once

// Helpers shared by the Linux layer's integration tests: a logging window
// procedure, window creation with a fresh class per test, and waiting for
// messages that the X server delivers asynchronously.

#include <X11/Xlib.h>

#include <cstdio>
#include <ctime>
#include <vector>

#include "platform/linux/x11_internal.h"
#include "platform/win32.h"

struct LoggedMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message any test window received, in order.
inline std::vector<LoggedMessage>& messageLog() {
    static std::vector<LoggedMessage> log;
    return log;
}

// The window procedure of every test class: logs and returns 1.
inline LRESULT CALLBACK loggingWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    messageLog().push_back({window, message, wParam, lParam});
    return 1;
}

// Registers a class with a name no other test uses and creates a window of it.
inline HWND createTestWindow(int width, int height, DWORD style = WS_POPUP | WS_VISIBLE, DWORD exStyle = 0,
                             const char* caption = "test") {
    static int serial = 0;
    static char names[64][32];
    char* name = names[serial % 64];
    std::snprintf(name, 32, "test-class-%d", serial++);
    WNDCLASSA windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
    windowClass.lpfnWndProc = loggingWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszClassName = name;
    if (!RegisterClassA(&windowClass)) {
        return nullptr;
    }
    return CreateWindowExA(exStyle, name, caption, style, 0, 0, width, height, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

// Peeks (removing) until a message passes the predicate or two seconds pass;
// messages before it are dropped. True when one was found.
template <typename Predicate>
bool waitForMessage(MSG* msg, Predicate accept) {
    for (int tries = 0; tries < 2000; ++tries) {
        while (PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE)) {
            if (accept(*msg)) {
                return true;
            }
        }
        timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    return false;
}

// Drops every message that is waiting now or arrives within a short while.
inline void drainMessages() {
    Display* display = x11Display();
    if (display) {
        XSync(display, False);
    }
    MSG msg;
    for (int rounds = 0; rounds < 50; ++rounds) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
}
