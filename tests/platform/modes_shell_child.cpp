// The shell as the program uses it, with its default handlers: a full-screen
// window asking for 100 Hz and swap interval 0, the message loop until Escape
// (or a close signal), then the tear-down. Prints "ready" once the window is up,
// with the size and rate in use and the window's rectangle as GetWindowRect
// reports it.

#include <cstdio>

#include "platform/win32.h"
#include "shell/app_settings.h"
#include "shell/app_window.h"
#include "shell/message_loop.h"

int main() {
    shellState.instance = GetModuleHandleA(nullptr);
    appSettings.swapInterval = 0;
    appSettings.refreshRate = 100;
    if (!createAppWindow("test", 0)) {
        std::fprintf(stderr, "modes_shell_child: createAppWindow failed\n");
        destroyAppWindow();
        return 1;
    }
    RECT rect = {};
    GetWindowRect(shellState.window, &rect);
    std::printf("ready %ux%u %u Hz at %ld,%ld-%ld,%ld\n", appSettings.screenWidth, appSettings.screenHeight,
                appSettings.refreshRate, static_cast<long>(rect.left), static_cast<long>(rect.top),
                static_cast<long>(rect.right), static_cast<long>(rect.bottom));
    std::fflush(stdout);
    runMessageLoop();
    return destroyAppWindow() ? 0 : 1;
}
