#pragma once

#include <malloc.h>

// Keeps the memory the renderer frees every frame in the process (Linux, glibc).
// Why: llvmpipe allocates and frees large scratch blocks in every draw; with
// glibc's defaults the freed top of the heap goes back to the kernel and the
// next frame faults it in again, thousands of pages per frame. A trim threshold
// far above that scratch, and a top pad that grows the heap in large steps,
// keep it mapped; it is set before the program allocates anything of its own.
inline void keepFrameScratchMapped() {
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 32 * 1024 * 1024);
}
