#pragma once

// Whether a failure may come from the process's own limits rather than from
// the display: the open-files limit (ulimit -n) reached, or an address-space
// limit (ulimit -v) too small for OpenGL. For the files that write the one
// line of a failure (the connection, the pixel format, the context, the
// display-mode watcher). Declares: describeLimitReached.

#include <cstddef>

// Writes into text a clause naming the limit and the way out ("the limit of
// open files (ulimit -n 4) is reached: raise it") and returns true when one of
// the two limits is reached now; false, text empty, when neither is.
bool describeLimitReached(char* text, size_t size);
