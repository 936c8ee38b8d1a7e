// The result line between the benchmark's processes, and the sample summary.
#include <gtest/gtest.h>

#include "bench/frame_bench_report.h"
#include "bench/frame_bench_result.h"

namespace {

// A result with every field set to something distinct.
RunResult sampleResult() {
    RunResult r = {};
    r.role = "demo";
    r.width = 50;
    r.restart = 1;
    r.startupMs = 3.25;
    r.windowMs = 101.5;
    r.loadingMs = 60.25;
    r.contextMs = 12.375;
    r.generationMs = 70.125;
    r.uploadMs = 6.5;
    r.setupMs = 17.75;
    r.firstFrameMs = 412.0625;
    r.views[0].frameMs = {91.5, 88.25, 120.0};
    r.views[0].cpuMs = {150.0, 149.5, 151.25};
    r.views[0].faults = {57.0, 6227.0, 0.0};
    r.views[0].copiesDrawn = 3;
    r.views[1].frameMs = {41.0};
    r.views[1].cpuMs = {60.5};
    r.views[1].faults = {12.0};
    r.views[1].copiesDrawn = 1;
    r.peakKilobytes = 1712345;
    r.depthBits = 16;
    r.windowWidth = 1024;
    r.windowHeight = 768;
    r.indexCount = 82811;
    r.vertexCount = 41004;
    r.renderer = "llvmpipe (LLVM 15.0.6, 256 bits), OpenGL 4.5 (Compatibility Profile) Mesa 22.3.6";
    return r;
}

TEST(FrameBenchResult, RoundTripsEveryField) {
    RunResult in = sampleResult();
    RunResult out;
    ASSERT_TRUE(parseRunResult(formatRunResult(in), &out));
    EXPECT_EQ(out.role, in.role);
    EXPECT_EQ(out.width, in.width);
    EXPECT_EQ(out.restart, in.restart);
    EXPECT_DOUBLE_EQ(out.startupMs, in.startupMs);
    EXPECT_DOUBLE_EQ(out.windowMs, in.windowMs);
    EXPECT_DOUBLE_EQ(out.loadingMs, in.loadingMs);
    EXPECT_DOUBLE_EQ(out.contextMs, in.contextMs);
    EXPECT_DOUBLE_EQ(out.generationMs, in.generationMs);
    EXPECT_DOUBLE_EQ(out.uploadMs, in.uploadMs);
    EXPECT_DOUBLE_EQ(out.setupMs, in.setupMs);
    EXPECT_DOUBLE_EQ(out.firstFrameMs, in.firstFrameMs);
    for (int v = 0; v < benchViewCount; ++v) {
        EXPECT_EQ(out.views[v].frameMs, in.views[v].frameMs) << "view " << v;
        EXPECT_EQ(out.views[v].cpuMs, in.views[v].cpuMs) << "view " << v;
        EXPECT_EQ(out.views[v].faults, in.views[v].faults) << "view " << v;
        EXPECT_EQ(out.views[v].copiesDrawn, in.views[v].copiesDrawn) << "view " << v;
    }
    // Large enough that a six-digit format would round it.
    EXPECT_EQ(out.peakKilobytes, in.peakKilobytes);
    EXPECT_EQ(out.depthBits, in.depthBits);
    EXPECT_EQ(out.windowWidth, in.windowWidth);
    EXPECT_EQ(out.windowHeight, in.windowHeight);
    EXPECT_EQ(out.indexCount, in.indexCount);
    EXPECT_EQ(out.vertexCount, in.vertexCount);
    EXPECT_EQ(out.renderer, in.renderer);
}

TEST(FrameBenchResult, EmptyFrameListsRoundTrip) {
    RunResult in = sampleResult();
    in.views[1].frameMs.clear();
    in.views[1].cpuMs.clear();
    in.views[1].faults.clear();
    RunResult out;
    ASSERT_TRUE(parseRunResult(formatRunResult(in), &out));
    EXPECT_TRUE(out.views[1].frameMs.empty());
    EXPECT_TRUE(out.views[1].cpuMs.empty());
    EXPECT_TRUE(out.views[1].faults.empty());
    EXPECT_EQ(out.views[0].frameMs.size(), 3u);
}

TEST(FrameBenchResult, RejectsMalformedLines) {
    const char* const lines[] = {
        "",
        "role=demo width=12",                        // no renderer
        "width=12 renderer=x",                       // no role
        "role=demo width=twelve renderer=x",         // not a number
        "role=demo view0_ms=1.0,,2.0 renderer=x",    // empty list item
        "role=demo view7_ms=1.0 renderer=x",         // no such view
        "role=demo view9_faults=3 renderer=x",       // no such view
        "role=demo view0_faults=3,x renderer=x",     // not a number in the list
        "role=demo colour=blue renderer=x",          // unknown key
        "role=demo width renderer=x",                // no value
    };
    for (const char* line : lines) {
        RunResult out;
        EXPECT_FALSE(parseRunResult(line, &out)) << "'" << line << "'";
    }
}

TEST(FrameBenchResult, SummarisesSamples) {
    struct Case {
        std::vector<double> samples;
        double median, min, max;
    };
    const Case cases[] = {
        {{}, 0.0, 0.0, 0.0},
        {{5.0}, 5.0, 5.0, 5.0},
        {{3.0, 1.0, 2.0}, 2.0, 1.0, 3.0},         // odd count, unsorted
        {{4.0, 1.0, 3.0, 2.0}, 2.5, 1.0, 4.0},    // even count: mean of the middle two
        {{7.0, 7.0, 1.0, 100.0, 7.0}, 7.0, 1.0, 100.0},
    };
    for (const Case& c : cases) {
        SampleSummary s = summariseSamples(c.samples);
        EXPECT_DOUBLE_EQ(s.median, c.median);
        EXPECT_DOUBLE_EQ(s.min, c.min);
        EXPECT_DOUBLE_EQ(s.max, c.max);
    }
}

// A run whose start view drew the given frame times.
RunResult runWithFrames(std::vector<double> frames) {
    RunResult r = {};
    r.views[0].frameMs = std::move(frames);
    return r;
}

TEST(FrameBenchReport, PairsFramesByRunAndIndex) {
    // A slow spell (the third frame of each run) hits demo and baseline alike:
    // the pairs all read 1.1, whatever the spread of the frames.
    std::vector<RunResult> demo = {runWithFrames({11.0, 22.0, 110.0}), runWithFrames({33.0, 44.0})};
    std::vector<RunResult> baseline = {runWithFrames({10.0, 20.0, 100.0}), runWithFrames({30.0, 40.0})};
    SampleSummary s = summarisePairedRatios(demo, baseline, 0);
    EXPECT_NEAR(s.median, 1.1, 1e-12);
    EXPECT_NEAR(s.min, 1.1, 1e-12);
    EXPECT_NEAR(s.max, 1.1, 1e-12);

    // Run k goes with run k: swapping the baseline's runs changes the pairs.
    std::swap(baseline[0], baseline[1]);
    s = summarisePairedRatios(demo, baseline, 0);
    EXPECT_NEAR(s.min, 11.0 / 30.0, 1e-12);
}

TEST(FrameBenchReport, PairedRatiosSkipWhatHasNoPartner) {
    // The shorter list and the fewer runs bound the pairs; a zero baseline frame is skipped.
    std::vector<RunResult> demo = {runWithFrames({20.0, 30.0, 40.0}), runWithFrames({5.0})};
    std::vector<RunResult> baseline = {runWithFrames({10.0, 0.0})};
    SampleSummary s = summarisePairedRatios(demo, baseline, 0);
    EXPECT_DOUBLE_EQ(s.median, 2.0);
    EXPECT_DOUBLE_EQ(s.max, 2.0);
    EXPECT_DOUBLE_EQ(summarisePairedRatios(demo, {}, 0).median, 0.0);
    EXPECT_DOUBLE_EQ(summarisePairedRatios(demo, baseline, 1).median, 0.0);
}

// A run with only its time to first frame.
RunResult runWithFirstFrame(double ms) {
    RunResult r = {};
    r.firstFrameMs = ms;
    return r;
}

TEST(FrameBenchReport, FirstFramesPairByRound) {
    // Rounds 2 and 3 fall in a slow spell for both programs. The pairs read
    // 1.1, 1.1, 1.1 and 1.2, so their median is 1.1; the medians of the two
    // columns (280 / 250) would read 1.12, carried by the one slow demo round.
    std::vector<RunResult> demo = {runWithFirstFrame(110.0), runWithFirstFrame(440.0), runWithFirstFrame(440.0),
                                   runWithFirstFrame(120.0)};
    std::vector<RunResult> baseline = {runWithFirstFrame(100.0), runWithFirstFrame(400.0), runWithFirstFrame(400.0),
                                       runWithFirstFrame(100.0)};
    SampleSummary s = summarisePairedFirstFrames(demo, baseline);
    EXPECT_NEAR(s.median, 1.1, 1e-12);
    EXPECT_NEAR(s.min, 1.1, 1e-12);
    EXPECT_NEAR(s.max, 1.2, 1e-12);

    // A baseline that never drew and a demo run without a partner are left out.
    baseline[3] = runWithFirstFrame(0.0);
    demo.push_back(runWithFirstFrame(1000.0));
    s = summarisePairedFirstFrames(demo, baseline);
    EXPECT_NEAR(s.max, 1.1, 1e-12);
    EXPECT_DOUBLE_EQ(summarisePairedFirstFrames(demo, {}).median, 0.0);
}

}  // namespace
