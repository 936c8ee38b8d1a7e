// A program that sets the 100 Hz mode and then ends one particular way, for
// the tests that check that the desktop's mode comes back however it ends.
//   modes_child term|kill|abort|exit|lost-connection|x-error
// It prints "changed" on stdout once the mode is set; the ways that end by
// themselves first wait for a byte (or end-of-file) on stdin, so the test can
// look at the changed mode. Then:
//   term             polls takeCloseRequest like a message loop; on SIGTERM it
//                    restores the mode in its tear-down and exits 0
//   kill             waits to be killed
//   abort            aborts
//   exit             exits with status 3 without restoring (atexit does it)
//   lost-connection  breaks its X connection; Xlib then ends the process
//   x-error          makes a request that fails, with Xlib's default error
//                    handler in place: it prints the error and exits 1

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <X11/Xlib.h>

#include "platform/linux/x11_internal.h"
#include "platform/win32.h"

namespace {

// Sleeps for a millisecond.
void sleepOneMillisecond() {
    timespec delay = {0, 1000000};
    nanosleep(&delay, nullptr);
}

// Sets the screen's size at 100 Hz, as the shell picks it; false when there is none.
bool setHundredHertz() {
    DWORD width = static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN));
    DWORD height = static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN));
    for (DWORD i = 0;; ++i) {
        DEVMODEA mode = {};
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(nullptr, i, &mode)) {
            return false;
        }
        if (mode.dmPelsWidth == width && mode.dmPelsHeight == height && mode.dmDisplayFrequency == 100) {
            return ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const char* how = argc == 2 ? argv[1] : "";
    if (std::strcmp(how, "term") == 0) {
        installCloseSignals();
    }
    if (!setHundredHertz()) {
        std::fprintf(stderr, "modes_child: cannot set a 100 Hz mode\n");
        return 1;
    }
    std::printf("changed\n");
    std::fflush(stdout);

    if (std::strcmp(how, "term") == 0) {
        for (int i = 0; i < 20000 && !takeCloseRequest(); ++i) {
            sleepOneMillisecond();
        }
        ChangeDisplaySettingsA(nullptr, 0);
        return 0;
    }
    if (std::strcmp(how, "kill") == 0) {
        for (int i = 0; i < 20000; ++i) {
            sleepOneMillisecond();
        }
        return 1;
    }
    char go;
    ssize_t got = read(0, &go, 1);
    (void)got;
    if (std::strcmp(how, "abort") == 0) {
        abort();
    }
    if (std::strcmp(how, "exit") == 0) {
        exit(3);
    }
    if (std::strcmp(how, "lost-connection") == 0) {
        Display* display = x11Display();
        shutdown(ConnectionNumber(display), SHUT_RDWR);
        XSync(display, False);
        return 1;
    }
    if (std::strcmp(how, "x-error") == 0) {
        Display* display = x11Display();
        XMapWindow(display, 0x1);  // no such window: BadWindow
        XSync(display, False);
        return 4;
    }
    std::fprintf(stderr, "modes_child: unknown way to end: %s\n", how);
    ChangeDisplaySettingsA(nullptr, 0);
    return 2;
}
