// The Linux entry point: the argument vector and the module handle, then the demo.

#include "platform/win32.h"
#include "scene/command_line.h"
#include "scene/demo_driver.h"
#include "scene/frame_heap_linux.h"
#include "shell/app_settings.h"

// Sets up the heap, stores the arguments and the instance handle, runs the demo and returns its status.
int main(int argc, char** argv) {
    keepFrameScratchMapped();
    commandLine.argumentCount = argc;
    commandLine.arguments = argv;
    shellState.instance = GetModuleHandleA(nullptr);
    return runDemo();
}
