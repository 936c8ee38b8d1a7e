// The Windows entry point: the run-time library's argument vector and the instance handle,
// then the demo.

#include <cstdlib>

#include "platform/win32.h"
#include "scene/command_line.h"
#include "scene/demo_driver.h"
#include "shell/app_settings.h"

// Stores the arguments and the instance handle, runs the demo and returns its status.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    commandLine.argumentCount = __argc;
    commandLine.arguments = __argv;
    shellState.instance = instance;
    return runDemo();
}
