/*
 * Turns the raw results of the demo and baseline processes into the benchmark's tables. For each
 * width and join form, summariseRole reduces one role's runs to start-up medians and pooled frame
 * samples, while the two paired functions match demo and baseline runs by index and summarise
 * their ratios. The text printer shows these per row and carries the worst values along to judge
 * the goals after the table; the CSV printer writes more columns and no verdicts. Both recompute
 * the summaries from the report, which they leave unchanged.
 */
#include "bench/frame_bench_report.h"

#include <algorithm>

namespace {

// Goals: the demo's frame against the baseline's, and its first frame against the baseline's.
constexpr double frameGoal = 1.03;
// Looser than the frame goal: against a baseline first frame of 200 ms, the demo may take about
// 230 ms.
constexpr double firstFrameGoal = 1.15;
// The program's own part of the window step on Xvfb, in ms.
constexpr double shellGoalMs = 8.0;
// A steady frame faults fewer pages than this (each costs a few microseconds).
constexpr double faultGoal = 100.0;

// Median of one start-up figure over the runs.
double medianOf(const std::vector<RunResult>& runs, double (*field)(const RunResult&)) {
    // field is a plain function pointer, so the lambdas passed in cannot capture anything; each
    // works out its figure from a single run.
    std::vector<double> values;
    for (const RunResult& run : runs) {
        values.push_back(field(run));
    }
    return summariseSamples(values).median;
}

// The name of a join form.
const char* joinName(int restart) {
    return restart ? "restart" : "degenerate";
}

// demo / baseline, or 0 when the baseline is 0.
double ratio(double demo, double baseline) {
    // The 0 stands for "no ratio". It also keeps such a row out of the worst-ratio search, which
    // starts at 0 and accepts only larger values.
    return baseline > 0.0 ? demo / baseline : 0.0;
}

// The worst ratio seen so far and where it was.
struct WorstRatio {
    double value;
    // Stays empty until a value beats the starting one, so the starting value decides whether a
    // row with 0 gets named.
    std::string where;
};

// Keeps the larger ratio.
void noteRatio(WorstRatio* worst, double value, const std::string& where) {
    // Strictly larger, so on a tie the first row in table order keeps its place in the goal line.
    if (value > worst->value) {
        worst->value = value;
        worst->where = where;
    }
}

// Timed frames of the runs, and how many of them faulted at least limit pages.
struct FaultCount {
    long frames;
    long over;
};

// Adds the runs' timed frames to the count.
void countFaultyFrames(const std::vector<RunResult>& runs, double limit, FaultCount* count) {
    for (const RunResult& run : runs) {
        for (const ViewFrames& view : run.views) {
            for (double faults : view.faults) {
                ++count->frames;
                // A frame exactly at the limit counts as over it, matching the goal, which asks
                // for fewer than the limit.
                count->over += faults >= limit ? 1 : 0;
            }
        }
    }
}

// "width W, joins" for goal lines.
std::string configName(const ConfigRuns& config) {
    return "width " + std::to_string(config.width) + ", " + joinName(config.restart);
}

}  // namespace

