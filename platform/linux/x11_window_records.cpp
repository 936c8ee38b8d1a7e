// The class and handle tables behind HWND and HDC, and the calls that reach a
// window's procedure through them.
// Implements: GetModuleHandleA, RegisterClassA, GetDesktopWindow,
//   SendMessageA, DispatchMessageA, DefWindowProcA, x11FindWindowClass,
//   x11FreeWindowRecord, x11NextWindowRecord, x11CopyName, x11WindowRecord,
//   x11WindowRecordForX, x11DeviceContextRecord, x11ApplicationWindow.
// Leaves out: class unregistration and window destruction (windows end with
//   the process), class and window extra bytes, and messages for other threads.
// A handle is the address of its record: a window's is its WindowRecord, a
// device context's the record's own DeviceContextRecord.

#include "platform/linux/x11_window_records.h"

#include <cstdio>
#include <cstring>

#include "platform/linux/x11_display.h"

namespace {

constexpr int maxClasses = 32;

struct WindowClassEntry {
    bool inUse;
    WNDCLASSA windowClass;
    char name[64];
};

struct WindowTables {
    WindowClassEntry classes[maxClasses];
    WindowRecord windows[x11MaxWindows];
    WindowRecord desktop;
    int dummyInstance;  // its address is the module handle
};

WindowTables windowTables = {};

// True for a record that holds a window.
bool isLive(const WindowRecord& record) {
    return record.inUse;
}

// Index of the registered class of that name, or -1.
int findClass(const char* name) {
    for (int i = 0; i < maxClasses; ++i) {
        if (windowTables.classes[i].inUse && std::strcmp(windowTables.classes[i].name, name) == 0) {
            return i;
        }
    }
    return -1;
}

// The desktop record, with its root window filled in when there is a display.
WindowRecord* desktopRecord() {
    WindowRecord* desktop = &windowTables.desktop;
    desktop->isDesktop = true;
    desktop->inUse = true;
    desktop->dc.window = desktop;
    Display* display = x11Display();
    if (display && desktop->xWindow == None) {
        desktop->xWindow = DefaultRootWindow(display);
        desktop->visual = DefaultVisual(display, DefaultScreen(display));
        desktop->depth = DefaultDepth(display, DefaultScreen(display));
    }
    return desktop;
}

}  // namespace

// A fixed, non-null instance handle: there is one module and no resources.
HMODULE GetModuleHandleA(LPCSTR) {
    return reinterpret_cast<HMODULE>(&windowTables.dummyInstance);
}

// Registers a class by name; 0 when the name is missing, taken or the table full.
ATOM RegisterClassA(const WNDCLASSA* windowClass) {
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpszClassName[0] ||
        std::strlen(windowClass->lpszClassName) >= sizeof windowTables.classes[0].name) {
        return 0;
    }
    if (findClass(windowClass->lpszClassName) >= 0) {
        return 0;
    }
    for (int i = 0; i < maxClasses; ++i) {
        WindowClassEntry& entry = windowTables.classes[i];
        if (!entry.inUse) {
            entry.inUse = true;
            entry.windowClass = *windowClass;
            x11CopyName(entry.name, sizeof entry.name, windowClass->lpszClassName);
            entry.windowClass.lpszClassName = entry.name;
            // Atoms of registered classes start at 0xC000 on Windows.
            return static_cast<ATOM>(0xC000 + i);
        }
    }
    return 0;
}

// The registered class of that name, or null.
const WNDCLASSA* x11FindWindowClass(const char* name) {
    int index = name ? findClass(name) : -1;
    return index >= 0 ? &windowTables.classes[index].windowClass : nullptr;
}

// The first record not in use, or null when every one is.
WindowRecord* x11FreeWindowRecord() {
    for (WindowRecord& candidate : windowTables.windows) {
        if (!isLive(candidate)) {
            return &candidate;
        }
    }
    return nullptr;
}

// The live window record after `after` (null: the first), in table order.
WindowRecord* x11NextWindowRecord(WindowRecord* after) {
    WindowRecord* end = windowTables.windows + x11MaxWindows;
    for (WindowRecord* record = after ? after + 1 : windowTables.windows; record < end; ++record) {
        if (isLive(*record)) {
            return record;
        }
    }
    return nullptr;
}

// Copies a C string into a fixed buffer, truncating; a null source gives "".
void x11CopyName(char* target, size_t size, const char* source) {
    std::snprintf(target, size, "%s", source ? source : "");
}

// The root window's handle; it exists even without a display.
HWND GetDesktopWindow() {
    return reinterpret_cast<HWND>(desktopRecord());
}

// Record of one of our window handles (the desktop included), else null.
WindowRecord* x11WindowRecord(HWND window) {
    if (!window) {
        return nullptr;
    }
    if (reinterpret_cast<WindowRecord*>(window) == &windowTables.desktop) {
        return desktopRecord();
    }
    for (WindowRecord& record : windowTables.windows) {
        if (reinterpret_cast<WindowRecord*>(window) == &record) {
            return isLive(record) ? &record : nullptr;
        }
    }
    return nullptr;
}

// Record of the application window that owns an X window, else null.
WindowRecord* x11WindowRecordForX(Window xWindow) {
    for (WindowRecord& record : windowTables.windows) {
        if (isLive(record) && xWindow != None && record.xWindow == xWindow) {
            return &record;
        }
    }
    return nullptr;
}

// Record of a DC handle: the desktop's or one window's own.
DeviceContextRecord* x11DeviceContextRecord(HDC dc) {
    if (!dc) {
        return nullptr;
    }
    if (reinterpret_cast<DeviceContextRecord*>(dc) == &windowTables.desktop.dc) {
        return &desktopRecord()->dc;
    }
    for (WindowRecord& record : windowTables.windows) {
        if (isLive(record) && reinterpret_cast<DeviceContextRecord*>(dc) == &record.dc) {
            return &record.dc;
        }
    }
    return nullptr;
}

// The first window still in use; close requests from signals go there.
HWND x11ApplicationWindow() {
    WindowRecord* first = x11NextWindowRecord(nullptr);
    return first ? reinterpret_cast<HWND>(first) : nullptr;
}

// Calls the window procedure of the message's window; 0 when it has none.
LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg) {
        return 0;
    }
    return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Calls the window's procedure at once; 0 for an unknown window.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowRecord* record = x11WindowRecord(window);
    if (!record || !record->windowProc) {
        return 0;
    }
    return record->windowProc(window, message, wParam, lParam);
}

// The default processing, result 0: Alt+F4 sends WM_SYSCOMMAND SC_CLOSE, and
// that sends WM_CLOSE; everything else does nothing. Why WM_CLOSE itself is not
// handled: on Windows it would destroy the window, and the shell never passes
// it here.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    bool altDown = (static_cast<uint32_t>(lParam) & (1u << 29)) != 0;
    if (message == WM_SYSKEYDOWN && wParam == VK_F4 && altDown) {
        SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    } else if (message == WM_SYSCOMMAND && (wParam & 0xFFF0u) == SC_CLOSE) {
        SendMessageA(window, WM_CLOSE, 0, 0);
    }
    return 0;
}
