// The double's module handle, window classes, windows, focus, metrics, icons and
// message box.

#include <cstdio>

#include "tests/support/platform_double.h"

namespace {

// The desktop's handle, distinct from every application window.
HWND desktopHandle() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x900));
}

// The registered class of that name, or null.
const DoubleWindowClass* findClass(const char* name) {
    for (const DoubleWindowClass& entry : platformDouble.classes) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

// "null" or the quoted text.
std::string quoted(const char* text) {
    return text == nullptr ? std::string("null") : "\"" + std::string(text) + "\"";
}

}  // namespace

// The scripted instance handle.
HMODULE GetModuleHandleA(LPCSTR) {
    logCall("GetModuleHandleA");
    return platformDouble.instance;
}

// Registers a class once per name; fails on a repeat, a full table or the switch.
ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    char text[160];
    std::snprintf(text, sizeof(text), "RegisterClassA(%s, style 0x%X, icon %s, brush %s)",
                  quoted(windowClass->lpszClassName).c_str(), windowClass->style,
                  windowClass->hIcon != nullptr ? "set" : "none",
                  windowClass->hbrBackground != nullptr ? "set" : "none");
    logCall(text);
    if (platformDouble.failRegisterClass || windowClass->lpszClassName == nullptr ||
        findClass(windowClass->lpszClassName) != nullptr ||
        platformDouble.classes.size() >= static_cast<size_t>(platformDoubleMaxClasses)) {
        return 0;
    }
    platformDouble.classes.push_back(DoubleWindowClass{windowClass->lpszClassName, *windowClass});
    return static_cast<ATOM>(0xC000 + platformDouble.classes.size());
}

// Creates a window of a registered class and sends it WM_CREATE.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND, HMENU, HINSTANCE, LPVOID) {
    char text[240];
    std::snprintf(text, sizeof(text), "CreateWindowExA(ex 0x%X, %s, %s, style 0x%X, %d, %d, %d, %d)",
                  exStyle, quoted(className).c_str(), quoted(windowName).c_str(), style, x, y,
                  width, height);
    logCall(text);
    const DoubleWindowClass* windowClass = className != nullptr ? findClass(className) : nullptr;
    if (platformDouble.failCreateWindow || windowClass == nullptr ||
        platformDouble.windows.size() >= static_cast<size_t>(platformDoubleMaxWindows)) {
        return nullptr;
    }
    DoubleWindow window;
    window.className = className;
    window.caption = windowName != nullptr ? windowName : "";
    window.exStyle = exStyle;
    window.style = style;
    window.windowProc = windowClass->windowClass.lpfnWndProc;
    window.rect = RECT{x, y, x + width, y + height};
    window.pixelFormat = 0;
    platformDouble.windows.push_back(window);
    HWND handle = lastDoubleWindow();
    if (window.windowProc != nullptr) {
        window.windowProc(handle, WM_CREATE, 0, 0);
    }
    return handle;
}

// The desktop window's handle.
HWND GetDesktopWindow() {
    logCall("GetDesktopWindow");
    return desktopHandle();
}

// Moves the focus; returns the window that had it.
HWND SetFocus(HWND window) {
    logCall(window == nullptr ? "SetFocus(null)" : "SetFocus(window " +
                                                       std::to_string(doubleWindowIndex(window)) + ")");
    HWND previous = platformDouble.focus;
    platformDouble.focus = window;
    return previous;
}

// Sets a window's rectangle.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    char text[120];
    std::snprintf(text, sizeof(text), "MoveWindow(%d, %d, %d, %d, %s)", x, y, width, height,
                  repaint ? "repaint" : "no repaint");
    logCall(text);
    int index = doubleWindowIndex(window);
    if (index < 0) {
        return FALSE;
    }
    platformDouble.windows[index].rect = RECT{x, y, x + width, y + height};
    return TRUE;
}

// A window's rectangle; the desktop's is the current mode's size.
BOOL GetWindowRect(HWND window, RECT* rect) {
    if (window == desktopHandle()) {
        *rect = RECT{0, 0, static_cast<LONG>(platformDouble.currentMode.dmPelsWidth),
                     static_cast<LONG>(platformDouble.currentMode.dmPelsHeight)};
        return TRUE;
    }
    int index = doubleWindowIndex(window);
    if (index < 0) {
        return FALSE;
    }
    *rect = platformDouble.windows[index].rect;
    return TRUE;
}

// Screen size from the current display mode; 0 for anything else.
int GetSystemMetrics(int index) {
    logCall("GetSystemMetrics(" + std::string(index == SM_CXSCREEN   ? "SM_CXSCREEN"
                                              : index == SM_CYSCREEN ? "SM_CYSCREEN"
                                                                     : std::to_string(index)) +
            ")");
    if (index == SM_CXSCREEN) {
        return static_cast<int>(platformDouble.currentMode.dmPelsWidth);
    }
    if (index == SM_CYSCREEN) {
        return static_cast<int>(platformDouble.currentMode.dmPelsHeight);
    }
    return 0;
}

// A distinct icon handle per resource identifier.
HICON LoadIconA(HINSTANCE, LPCSTR iconName) {
    uintptr_t id = reinterpret_cast<uintptr_t>(iconName);
    logCall("LoadIconA(" + std::to_string(id) + ")");
    return reinterpret_cast<HICON>(0x6000 + id);
}

// Records the box and answers OK at once.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    char line[320];
    std::snprintf(line, sizeof(line), "MessageBoxA(%s, %s, %s, 0x%X)", owner == nullptr ? "null" : "owner",
                  quoted(text).c_str(), quoted(caption).c_str(), type);
    logCall(line);
    ++platformDouble.messageBoxes;
    platformDouble.messageBoxText = text != nullptr ? text : "";
    platformDouble.messageBoxCaption = caption != nullptr ? caption : "";
    platformDouble.messageBoxType = type;
    return IDOK;
}
