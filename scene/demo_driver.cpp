#include "scene/demo_driver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/win32.h"
#include "scene/camera.h"
#include "scene/command_line.h"
#include "scene/demo_arguments.h"
#include "scene/planet_upload.h"
#include "scene/render_frame.h"
#include "scene/restart_switch.h"
#include "scene/scene_setup.h"
#include "shell/app_settings.h"
#include "shell/app_window.h"
#include "shell/failure_box.h"
#include "shell/message_loop.h"
#include "shell/notice_box.h"
#include "shell/report_message.h"

int32_t stripWidth = 12;

namespace {

// Exit statuses of the demo.
constexpr int exitNormal = 0;
constexpr int exitNoGraphics = 1;
constexpr int exitBadCommandLine = 2;
constexpr int exitOutputFailed = 1;  // --help or --version could be neither written nor shown

// Applies argument 2 over what extension loading found; restart is never forced onto a
// context that lacks it.
void applyRestartOverride(const DemoArguments& arguments) {
    if (!arguments.restartGiven) {
        return;
    }
    if (arguments.restartOn && !restartEnabled) {
        reportMessage(Warning,
                      "primitive restart was asked for but the context lacks GL_NV_primitive_restart; "
                      "using degenerate joins");
        restartEnabled = GL_FALSE;
        return;
    }
    restartEnabled = arguments.restartOn ? GL_TRUE : GL_FALSE;
}

// Reports a missing piece of the graphics set-up, puts the desktop back, then shows the failure box.
int failGraphics(const char* text) {
    reportMessage(Error, text);
    destroyAppWindow();
    showFailureBox(text);
    return exitNoGraphics;
}

}  // namespace

// Checks the command line, opens the window, builds and uploads the planet,
// runs the message loop and tears everything down in reverse.
int runDemo() {
    // The command line is checked before the window opens, so a bad one never touches the display.
    DemoArguments arguments;
    char error[512];
    if (!parseDemoArguments(commandLine.argumentCount, commandLine.arguments, &arguments, error, sizeof error)) {
        std::fprintf(stderr, "%s\n", error);
        showFailureBox(error);
        return exitBadCommandLine;
    }
    if (arguments.request != runRequest) {
        // The terminal's columns would wrap and misalign in the box's proportional font.
        bool help = arguments.request == helpRequest;
        bool written = std::fputs(help ? demoHelpText() : demoVersionText(), stdout) >= 0 && std::fflush(stdout) == 0;
        if (!written) {
            // Why said: a help or version text that never arrived is a failure the user must see.
            std::fprintf(stderr, "Error: could not write the %s to standard output (%s)\n",
                         help ? "help text" : "version", std::strerror(errno));
        }
        bool shown = showNoticeBox(help ? demoHelpBoxText() : demoVersionText());
        return written || shown ? exitNormal : exitOutputFailed;
    }

    appSettings.swapInterval = 0;
    appSettings.refreshRate = 100;
    if (!createAppWindow("test", 0)) {
        return failGraphics("could not open the full-screen window with an OpenGL rendering context "
                            "(is a display with OpenGL available?)");
    }
    if (!GLEW_ARB_vertex_buffer_object) {
        return failGraphics("the OpenGL context lacks GL_ARB_vertex_buffer_object, which the planet's buffers need");
    }

    // After createAppWindow: extension loading would overwrite the override.
    stripWidth = arguments.stripWidth;
    applyRestartOverride(arguments);

    uploadPlanet(stripWidth, restartEnabled != 0);
    setupLighting();
    placeCamera();
    createFontLists();

    AppCallbacks callbacks = {handleDemoKey, renderFrame};
    setAppCallbacks(&callbacks);
    runMessageLoop();

    deleteFontLists();
    deletePlanetBuffers();
    destroyAppWindow();
    return exitNormal;
}
