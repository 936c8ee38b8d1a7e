// Message boxes: one line on standard error, and, where the program was
// started from the desktop's menu and its X connection is open, also a dialog
// (x11_message_dialog.h) that waits for OK, as a Windows message box does.
// From a terminal, a script or a test the line is all there is and nothing waits.
// The dialog adds the cause the layer reported (no GLX, say) below the text,
// since nobody saw that line either.
// Implements: MessageBoxA, x11ReportFailureCause, x11FailureCause.
// Leaves out: buttons other than OK, icons, owners (the dialog has none), and
// any answer other than IDOK.

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <X11/Xlib.h>

#include "platform/desktop_launch.h"
#include "platform/linux/win32_api.h"
#include "platform/linux/x11_display.h"
#include "platform/linux/x11_internal.h"
#include "platform/linux/x11_message_dialog.h"
#include "platform/linux/x11_window_records.h"

namespace {

// The latest cause the layer reported.
char failureCause[512];

// Takes the application's window off the screen, so the dialog is not under a
// window that covers the monitor (the desktop's display mode is already back).
void hideApplicationWindow(Display* display) {
    WindowRecord* record = x11WindowRecord(x11ApplicationWindow());
    if (record == nullptr || record->xWindow == None) {
        return;
    }
    x11BeginErrorTrap(display);
    XUnmapWindow(display, record->xWindow);
    x11EndErrorTrap(display);
}

}  // namespace

// Writes the line and keeps the cause.
void x11ReportFailureCause(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(failureCause, sizeof failureCause, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "Error: %s\n", failureCause);
}

const char* x11FailureCause() {
    return failureCause;
}

// Writes "caption: text" on standard error, shows the dialog (with the cause
// the layer reported, when there is one) when started from the menu, and
// answers OK.
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    const char* shownCaption = caption ? caption : "Error";
    const char* shownText = text ? text : "";
    std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
    std::fflush(stderr);
    Display* display = x11OpenedDisplay();
    if (display != nullptr && startedFromDesktopMenu()) {
        char dialogText[1200];
        if (failureCause[0] != '\0' && std::strcmp(failureCause, shownText) != 0) {
            std::snprintf(dialogText, sizeof dialogText, "%s\n\n%s.", shownText, failureCause);
        } else {
            std::snprintf(dialogText, sizeof dialogText, "%s", shownText);
        }
        hideApplicationWindow(display);
        x11ShowMessageDialog(display, shownCaption, dialogText);
    }
    return IDOK;
}
