// A small Windows console program for the tests of the Windows program under Wine.
//   wine_probe modes   prints the primary display's modes in the order Windows
//                      (or Wine) lists them, one "WIDTHxHEIGHTxBITS@RATE" a line,
//                      then the current mode as "current WIDTHxHEIGHTxBITS@RATE"
//   wine_probe monitors  prints each monitor as "monitor X,Y WxH" (with
//                      " primary" for the primary one) in screen coordinates,
//                      then "cursor X,Y", where GetCursorPos puts the pointer
//   wine_probe close   sends the close request (WM_CLOSE) to the window "test"
//   wine_probe box SECONDS [CAPTION]
//                      waits up to SECONDS for a message box (a dialog whose
//                      caption is CAPTION, "Error" unless given), prints
//                      "caption: ...", "text: ..." for each text in it,
//                      "icon: shown" when it has one and "button: ..." for
//                      each button, then presses OK
//   wine_probe box-open SECONDS
//                      the same without pressing OK: the box stays up
//   wine_probe fatal TEXT
//                      reports TEXT with severity Fatal through the shell, as
//                      the program would (the line, the failure box, the end)
//   wine_probe fatal-fullscreen TEXT
//                      the same after opening the shell's full-screen window
//                      at the program's settings, so the display mode changed
// Exit status 0 on success, 3 when there is no window "test" to close or no
// box came, 2 for a bad command line. The first two commands also bring up the
// desktop on the display, so the probe doubles as the first, small program of a
// fresh Wine prefix.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/app_settings.h"
#include "shell/app_window.h"
#include "shell/report_message.h"

namespace {

// Prints one mode as WIDTHxHEIGHTxBITS@RATE after the given prefix.
void printMode(const char* prefix, const DEVMODEA& mode) {
    std::printf("%s%lux%lux%lu@%lu\n", prefix, mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel,
                mode.dmDisplayFrequency);
}

// Lists the modes of the primary display, then its current mode.
int listModes() {
    for (DWORD index = 0;; ++index) {
        DEVMODEA mode;
        std::memset(&mode, 0, sizeof mode);
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(nullptr, index, &mode)) {
            break;
        }
        printMode("", mode);
    }
    DEVMODEA current;
    std::memset(&current, 0, sizeof current);
    current.dmSize = sizeof current;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current)) {
        std::printf("current unknown\n");
        return 1;
    }
    printMode("current ", current);
    return 0;
}

// Posts WM_CLOSE to the top-level window of class and caption "test".
int closeTestWindow() {
    HWND window = FindWindowA("test", "test");
    if (!window) {
        std::printf("no window \"test\"\n");
        return 3;
    }
    return PostMessageA(window, WM_CLOSE, 0, 0) ? 0 : 1;
}

// The message box being looked for: a top-level dialog with this caption.
const char* boxCaption = "Error";
HWND foundBox = nullptr;

// Keeps the first visible top-level dialog with the caption looked for.
BOOL CALLBACK findBox(HWND window, LPARAM) {
    char className[64] = "";
    char caption[64] = "";
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    if (std::strcmp(className, "#32770") == 0 && std::strcmp(caption, boxCaption) == 0 && IsWindowVisible(window)) {
        foundBox = window;
        return FALSE;
    }
    return TRUE;
}

// Prints one control of the box: its text, its icon or its button.
BOOL CALLBACK printControl(HWND control, LPARAM) {
    char className[64] = "";
    char text[4096] = "";
    GetClassNameA(control, className, sizeof className);
    GetWindowTextA(control, text, sizeof text);
    LONG style = GetWindowLongA(control, GWL_STYLE);
    if (_stricmp(className, "Static") == 0 && (style & SS_TYPEMASK) == SS_ICON) {
        // Which icon it is cannot be read here: the handle belongs to the box's process.
        bool shown = SendMessageA(control, STM_GETICON, 0, 0) != 0;
        std::printf("icon: %s\n", shown ? "shown" : "none");
    } else if (_stricmp(className, "Static") == 0 && text[0] != '\0') {
        std::printf("text: %s\n", text);
    } else if (_stricmp(className, "Button") == 0) {
        std::printf("button: %s\n", text);
    }
    return TRUE;
}

