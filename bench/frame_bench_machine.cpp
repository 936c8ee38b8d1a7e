/*
 * Gathers what the process can learn about its machine from the environment, the scheduler and
 * /proc/cpuinfo; a source that cannot be read leaves "unset", 0 or "unknown" instead of an error.
 */
#include "bench/frame_bench_machine.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads LP_NUM_THREADS, the processor count and the CPU model; the renderer is left empty.
MachineInfo readMachineInfo() {
    MachineInfo info;
    const char* threads = std::getenv("LP_NUM_THREADS");
    info.lpNumThreads = threads && *threads ? threads : "unset";
    cpu_set_t set;
    CPU_ZERO(&set);
    // Counts the affinity mask, not the installed processors: bound to 2 of 8, the process reports
    // 2. 0 means the call failed.
    info.processors = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    info.cpuModel = "unknown";
    if (FILE* cpuinfo = std::fopen("/proc/cpuinfo", "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, cpuinfo)) {
            if (std::strncmp(line, "model name", 10) == 0) {
                const char* colon = std::strchr(line, ':');
                if (colon) {
                    std::string model = colon + 1;
                    while (!model.empty() && (model.back() == '\n' || model.back() == ' ')) {
                        model.pop_back();
                    }
                    size_t first = model.find_first_not_of(' ');
                    info.cpuModel = first == std::string::npos ? model : model.substr(first);
                }
                // /proc/cpuinfo repeats its block for each processor, so the first "model name"
                // line is enough.
                break;
            }
        }
        std::fclose(cpuinfo);
    }
    return info;
}
