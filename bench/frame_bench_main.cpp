// The frame and start-up benchmark's driver: for every strip width and join form
// it starts the demo and the baseline as fresh processes (time to first frame
// needs a fresh process, and the planet's form is fixed per process), gathers
// their result lines and prints one table, as text or CSV.
//
// With --baseline-display (a second screen of the same X server) the two run at
// once and take turns frame by frame, so a slow spell of a shared machine falls
// on both alike. Each still starts alone: the other sits idle, waiting for a turn,
// while a process opens its window, builds the planet and draws its first frame.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/frame_bench_report.h"
#include "bench/frame_bench_spawn.h"

namespace {

// What the driver was asked to do.
struct DriverOptions {
    bool checkOnly;        // --check: the arguments are good; run nothing
    bool csv;              // print CSV instead of the text table
    std::string csvPath;   // also write the CSV here when not empty
    int frames;
    int warmup;
    int rounds;
    int settleMs;          // pause before each process starts
    std::string baselineDisplay;  // when set, the two take turns; the baseline's window goes here
    std::vector<int> widths;
};

const char* const usage =
    "usage: frame_bench [--check] [--csv] [--csv-out FILE] [--frames 2..100000] [--warmup 0..100000] [--rounds 1..100] [--settle-ms 0..10000] "
    "[--widths W,W,... with each W in 2..65535] [--baseline-display :N.1]";

// Reads a whole decimal integer within [low, high].
bool readInteger(const char* text, long low, long high, int* value) {
    if (!text || !*text) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) {
        return false;
    }
    *value = int(v);
    return true;
}

// Reads "W,W,..." into widths.
bool readWidths(const char* text, std::vector<int>* widths) {
    widths->clear();
    if (!text) {
        return false;
    }
    std::string list = text;
    size_t start = 0;
    for (;;) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        int width = 0;
        if (!readInteger(item.c_str(), 2, 65535, &width)) {
            return false;
        }
        widths->push_back(width);
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
}

// Reads the driver's command line; on a bad one prints one line and returns false.
bool parseDriverOptions(int argc, char** argv, DriverOptions* options) {
    *options = DriverOptions{false, false, "", 40, 5, 6, 300, "", {2, 12, 50, 200}};
    for (int i = 1; i < argc; ++i) {
        const char* name = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        if (std::strcmp(name, "--csv") == 0) {
            options->csv = true;
            continue;
        } else if (std::strcmp(name, "--check") == 0) {
            options->checkOnly = true;
            continue;
        } else if (std::strcmp(name, "--help") == 0) {
            std::printf("%s\n", usage);
            std::exit(0);
        } else if (std::strcmp(name, "--csv-out") == 0) {
            ok = value && *value;
            options->csvPath = value ? value : "";
        } else if (std::strcmp(name, "--frames") == 0) {
            ok = readInteger(value, 2, 100000, &options->frames);
        } else if (std::strcmp(name, "--warmup") == 0) {
            ok = readInteger(value, 0, 100000, &options->warmup);
        } else if (std::strcmp(name, "--rounds") == 0) {
            ok = readInteger(value, 1, 100, &options->rounds);
        } else if (std::strcmp(name, "--settle-ms") == 0) {
            ok = readInteger(value, 0, 10000, &options->settleMs);
        } else if (std::strcmp(name, "--widths") == 0) {
            ok = readWidths(value, &options->widths);
        } else if (std::strcmp(name, "--baseline-display") == 0) {
            ok = value && *value;
            options->baselineDisplay = value ? value : "";
        } else {
            std::fprintf(stderr, "frame_bench: unknown argument '%s'; %s\n", name, usage);
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "frame_bench: bad value '%s' for %s; %s\n", value ? value : "(none)", name, usage);
            return false;
        }
        ++i;
    }
    return true;
}

// The folder this program lives in, where the two measured programs are built too.
std::string programFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return ".";
    }
    path[n] = '\0';
    std::string text = path;
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? "." : text.substr(0, slash);
}

