#pragma once

// keepFrameScratchMapped, the heap settings that keep the renderer's per-frame scratch
// memory mapped (Linux, glibc).

#include <malloc.h>

// Keeps the memory the renderer frees every frame in the process (Linux, glibc).
// Why: llvmpipe allocates and frees large scratch blocks in every draw; with
// glibc's defaults the freed top of the heap goes back to the kernel and the
// next frame faults it in again, thousands of pages per frame. A trim threshold
// far above that scratch, and a top pad that grows the heap in large steps,
// keep it mapped; it is set before the program allocates anything of its own.
// Setting the trim threshold also stops glibc from raising its mmap threshold as
// large blocks come and go, so every block above 128 KiB would be mapped for itself
// and faulted in page by page each time, such as the arrays of each planet face
// (about 1 MB, 300 pages a face, twice the warm face's time); with blocks up to
// 16 MiB taken from the kept heap, the second face reuses the first one's pages.
inline void keepFrameScratchMapped() {
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 32 * 1024 * 1024);
    mallopt(M_MMAP_THRESHOLD, 16 * 1024 * 1024);
}
