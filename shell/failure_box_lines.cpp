// The failure box where the program has its standard streams: the line on the
// stream is what the user sees. Started from the desktop's menu nobody reads
// them, so the failure is also shown in a box (MessageBoxA, which there shows
// a dialog); from a terminal, a script or a test nothing more is shown.

#include "platform/desktop_launch.h"
#include "platform/win32.h"
#include "shell/failure_box.h"

// Shows the box only when started from the desktop's menu.
void showFailureBox(const char* text) {
    if (startedFromDesktopMenu()) {
        MessageBoxA(nullptr, text != nullptr ? text : "", "Error", MB_OK | MB_ICONERROR);
    }
}
