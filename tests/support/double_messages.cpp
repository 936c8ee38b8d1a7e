// The double's message queue, window procedures and default processing.

#include <cstdio>

#include "tests/support/platform_double.h"

namespace {

// "Name(message, wParam, lParam)" for the log.
std::string describeMessage(const char* name, UINT message, WPARAM wParam, LPARAM lParam) {
    char text[120];
    std::snprintf(text, sizeof(text), "%s(%s, %llu, %lld)", name, messageName(message).c_str(),
                  static_cast<unsigned long long>(wParam), static_cast<long long>(lParam));
    return text;
}

// Calls the procedure of one of the double's windows; 0 for any other handle.
LRESULT callWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    int index = doubleWindowIndex(window);
    if (index < 0 || platformDouble.windows[index].windowProc == nullptr) {
        return 0;
    }
    WNDPROC windowProc = platformDouble.windows[index].windowProc;
    return windowProc(window, message, wParam, lParam);
}

}  // namespace

// Default processing: logged, does nothing else, answers 0.
LRESULT DefWindowProcA(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
    logCall(describeMessage("DefWindowProcA", message, wParam, lParam));
    return 0;
}

// Hook, then the oldest queued message, then the quit message, else nothing.
BOOL PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT removeFlags) {
    ++platformDouble.peekCalls;
    if (platformDouble.peekHook != nullptr) {
        platformDouble.peekHook();
    }
    *msg = MSG();
    if (platformDouble.peekCalls > platformDouble.peekLimit) {
        platformDouble.peekLimitReached = true;
        msg->message = WM_QUIT;
        return TRUE;
    }
    if (!platformDouble.queue.empty()) {
        const QueuedMessage& next = platformDouble.queue.front();
        msg->hwnd = next.window;
        msg->message = next.message;
        msg->wParam = next.wParam;
        msg->lParam = next.lParam;
        if (removeFlags & PM_REMOVE) {
            platformDouble.queue.erase(platformDouble.queue.begin());
        }
        return TRUE;
    }
    if (platformDouble.quitPosted) {
        msg->message = WM_QUIT;
        msg->wParam = static_cast<WPARAM>(platformDouble.quitExitCode);
        if (removeFlags & PM_REMOVE) {
            platformDouble.quitPosted = false;
        }
        return TRUE;
    }
    return FALSE;
}

// Logged; generates no character messages.
BOOL TranslateMessage(const MSG* msg) {
    logCall(describeMessage("TranslateMessage", msg->message, msg->wParam, msg->lParam));
    return FALSE;
}

// Hands the message to its window's procedure.
LRESULT DispatchMessageA(const MSG* msg) {
    logCall(describeMessage("DispatchMessageA", msg->message, msg->wParam, msg->lParam));
    return callWindowProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Calls the window procedure at once and returns its answer.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    logCall(describeMessage("SendMessageA", message, wParam, lParam));
    return callWindowProc(window, message, wParam, lParam);
}

// Queues the message behind those waiting.
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    logCall(describeMessage("PostMessageA", message, wParam, lParam));
    platformDouble.queue.push_back(QueuedMessage{window, message, wParam, lParam});
    return TRUE;
}

// Raises the quit flag; the quit message follows once the queue is empty.
void PostQuitMessage(int exitCode) {
    logCall("PostQuitMessage(" + std::to_string(exitCode) + ")");
    platformDouble.quitPosted = true;
    platformDouble.quitExitCode = exitCode;
}
