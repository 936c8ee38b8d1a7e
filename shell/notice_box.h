#pragma once

// Shows what the user asked the program to print (the help text, the version)
// on top of the standard output. The Windows program is a GUI program, started
// from Explorer, a shortcut or a console that it has no part of, so its
// standard output usually goes nowhere: there it is a message box with no
// owner, caption "planet", the information icon and OK. Elsewhere standard
// output is what the user sees and this shows nothing.
// Returns whether a box was shown and closed.
// The build links one of notice_box_windows.cpp and notice_box_lines.cpp.
bool showNoticeBox(const char* text);