// Adds a note once.
void addNote(BenchReport* report, const std::string& note) {
    for (const std::string& seen : report->notes) {
        if (seen == note) {
            return;
        }
    }
    report->notes.push_back(note);
}

// Checks that demo and baseline drew the same thing in the same kind of window.
void checkAlike(BenchReport* report, const RunResult& run) {
    if (report->windowWidth == 0) {
        report->windowWidth = run.windowWidth;
        report->windowHeight = run.windowHeight;
        report->depthBits = run.depthBits;
        report->machine.renderer = run.renderer;
    }
    if (run.windowWidth != report->windowWidth || run.windowHeight != report->windowHeight) {
        addNote(report, "the " + run.role + " window was " + std::to_string(run.windowWidth) + "x" +
                            std::to_string(run.windowHeight) + ", not the same size as the others");
    }
    if (run.depthBits != report->depthBits) {
        addNote(report, "the " + run.role + " context had " + std::to_string(run.depthBits) + " depth bits, not " +
                            std::to_string(report->depthBits));
    }
    if (run.renderer != report->machine.renderer) {
        addNote(report, "the " + run.role + " ran on another renderer: " + run.renderer);
    }
    for (int v = 0; v < benchViewCount; ++v) {
        int expected = copiesInMask(benchViews[v].drawnCopies);
        if (run.views[v].copiesDrawn != expected) {
            addNote(report, "the " + run.role + " drew " + std::to_string(run.views[v].copiesDrawn) + " copies in the " +
                                benchViews[v].name + " view, the baseline " + std::to_string(expected));
        }
    }
}

// Gives the X server time to finish tearing down the processes that just ended
// (their windows, contexts and shared images): a process started at once meets a
// busy server, and only the one that happens to start first pays for it.
void letServerSettle(const DriverOptions& options) {
    if (options.settleMs > 0) {
        usleep(useconds_t(options.settleMs) * 1000u);
    }
}

// Runs one demo and one baseline that take turns frame by frame; false with a message on failure.
bool runTakingTurns(const DriverOptions& options, const std::string& folder, int round, const ConfigRuns& config,
                    ChildOutcome* demoOutcome, ChildOutcome* baselineOutcome, std::string* failure) {
    // Why the demo always keeps the first screen: Xvfb 21.1 aborts with a double
    // free when a client whose window on a second screen holds the pointer with
    // its own (here invisible) cursor disconnects, and the demo hides the cursor
    // and warps the pointer every frame.
    ChildRequest requests[2] = {
        {folder + "/frame_bench_demo", "", config.width, config.restart, options.frames, options.warmup, true},
        {folder + "/frame_bench_baseline", options.baselineDisplay, config.width, config.restart, options.frames,
         options.warmup, true},
    };
    const char* names[2] = {"demo", "baseline"};
    RunningChild children[2] = {};
    ChildOutcome* outcomes[2] = {demoOutcome, baselineOutcome};
    // Alternate which one starts first from round to round (an even number of
    // rounds gives each the same share).
    int first = round % 2;
    bool ok = true;
    for (int k = 0; k < 2 && ok; ++k) {
        int c = (first + k) % 2;
        letServerSettle(options);
        children[c] = startChild(requests[c], failure);
        if (children[c].pid == 0) {
            *failure = std::string(names[c]) + ": " + *failure;
            ok = false;
            break;
        }
        // Its first frame, drawn before the other one draws anything.
        if (!awaitFrameDone(children[c])) {
            ok = false;
        }
    }
    int remaining = benchViewCount * (options.warmup + options.frames) - 1;
    for (int i = 0; i < remaining && ok; ++i) {
        for (int k = 0; k < 2 && ok; ++k) {
            int c = (i + k) % 2;
            ok = grantTurn(children[c]) && awaitFrameDone(children[c]);
        }
    }
    for (int c = 0; c < 2; ++c) {
        if (children[c].pid != 0) {
            *outcomes[c] = finishChild(&children[c]);
        }
    }
    for (int c = 0; c < 2; ++c) {
        if (children[c].pid != 0 && !outcomes[c]->ok) {
            *failure = std::string(names[c]) + ": " + outcomes[c]->failure;
            return false;
        }
    }
    if (!ok && failure->empty()) {
        *failure = "a process stopped taking turns";
    }
    return ok;
}