// Start-up medians over the runs, frame times pooled over the runs.
RoleSummary summariseRole(const std::vector<RunResult>& runs) {
    // Zeroed first because peakKilobytes below grows from its own earlier value by std::max.
    RoleSummary summary = {};
    summary.firstFrameMs = medianOf(runs, [](const RunResult& r) { return r.firstFrameMs; });
    summary.windowMs = medianOf(runs, [](const RunResult& r) { return r.windowMs; });
    // The split is taken within each run and the median afterwards, so the printed parts need not
    // add up to the median window step. Three runs with windows of 10, 20 and 30 ms and driver
    // times of 1, 15 and 5 ms have shell times of 9, 5 and 25: the medians are 20 for the window,
    // 9 for the shell and 5 for the driver.
    summary.shellMs = medianOf(runs, [](const RunResult& r) { return r.windowMs - r.loadingMs - r.contextMs; });
    summary.driverMs = medianOf(runs, [](const RunResult& r) { return r.loadingMs + r.contextMs; });
    summary.loadingMs = medianOf(runs, [](const RunResult& r) { return r.loadingMs; });
    summary.contextMs = medianOf(runs, [](const RunResult& r) { return r.contextMs; });
    summary.generationMs = medianOf(runs, [](const RunResult& r) { return r.generationMs; });
    summary.uploadMs = medianOf(runs, [](const RunResult& r) { return r.uploadMs; });
    // What the window, generation and upload steps leave of the first frame. It still contains
    // start-up and setup, which firstDrawMs below takes out as well: a first frame of 100 ms with
    // 30 window, 20 generation and 10 upload has a rest of 40, and with 5 start-up and 8 setup a
    // first draw of 27.
    summary.restMs = medianOf(runs, [](const RunResult& r) {
        return r.firstFrameMs - r.windowMs - r.generationMs - r.uploadMs;
    });
    summary.startupMs = medianOf(runs, [](const RunResult& r) { return r.startupMs; });
    summary.setupMs = medianOf(runs, [](const RunResult& r) { return r.setupMs; });
    summary.firstDrawMs = medianOf(runs, [](const RunResult& r) {
        return r.firstFrameMs - r.startupMs - r.windowMs - r.generationMs - r.uploadMs - r.setupMs;
    });
    // Collects the faults of all views together; the text report judges its fault goal on this
    // pool, while the CSV lists the views separately.
    std::vector<double> allFaults;
    for (int v = 0; v < benchViewCount; ++v) {
        std::vector<double> pooled;
        std::vector<double> pooledCpu;
        std::vector<double> pooledFaults;
        // The starting point for the minimum below, so one run that drew 2 copies shows up as 2
        // even if the others drew 3. Without runs there is nothing to lower it, hence 0.
        summary.copiesDrawn[v] = runs.empty() ? 0 : 3;
        for (const RunResult& run : runs) {
            // Pools single frames rather than averaging per-run medians, so min and max are those
            // of real frames and a slow process shows up in the spread.
            pooled.insert(pooled.end(), run.views[v].frameMs.begin(), run.views[v].frameMs.end());
            pooledCpu.insert(pooledCpu.end(), run.views[v].cpuMs.begin(), run.views[v].cpuMs.end());
            pooledFaults.insert(pooledFaults.end(), run.views[v].faults.begin(), run.views[v].faults.end());
            summary.copiesDrawn[v] = std::min(summary.copiesDrawn[v], run.views[v].copiesDrawn);
        }
        summary.views[v] = summariseSamples(pooled);
        summary.cpuViews[v] = summariseSamples(pooledCpu);
        summary.faultViews[v] = summariseSamples(pooledFaults);
        allFaults.insert(allFaults.end(), pooledFaults.begin(), pooledFaults.end());
    }
    summary.faults = summariseSamples(allFaults);
    for (const RunResult& run : runs) {
        // The highest peak of any run, not a median: one process that needed more memory sets the
        // figure.
        summary.peakKilobytes = std::max(summary.peakKilobytes, run.peakKilobytes);
    }
    return summary;
}

// Demo / baseline frame time, frame by frame over the paired runs.
SampleSummary summarisePairedRatios(const std::vector<RunResult>& demo, const std::vector<RunResult>& baseline,
                                    int view) {
    // Dividing frame by frame cancels a slowdown that hits both programs at once. Demo frames of
    // 10, 20 and 12 ms against baseline frames of 10, 10 and 12 give ratios of 1, 2 and 1, so the
    // median is 1, whereas the ratio of the medians would be 12 / 10 = 1.2.
    std::vector<double> ratios;
    // Run k of both lists must come from the same round; the driver ensures this by adding one
    // result per role to the configuration in each round. Runs without a partner are left out.
    size_t runs = std::min(demo.size(), baseline.size());
    for (size_t k = 0; k < runs; ++k) {
        const std::vector<double>& d = demo[k].views[view].frameMs;
        const std::vector<double>& b = baseline[k].views[view].frameMs;
        size_t frames = std::min(d.size(), b.size());
        for (size_t j = 0; j < frames; ++j) {
            // Skips a pair without a usable baseline time, which would otherwise divide by zero;
            // later pairs keep their own index j.
            if (b[j] > 0.0) {
                ratios.push_back(d[j] / b[j]);
            }
        }
    }
    return summariseSamples(ratios);
}

