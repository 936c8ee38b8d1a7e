// A small Windows console program for the tests of the Windows program under Wine.
//   wine_probe modes   prints the primary display's modes in the order Windows
//                      (or Wine) lists them, one "WIDTHxHEIGHTxBITS@RATE" a line,
//                      then the current mode as "current WIDTHxHEIGHTxBITS@RATE"
//   wine_probe close   sends the close request (WM_CLOSE) to the window "test"
// Exit status 0 on success, 3 when there is no window "test" to close, 2 for a
// bad command line. Either command also brings up the desktop on the display,
// so it doubles as the first, small program of a fresh Wine prefix.

#include <windows.h>

#include <cstdio>
#include <cstring>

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

}  // namespace

// Runs the one command given on the command line.
int main(int argc, char** argv) {
    int status = 2;
    if (argc == 2 && std::strcmp(argv[1], "modes") == 0) {
        status = listModes();
    } else if (argc == 2 && std::strcmp(argv[1], "close") == 0) {
        status = closeTestWindow();
    } else {
        std::fprintf(stderr, "usage: wine_probe modes | close\n");
    }
    std::fflush(stdout);
    return status;
}