// Keeps what a child said and what it measured.
void takeOutcome(BenchReport* report, ConfigRuns* config, bool demo, const ChildOutcome& outcome) {
    for (const std::string& line : outcome.said) {
        addNote(report, std::string(demo ? "demo" : "baseline") + " said: " + line);
    }
    checkAlike(report, outcome.result);
    (demo ? config->demo : config->baseline).push_back(outcome.result);
}

}  // namespace

// Runs every width and join form, demo and baseline alternately, and prints the table.
int main(int argc, char** argv) {
    DriverOptions options;
    if (!parseDriverOptions(argc, argv, &options)) {
        return 2;
    }
    if (options.checkOnly) {
        return 0;  // the script checks its arguments before it writes anything
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "frame_bench: DISPLAY is not set; run it on an X server (bench/run-frame-bench.sh starts Xvfb)\n");
        return 1;
    }
    std::string folder = programFolder();
    BenchReport report = {};
    report.machine = readMachineInfo();
    report.frames = options.frames;
    report.warmup = options.warmup;
    report.rounds = options.rounds;
    report.allocator = "each program's own settings (the children get no MALLOC_* or GLIBC_TUNABLES)";
    for (int width : options.widths) {
        for (int restart : {1, 0}) {
            report.configs.push_back(ConfigRuns{width, restart, {}, {}});
        }
    }
    report.takingTurns = !options.baselineDisplay.empty();
    for (int round = 0; round < options.rounds; ++round) {
        for (ConfigRuns& config : report.configs) {
            if (report.takingTurns) {
                std::fprintf(stderr, "frame_bench: round %d/%d, width %d, %s joins, demo and baseline taking turns\n",
                             round + 1, options.rounds, config.width, config.restart ? "restart" : "degenerate");
                ChildOutcome demo = {}, baseline = {};
                std::string failure;
                if (!runTakingTurns(options, folder, round, config, &demo, &baseline, &failure)) {
                    std::fprintf(stderr, "frame_bench: width %d with %s joins failed: %s\n", config.width,
                                 config.restart ? "restart" : "degenerate", failure.c_str());
                    return 1;
                }
                takeOutcome(&report, &config, true, demo);
                takeOutcome(&report, &config, false, baseline);
                continue;
            }
            // Alternate which role goes first, so neither always meets a warmer machine.
            for (int turn = 0; turn < 2; ++turn) {
                bool demo = (turn == 0) == (round % 2 == 0);
                ChildRequest request = {folder + (demo ? "/frame_bench_demo" : "/frame_bench_baseline"), "",
                                        config.width, config.restart, options.frames, options.warmup, false};
                std::fprintf(stderr, "frame_bench: round %d/%d, width %d, %s joins, %s\n", round + 1, options.rounds,
                             config.width, config.restart ? "restart" : "degenerate", demo ? "demo" : "baseline");
                letServerSettle(options);
                ChildOutcome outcome = runChild(request);
                if (!outcome.ok) {
                    std::fprintf(stderr, "frame_bench: the %s for width %d with %s joins failed: %s\n",
                                 demo ? "demo" : "baseline", config.width, config.restart ? "restart" : "degenerate",
                                 outcome.failure.c_str());
                    return 1;
                }
                takeOutcome(&report, &config, demo, outcome);
            }
        }
    }
    if (!options.csvPath.empty()) {
        FILE* file = std::fopen(options.csvPath.c_str(), "w");
        if (!file) {
            std::fprintf(stderr, "frame_bench: cannot write %s: %s\n", options.csvPath.c_str(), std::strerror(errno));
            return 1;
        }
        printCsvReport(file, report);
        std::fclose(file);
    }
    if (options.csv) {
        printCsvReport(stdout, report);
    } else {
        printTextReport(stdout, report);
    }
    return 0;
}
