// Frame time and the quarter-second frame-rate meter, over the double's counter.

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "shell/app_settings.h"
#include "shell/frame_timer.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/platform_double.h"

namespace {

class FrameTimerTest : public ShellTest {
protected:
    // A frame of ticks: the counter moves on, then the frame closes.
    void frame(int64_t ticks) {
        platformDouble.counterValue += ticks;
        updateFrameTimer();
    }

    // Sets the frequency as createAppWindow would have read it.
    void setFrequency(int64_t ticksPerSecond) {
        shellState.counterFrequency = ticksPerSecond;
    }
};

}  // namespace

// Frame time is ticks over frequency; the rate stays 0 until a window completes.
TEST_F(FrameTimerTest, FrameSecondsAndNoRateBeforeFirstWindow) {
    setFrequency(1000);
    frame(100);
    EXPECT_DOUBLE_EQ(frameTimer.frameSeconds, 0.1);
    EXPECT_EQ(frameTimer.framesPerSecond, 0.0);
    frame(149);
    EXPECT_DOUBLE_EQ(frameTimer.frameSeconds, 0.149);
    EXPECT_EQ(frameTimer.framesPerSecond, 0.0);
    EXPECT_EQ(frameTimer.meterFrames, 2u);
    EXPECT_EQ(frameTimer.lastCounter, 249);
}

// Exactly 0.25 s completes the window: the comparison includes the bound.
TEST_F(FrameTimerTest, QuarterSecondIsInclusive) {
    setFrequency(8);  // 1 tick = 0.125 s exactly
    frame(1);
    EXPECT_EQ(frameTimer.framesPerSecond, 0.0);
    frame(1);
    EXPECT_EQ(frameTimer.framesPerSecond, 8.0);
    EXPECT_EQ(frameTimer.meterFrames, 0u);
    EXPECT_EQ(frameTimer.meterSeconds, 0.0);

    setFrequency(4);  // one frame of exactly 0.25 s is a window by itself
    frame(1);
    EXPECT_EQ(frameTimer.framesPerSecond, 4.0);
}

// One long frame completes a window alone, and its excess is not carried over.
TEST_F(FrameTimerTest, LongFrameIsItsOwnWindow) {
    setFrequency(1000);
    frame(100);
    frame(2000);
    EXPECT_DOUBLE_EQ(frameTimer.framesPerSecond, 2.0 / 2.1);
    frame(3000);
    EXPECT_DOUBLE_EQ(frameTimer.framesPerSecond, 1.0 / 3.0);
    frame(100);
    EXPECT_DOUBLE_EQ(frameTimer.meterSeconds, 0.1) << "nothing carried from the long frame";
    EXPECT_DOUBLE_EQ(frameTimer.framesPerSecond, 1.0 / 3.0);
}

// At a steady rate each window holds the fewest frames reaching 0.25 s.
TEST_F(FrameTimerTest, SteadyRateUpdatesAboutFourTimesASecond) {
    setFrequency(1000000);
    const int64_t ticks = 16667;  // ~60 Hz: 15 frames make 0.250005 s, 14 only 0.233338 s
    int updates = 0;
    for (int i = 1; i <= 60; ++i) {
        frame(ticks);
        if (frameTimer.meterFrames == 0) {
            ++updates;
            EXPECT_EQ(i % 15, 0) << "window closed at frame " << i;
        }
    }
    EXPECT_EQ(updates, 4);
    EXPECT_NEAR(frameTimer.framesPerSecond, 1000000.0 / ticks, 1e-6);
}

// Without a counter the frame time is 0 and the meter never completes.
TEST_F(FrameTimerTest, ZeroFrequencyGivesZeroFrameTime) {
    setFrequency(0);
    for (int i = 0; i < 10; ++i) {
        frame(1000);
        EXPECT_EQ(frameTimer.frameSeconds, 0.0);
    }
    EXPECT_EQ(frameTimer.framesPerSecond, 0.0);
    EXPECT_EQ(frameTimer.meterFrames, 10u);
}

// A counter that wraps still gives the small step between readings.
TEST_F(FrameTimerTest, WrappingCounterGivesTheStep) {
    setFrequency(1000);
    frameTimer.lastCounter = std::numeric_limits<int64_t>::max();
    platformDouble.counterValue = std::numeric_limits<int64_t>::min();
    updateFrameTimer();
    EXPECT_DOUBLE_EQ(frameTimer.frameSeconds, 0.001);
}
