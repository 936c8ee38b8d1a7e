#pragma once

#include "bench/frame_bench_child_options.h"

// Waits until the driver grants the next frame; true at once when frames run free.
// False when the driver has gone away.
bool waitForTurn(const ChildOptions& options);

// Tells the driver a frame is done; true at once when frames run free.
bool endTurn(const ChildOptions& options);