// Demo / baseline time to first frame over the paired runs.
SampleSummary summarisePairedFirstFrames(const std::vector<RunResult>& demo, const std::vector<RunResult>& baseline) {
    // Meaningful with or without turn-taking, because in either mode the two processes of a round
    // start one right after the other. That is why the text report always uses this for the first
    // frame.
    std::vector<double> ratios;
    size_t runs = std::min(demo.size(), baseline.size());
    for (size_t k = 0; k < runs; ++k) {
        if (baseline[k].firstFrameMs > 0.0) {
            ratios.push_back(demo[k].firstFrameMs / baseline[k].firstFrameMs);
        }
    }
    return summariseSamples(ratios);
}

// Prints the table as a Markdown table, with the machine and settings above and the goals below.
void printTextReport(FILE* out, const BenchReport& report) {
    const MachineInfo& m = report.machine;
    std::fprintf(out, "Frame and start-up benchmark: LP_NUM_THREADS=%s, nproc %d, CPU %s\n", m.lpNumThreads.c_str(),
                 m.processors, m.cpuModel.c_str());
    std::fprintf(out, "Renderer: %s; window %dx%d, %d depth bits\n", m.renderer.c_str(), report.windowWidth,
                 report.windowHeight, report.depthBits);
    std::fprintf(out,
                 "%d process(es) each of demo and baseline per row; per view %d timed frames after %d warm-up "
                 "frames, each ended by glFinish and XSync; %s; allocator: %s.\n",
                 report.rounds, report.frames, report.warmup,
                 report.takingTurns ? "demo and baseline take turns frame by frame (two screens)"
                                    : "demo and baseline one after the other",
                 report.allocator.c_str());
    // This legend has to agree with how the ratios are chosen in the row loop below, where
    // takingTurns picks the same two cases.
    std::fprintf(out,
                 "Times in ms. First frame: spawn to the first buffer swap = window step (shell: the program's "
                 "window, pixel format and mode change; driver: inside the driver's loading and context creation) + "
                 "generation + upload + rest (median of the processes). Frames: median (min-max) over all timed frames. "
                 "Ratio = demo / baseline: for the first frame, the median over process pairs (demo run k / "
                 "baseline run k, started one right after the other); for frames, %s.\n\n",
                 report.takingTurns ? "the median over frame pairs (demo frame j / baseline frame j, drawn one right "
                                      "after the other)"
                                    : "of the medians");
    // The heading and the rule under it spell out thirteen columns with exactly two views, while
    // the rows loop over benchViewCount. A change in the number of views has to be made here too.
    std::fprintf(out,
                 "| width | joins | first frame, demo (shell + driver + gen + upload + rest) | first frame, baseline | ratio "
                 "| %s view, demo | %s view, baseline | ratio | %s view, demo | %s view, baseline | ratio "
                 "| minor faults per frame, median (max), demo / baseline | peak RSS MB, demo / baseline |\n",
                 benchViews[0].name, benchViews[0].name, benchViews[1].name, benchViews[1].name);
    std::fprintf(out, "|---:|---|---|---|---:|---|---|---:|---|---|---:|---|---|\n");
    // Ratios start at 0, so a row without a usable ratio never becomes the worst one.
    WorstRatio worstFrame = {0.0, ""};
    WorstRatio worstFirst = {0.0, ""};
    WorstRatio worstCpu = {0.0, ""};
    // Medians start below 0 instead, because 0 is a real result here: a configuration whose median
    // is no faults at all must still be named in the goal line.
    WorstRatio worstShell[2] = {{-1.0, ""}, {-1.0, ""}};  // demo, baseline: the program's part of the window step
    WorstRatio worstFaults[2] = {{-1.0, ""}, {-1.0, ""}};  // demo, baseline: highest median faults per frame
    FaultCount faultCounts[2] = {{0, 0}, {0, 0}};
    for (const ConfigRuns& config : report.configs) {
        RoleSummary demo = summariseRole(config.demo);
        RoleSummary base = summariseRole(config.baseline);
        double firstRatio = summarisePairedFirstFrames(config.demo, config.baseline).median;
        noteRatio(&worstFirst, firstRatio, configName(config));
        noteRatio(&worstShell[0], demo.shellMs, configName(config));
        noteRatio(&worstShell[1], base.shellMs, configName(config));
        std::fprintf(out, "| %d | %s ", config.width, joinName(config.restart));
        for (const RoleSummary* role : {&demo, &base}) {
            std::fprintf(out, "| %.1f (%.1f + %.1f + %.1f + %.1f + %.1f) ", role->firstFrameMs, role->shellMs,
                         role->driverMs, role->generationMs, role->uploadMs, role->restMs);
        }
        std::fprintf(out, "| %.3f ", firstRatio);
        for (int v = 0; v < benchViewCount; ++v) {
            const SampleSummary& d = demo.views[v];
            const SampleSummary& b = base.views[v];
            // Frame j of both programs ran side by side only when they took turns. Otherwise they
            // were drawn at different times and pairing them would cancel nothing, so the medians
            // are compared.
            double frameRatio = report.takingTurns ? summarisePairedRatios(config.demo, config.baseline, v).median
                                                   : ratio(d.median, b.median);
            noteRatio(&worstFrame, frameRatio, configName(config) + ", " + benchViews[v].name + " view");
            // Processor time is compared by medians in both modes, so in turn-taking runs this
            // ratio and the frame ratio are computed differently.
            noteRatio(&worstCpu, ratio(demo.cpuViews[v].median, base.cpuViews[v].median),
                      configName(config) + ", " + benchViews[v].name + " view");
            std::fprintf(out, "| %.2f (%.2f-%.2f) | %.2f (%.2f-%.2f) | %.3f ", d.median, d.min, d.max, b.median, b.min,
                         b.max, frameRatio);
        }
        noteRatio(&worstFaults[0], demo.faults.median, configName(config));
        noteRatio(&worstFaults[1], base.faults.median, configName(config));
        // Counts single frames for the goal lines at the end; the verdict itself rests on the
        // median noted above.
        countFaultyFrames(config.demo, faultGoal, &faultCounts[0]);
        countFaultyFrames(config.baseline, faultGoal, &faultCounts[1]);
        std::fprintf(out, "| %.0f (%.0f) / %.0f (%.0f) ", demo.faults.median, demo.faults.max, base.faults.median,
                     base.faults.max);
        // Kilobytes to megabytes: 153600 prints as 150.0.
        std::fprintf(out, "| %.1f / %.1f |\n", double(demo.peakKilobytes) / 1024.0, double(base.peakKilobytes) / 1024.0);
    }
    // The verdict uses the unrounded ratio, so 1.0304 is printed as 1.030 and still counts as
    // missed against 1.03.
    std::fprintf(out, "\nGoal: demo frame <= %.2f x baseline: worst ratio %.3f (%s): %s\n", frameGoal, worstFrame.value,
                 worstFrame.where.c_str(), worstFrame.value <= frameGoal ? "met" : "MISSED");
    // Shown for comparison with the line above and given no verdict, as no goal is set for
    // processor time.
    std::fprintf(out, "      the same by processor time per frame (all threads): worst ratio %.3f (%s)\n", worstCpu.value,
                 worstCpu.where.c_str());
    std::fprintf(out, "Goal: demo first frame <= %.2f x baseline: worst ratio %.3f (%s): %s\n", firstFrameGoal,
                 worstFirst.value, worstFirst.where.c_str(), worstFirst.value <= firstFrameGoal ? "met" : "MISSED");
    // Only the demo is judged here; the baseline's worst median is added as a yardstick.
    std::fprintf(out, "Goal: demo's own part of the window step <= %.0f ms: worst median %.1f (%s): %s; baseline's %.1f\n",
                 shellGoalMs, worstShell[0].value, worstShell[0].where.c_str(),
                 worstShell[0].value <= shellGoalMs ? "met" : "MISSED", worstShell[1].value);
    // Unlike the goals above, this one is checked for both roles, and a median of exactly the
    // limit is a miss.
    for (int role = 0; role < 2; ++role) {
        // A frame now and then grows the renderer's memory for good (its pages are
        // faulted in once); steady frames are judged by the median.
        std::fprintf(out,
                     "Goal: %s steady frames fault < %.0f pages: worst median %.0f per frame (%s): %s; "
                     "%ld of %ld timed frames at or above it\n",
                     role == 0 ? "demo" : "baseline", faultGoal, worstFaults[role].value, worstFaults[role].where.c_str(),
                     worstFaults[role].value < faultGoal ? "met" : "MISSED", faultCounts[role].over,
                     faultCounts[role].frames);
    }
    // Differences between the programs' windows, contexts or drawn copies end up here, along with
    // what the children said; they do not alter the verdicts.
    for (const std::string& note : report.notes) {
        std::fprintf(out, "Note: %s\n", note.c_str());
    }
}

