// The shell as the program uses it, with its default handlers: a full-screen
// window asking for 100 Hz and swap interval 0, the message loop until Escape
// (or a close signal), then the tear-down. Prints "ready" once the window is up,
// with the size and rate in use and the window's rectangle as GetWindowRect
// reports it. With the argument "centre" it first puts the cursor at the
// centre of the screen as the camera does (SetCursorPos of the half size).

#include <cstdio>
#include <cstring>

#include "platform/win32.h"
#include "shell/app_settings.h"
#include "shell/app_window.h"
#include "shell/message_loop.h"

int main(int argc, char** argv) {
    shellState.instance = GetModuleHandleA(nullptr);
    appSettings.swapInterval = 0;
    appSettings.refreshRate = 100;
    if (!createAppWindow("test", 0)) {
        std::fprintf(stderr, "modes_shell_child: createAppWindow failed\n");
        destroyAppWindow();
        return 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "centre") == 0) {
        SetCursorPos(static_cast<int>(appSettings.screenWidth / 2), static_cast<int>(appSettings.screenHeight / 2));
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
