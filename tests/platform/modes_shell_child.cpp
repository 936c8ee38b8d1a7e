// The shell as the program uses it, with its default handlers: a full-screen
// window asking for 100 Hz and swap interval 0, the message loop until Escape
// (or a close signal), then the tear-down. Prints "ready" once the window is up.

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
    std::printf("ready %ux%u %u Hz\n", appSettings.screenWidth, appSettings.screenHeight, appSettings.refreshRate);
    std::fflush(stdout);
    runMessageLoop();
    return destroyAppWindow() ? 0 : 1;
}