// Prints one CSV row per width and join form, with the machine and settings as # lines.
void printCsvReport(FILE* out, const BenchReport& report) {
    const MachineInfo& m = report.machine;
    // Free text such as the CPU and renderer names stays in the # lines, so a comma inside it
    // cannot shift the columns of a row.
    std::fprintf(out, "# LP_NUM_THREADS=%s; nproc %d; CPU %s; renderer %s; window %dx%d; depth bits %d\n",
                 m.lpNumThreads.c_str(), m.processors, m.cpuModel.c_str(), m.renderer.c_str(), report.windowWidth,
                 report.windowHeight, report.depthBits);
    std::fprintf(out, "# %d process(es) per role and row; %d timed frames per view after %d warm-up frames; allocator: %s; ms\n",
                 report.rounds, report.frames, report.warmup, report.allocator.c_str());
    // The heading is built group by group, and the row loop below must write the same groups in
    // the same order with as many values each. Nothing checks this, so a column added here needs
    // its value at the matching place there.
    std::fprintf(out, "width,joins");
    for (const char* role : {"demo", "base"}) {
        std::fprintf(out, ",%s_first_ms,%s_window_ms,%s_generation_ms,%s_upload_ms,%s_rest_ms", role, role, role, role,
                     role);
        std::fprintf(out, ",%s_startup_ms,%s_setup_ms,%s_first_draw_ms", role, role, role);
    }
    std::fprintf(out, ",first_ratio");
    for (int v = 0; v < benchViewCount; ++v) {
        const char* n = benchViews[v].name;
        // One view name for each of the eight columns; the copies column holds the demo's count
        // only.
        std::fprintf(out, ",demo_%s_median_ms,demo_%s_min_ms,demo_%s_max_ms,base_%s_median_ms,base_%s_min_ms,"
                          "base_%s_max_ms,%s_ratio,%s_copies",
                     n, n, n, n, n, n, n, n);
    }
    std::fprintf(out, ",demo_peak_kb,base_peak_kb,index_count,vertex_count");
    for (int v = 0; v < benchViewCount; ++v) {
        const char* n = benchViews[v].name;
        std::fprintf(out, ",demo_%s_cpu_median_ms,base_%s_cpu_median_ms,%s_cpu_ratio", n, n, n);
    }
    for (int v = 0; v < benchViewCount; ++v) {
        const char* n = benchViews[v].name;
        std::fprintf(out, ",%s_paired_ratio_median,%s_paired_ratio_min,%s_paired_ratio_max", n, n, n);
    }
    std::fprintf(out, ",first_paired_ratio_median,first_paired_ratio_min,first_paired_ratio_max");
    for (int v = 0; v < benchViewCount; ++v) {
        const char* n = benchViews[v].name;
        std::fprintf(out, ",demo_%s_faults_median,demo_%s_faults_max,base_%s_faults_median,base_%s_faults_max", n, n, n,
                     n);
    }
    for (const char* role : {"demo", "base"}) {
        // The window step split up: shell, loading and context. Loading and context have their own
        // columns because their medians need not add up to the median of their sum, the driver
        // figure of the text table.
        std::fprintf(out, ",%s_shell_ms,%s_loading_ms,%s_context_ms", role, role, role);
    }
    std::fprintf(out, "\n");
    for (const ConfigRuns& config : report.configs) {
        RoleSummary demo = summariseRole(config.demo);
        RoleSummary base = summariseRole(config.baseline);
        std::fprintf(out, "%d,%s", config.width, joinName(config.restart));
        for (const RoleSummary* s : {&demo, &base}) {
            std::fprintf(out, ",%.3f,%.3f,%.3f,%.3f,%.3f", s->firstFrameMs, s->windowMs, s->generationMs, s->uploadMs,
                         s->restMs);
            std::fprintf(out, ",%.3f,%.3f,%.3f", s->startupMs, s->setupMs, s->firstDrawMs);
        }
        // A ratio of medians, unlike the first-frame ratio in the text table, which is the median
        // over pairs. That one follows further on as first_paired_ratio_median, so the two reports
        // can differ under similar names.
        std::fprintf(out, ",%.4f", ratio(demo.firstFrameMs, base.firstFrameMs));
        for (int v = 0; v < benchViewCount; ++v) {
            const SampleSummary& d = demo.views[v];
            const SampleSummary& b = base.views[v];
            // Also a ratio of medians whether or not the programs took turns; in turn-taking runs
            // the text table's figure is the paired median instead.
            std::fprintf(out, ",%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.4f,%d", d.median, d.min, d.max, b.median, b.min, b.max,
                         ratio(d.median, b.median), demo.copiesDrawn[v]);
        }
        // The counts are taken from the first demo run alone to stand for the whole row; without a
        // demo run they are written as 0, which keeps the columns in place.
        const RunResult* any = config.demo.empty() ? nullptr : &config.demo.front();
        std::fprintf(out, ",%ld,%ld,%d,%d", demo.peakKilobytes, base.peakKilobytes, any ? any->indexCount : 0,
                     any ? any->vertexCount : 0);
        for (int v = 0; v < benchViewCount; ++v) {
            std::fprintf(out, ",%.3f,%.3f,%.4f", demo.cpuViews[v].median, base.cpuViews[v].median,
                         ratio(demo.cpuViews[v].median, base.cpuViews[v].median));
        }
        for (int v = 0; v < benchViewCount; ++v) {
            // Written in both modes. When the programs ran one after the other, frame j of each
            // was drawn at a different time, so the ratio does not cancel a shared slowdown.
            SampleSummary paired = summarisePairedRatios(config.demo, config.baseline, v);
            std::fprintf(out, ",%.4f,%.4f,%.4f", paired.median, paired.min, paired.max);
        }
        SampleSummary first = summarisePairedFirstFrames(config.demo, config.baseline);
        std::fprintf(out, ",%.4f,%.4f,%.4f", first.median, first.min, first.max);
        for (int v = 0; v < benchViewCount; ++v) {
            std::fprintf(out, ",%.0f,%.0f,%.0f,%.0f", demo.faultViews[v].median, demo.faultViews[v].max,
                         base.faultViews[v].median, base.faultViews[v].max);
        }
        for (const RoleSummary* s : {&demo, &base}) {
            std::fprintf(out, ",%.3f,%.3f,%.3f", s->shellMs, s->loadingMs, s->contextMs);
        }
        std::fprintf(out, "\n");
    }
}
