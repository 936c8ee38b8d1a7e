#pragma once

// Shows a failure that the user must see, on top of its line on a standard
// stream. The Windows program is a GUI program, started from Explorer or a
// shortcut without a console, so there it is a message box with no owner,
// caption "Error", the error icon and OK, shown once the desktop's display mode
// is back. Elsewhere the line is what the user sees and this does nothing,
// unless the program was started from the desktop's menu (desktop_launch.h):
// then it is the same box, which the Linux layer shows as a dialog.
// The build links one of failure_box_windows.cpp and failure_box_lines.cpp.
void showFailureBox(const char* text);
