// The failure box where the program has its standard streams: the line on the
// stream is what the user sees, so there is nothing more to show.

#include "shell/failure_box.h"

// Shows nothing: the caller's line has said it all.
void showFailureBox(const char*) {}