// Waits for the box, prints what it shows and, when asked, presses its OK button.
int readBox(int seconds, bool pressOk) {
    for (int tick = 0; tick < seconds * 10 && foundBox == nullptr; ++tick) {
        EnumWindows(findBox, 0);
        if (foundBox == nullptr) {
            Sleep(100);
        }
    }
    if (foundBox == nullptr) {
        std::printf("no message box \"%s\" within %d s\n", boxCaption, seconds);
        return 3;
    }
    char caption[64] = "";
    GetWindowTextA(foundBox, caption, sizeof caption);
    std::printf("caption: %s\n", caption);
    EnumChildWindows(foundBox, printControl, 0);
    if (!pressOk) {
        return 0;
    }
    HWND ok = GetDlgItem(foundBox, IDOK);
    return PostMessageA(foundBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok)) ? 0 : 1;
}

// A Fatal report as the program makes one, optionally from its full-screen window.
int reportFatal(const char* text, bool fullScreen) {
    if (fullScreen) {
        shellState.instance = GetModuleHandleA(nullptr);
        appSettings.swapInterval = 0;
        appSettings.refreshRate = 100;
        if (!createAppWindow("test", 0)) {
            std::printf("no window\n");
            return 1;
        }
    }
    reportMessage(Fatal, text);
    return 4;
}

}  // namespace

// Runs the one command given on the command line.
// Prints one monitor of EnumDisplayMonitors.
BOOL CALLBACK printMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM) {
    MONITORINFO info;
    std::memset(&info, 0, sizeof info);
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info)) {
        const RECT& r = info.rcMonitor;
        std::printf("monitor %ld,%ld %ldx%ld%s\n", r.left, r.top, r.right - r.left, r.bottom - r.top,
                    (info.dwFlags & MONITORINFOF_PRIMARY) ? " primary" : "");
    }
    return TRUE;
}

// Lists the monitors and the pointer's place as the program would read them.
int listMonitors() {
    if (!EnumDisplayMonitors(nullptr, nullptr, printMonitor, 0)) {
        return 1;
    }
    POINT cursor = {0, 0};
    if (!GetCursorPos(&cursor)) {
        std::printf("cursor unknown\n");
        return 1;
    }
    std::printf("cursor %ld,%ld\n", cursor.x, cursor.y);
    return 0;
}

int main(int argc, char** argv) {
    int status = 2;
    if (argc == 2 && std::strcmp(argv[1], "modes") == 0) {
        status = listModes();
    } else if (argc == 2 && std::strcmp(argv[1], "monitors") == 0) {
        status = listMonitors();
    } else if (argc == 2 && std::strcmp(argv[1], "close") == 0) {
        status = closeTestWindow();
    } else if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "box") == 0) {
        if (argc == 4) {
            boxCaption = argv[3];
        }
        status = readBox(std::atoi(argv[2]), true);
    } else if (argc == 3 && std::strcmp(argv[1], "box-open") == 0) {
        status = readBox(std::atoi(argv[2]), false);
    } else if (argc == 3 && std::strcmp(argv[1], "fatal") == 0) {
        status = reportFatal(argv[2], false);
    } else if (argc == 3 && std::strcmp(argv[1], "fatal-fullscreen") == 0) {
        status = reportFatal(argv[2], true);
    } else {
        std::fprintf(stderr, "usage: wine_probe modes | monitors | close | box SECONDS [CAPTION] | box-open SECONDS | fatal TEXT | fatal-fullscreen TEXT\n");
    }
    std::fflush(stdout);
    return status;
}
