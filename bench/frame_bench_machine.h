#pragma once

#include <string>

// The machine and renderer a run was measured on.
struct MachineInfo {
    std::string lpNumThreads;  // the LP_NUM_THREADS value, or "unset"
    int processors;            // processors this process may run on (as nproc counts)
    std::string cpuModel;      // "model name" of /proc/cpuinfo
    std::string renderer;      // GL_RENDERER and GL_VERSION as the children saw them
};

// Reads LP_NUM_THREADS, the processor count and the CPU model; the renderer is left empty.
MachineInfo readMachineInfo();
