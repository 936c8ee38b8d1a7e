// The notice box where the program has its standard streams: the text on
// standard output is what the user sees, so there is nothing more to show.

#include "shell/notice_box.h"

// Shows nothing.
bool showNoticeBox(const char*) {
    return false;
}
