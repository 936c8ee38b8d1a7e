// Choice of the full-screen mode: the refresh-rate rule, the tests, the fallback.

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/app_settings.h"
#include "shell/app_window.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/platform_double.h"

namespace {

// Checks which full-screen mode createAppWindow picks, by feeding a scripted mode list to the
// platform double and reading back its call log, the mode now set, the printed warning and the
// updated appSettings. A table of refresh-rate lists drives one parameterized test, which covers
// both the choice and the number of trial calls. The single tests after it cover an unoffered
// size, a zero rate, a refused switch and the initial settings. Each test must set up the desktop
// mode, list and settings before createAppWindow, since the choice is made inside that call.
struct ListedRate {
    uint32_t rate;
    LONG testResult;
};

struct RateCase {
    const char* name;
    // Nonzero in every row, because a zero rate skips the enumeration altogether.
    uint32_t request;
    std::vector<ListedRate> listed;  // all at the requested 1024x768x32
    // Counts within listed, not within the double's whole mode list, where two decoys come first.
    int expectedIndex;               // listed mode set; -1 = none fits, the desktop's mode
    // Leaves out the final CDS_FULLSCREEN call, which is made even when no listed mode fits.
    int expectedTests;               // CDS_TEST calls made
};

constexpr LONG ok = DISP_CHANGE_SUCCESSFUL;
constexpr LONG bad = DISP_CHANGE_BADMODE;

// The first mode to pass its test fixes the side. From a rate at or below the request, later modes
// qualify only between that rate and the request, both included; from a rate above, a lower one
// that is still above replaces it, but none below the request does. With request 100, the list 60,
// 75, 120, 140 tests 60 and 75 and keeps 75, while 140, 120, 75 tests 140 and 120 and keeps 120. A
// mode that fails its test changes nothing, so the list order matters.
const RateCase rateCases[] = {
    {"AscendingTakesRequest", 100, {{60, ok}, {75, ok}, {100, ok}, {120, ok}}, 2, 3},
    {"OnlyAboveTakesLowest", 100, {{120, ok}, {140, ok}}, 0, 1},
    {"AboveChosenNotReplacedByBelow", 100, {{140, ok}, {120, ok}, {75, ok}}, 1, 2},
    {"AscendingBelowTakesHighestBelow", 100, {{60, ok}, {75, ok}, {120, ok}, {140, ok}}, 1, 2},
    {"DescendingAboveWinsOverBelow", 100, {{120, ok}, {75, ok}}, 0, 1},
    {"LowerBelowNeverReplacesHigherBelow", 100, {{100, ok}, {60, ok}}, 0, 1},
    {"FailedTestPassedOver", 100, {{100, bad}, {75, ok}}, 1, 2},
    {"FailedTestAboveLeavesBelow", 100, {{140, bad}, {60, ok}}, 1, 2},
    {"FailedTestBestOfAll", 100, {{60, ok}, {100, bad}, {120, ok}}, 0, 2},
    {"EveryTestFails", 100, {{60, bad}, {100, bad}, {120, bad}}, -1, 3},
    {"EqualBelowLastPassingWins", 100, {{100, ok}, {100, ok}}, 1, 2},
    {"EqualBelowLastFailsFirstStays", 100, {{100, ok}, {100, bad}}, 0, 2},
    {"EqualAboveFirstWins", 100, {{120, ok}, {120, ok}}, 0, 1},
    {"EqualAboveFirstFailsSecondTaken", 100, {{120, bad}, {120, ok}}, 1, 2},
    {"RateZeroModeCountsAsBelow", 100, {{0, ok}, {60, ok}}, 1, 2},
    {"NothingListed", 100, {}, -1, 0},
};

// Names the case in test output.
void PrintTo(const RateCase& c, std::ostream* os) {
    *os << c.name;
}

class RateRuleTest : public ShellTest, public ::testing::WithParamInterface<RateCase> {};

}  // namespace

// Each list of rates gives exactly the mode the rule names, tested only when it qualifies.
TEST_P(RateRuleTest, SetsTheModeTheRuleNames) {
    const RateCase& c = GetParam();
    // No size or depth is requested in this test, so the desktop mode supplies the 1024x768x32
    // that the table assumes.
    setDesktopMode(1024, 768, 32, 60);
    // Decoys of another size and depth are never considered, nor tested.
    addDisplayMode(800, 600, 32, c.request);
    addDisplayMode(1024, 768, 16, c.request);
    // Added in table order, since the double's index order is what the rows depend on.
    for (const ListedRate& listed : c.listed) {
        addDisplayMode(1024, 768, 32, listed.rate, listed.testResult);
    }
    appSettings.refreshRate = c.request;

    testing::internal::CaptureStdout();
    ASSERT_EQ(createAppWindow("test", 0), 1);
    std::string output = testing::internal::GetCapturedStdout();

    EXPECT_EQ(countCallsStartingWith("ChangeDisplaySettingsA") - 1, c.expectedTests) << callLog();
    // The prefix pins size, depth and the presence of a rate, so with the count above it proves
    // that no call named a decoy. The fallback matches too, as the desktop is also 1024x768x32.
    EXPECT_EQ(countCallsStartingWith("ChangeDisplaySettingsA(1024x768x32@"), c.expectedTests + 1);
    // With four listed rates the indexes 0 to 5 exist, and 6 is the one that fails.
    EXPECT_EQ(countCalls("EnumDisplaySettingsA(null, " + std::to_string(c.listed.size() + 2) + ")"), 1)
        << "the enumeration ends at the first failing index";
    if (c.expectedIndex >= 0) {
        // Skips the two decoys: in AscendingTakesRequest, index 2 becomes 4.
        int listedIndex = c.expectedIndex + 2;
        uint32_t rate = c.listed[c.expectedIndex].rate;
        EXPECT_EQ(platformDouble.currentModeIndex, listedIndex);
        EXPECT_EQ(appSettings.refreshRate, rate);
        EXPECT_EQ(output, "");
        EXPECT_EQ(lastCallStartingWith("ChangeDisplaySettingsA"),
                  "ChangeDisplaySettingsA(1024x768x32@" + std::to_string(rate) + ", CDS_FULLSCREEN)");
    } else {
        EXPECT_EQ(platformDouble.currentModeIndex, -1);
        // The desktop's own rate replaces the requested one.
        EXPECT_EQ(appSettings.refreshRate, 60u);
        EXPECT_EQ(output, "Warning: Can't set device mode 1024x768x32\n");
    }
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rates, RateRuleTest, ::testing::ValuesIn(rateCases),
                         [](const ::testing::TestParamInfo<RateCase>& info) { return info.param.name; });

// A size or depth nobody offers: one warning, the desktop's mode set, the settings hold it.
TEST_F(ShellTest, UnofferedModeFallsBackToCurrentModeWithOneWarning) {
    setDesktopMode(1280, 1024, 32, 75);
    // Each listed mode misses the request in one respect or more: this one in size, the next in
    // depth, the last in height.
    addDisplayMode(1280, 1024, 32, 100);
    addDisplayMode(1920, 1080, 16, 100);
    addDisplayMode(1920, 1200, 32, 100);
    appSettings.screenWidth = 1920;
    appSettings.screenHeight = 1080;
    appSettings.bitsPerPixel = 32;
    appSettings.refreshRate = 100;

    testing::internal::CaptureStdout();
    ASSERT_EQ(createAppWindow("test", 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Can't set device mode 1920x1080x32\n");

    // The single call is the final switch; no mode matched, so none was tested.
    EXPECT_EQ(countCallsStartingWith("ChangeDisplaySettingsA(") , 1) << callLog();
    EXPECT_EQ(countCalls("EnumDisplaySettingsA(null, ENUM_CURRENT_SETTINGS)"), 1);
    EXPECT_EQ(lastCallStartingWith("ChangeDisplaySettingsA"),
              "ChangeDisplaySettingsA(1280x1024x32@75, CDS_FULLSCREEN)");
    EXPECT_EQ(appSettings.screenWidth, 1280u);
    EXPECT_EQ(appSettings.screenHeight, 1024u);
    EXPECT_EQ(appSettings.bitsPerPixel, 32u);
    EXPECT_EQ(appSettings.refreshRate, 75u);
    // The window and the viewport take the fallback size, so the settings must be rewritten before
    // either is sized.
    EXPECT_EQ(countCalls("MoveWindow(0, 0, 1280, 1024, no repaint)"), 1);
    EXPECT_EQ(platformDouble.viewport[2], 1280);
    EXPECT_EQ(platformDouble.viewport[3], 1024);
}

// No rate requested: no enumeration, no test; size and depth alone, refreshRate stays 0.
TEST_F(ShellTest, RateZeroSetsSizeAndDepthOnly) {
    setDesktopMode(1280, 1024, 32, 60);
    // Listed so that the double accepts the switch; its 100 Hz must not leak into the settings.
    addDisplayMode(1024, 768, 32, 100);
    appSettings.screenWidth = 1024;
    appSettings.screenHeight = 768;
    appSettings.refreshRate = 0;

    testing::internal::CaptureStdout();
    ASSERT_EQ(createAppWindow("test", 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    EXPECT_EQ(countCallsStartingWith("EnumDisplaySettingsA"), 0);
    EXPECT_EQ(countCallsStartingWith("ChangeDisplaySettingsA"), 1);
    int move = findCall("MoveWindow(0, 0, 1024, 768, no repaint)");
    // The missing "@" shows that no rate was passed with the mode.
    int change = findCall("ChangeDisplaySettingsA(1024x768x32, CDS_FULLSCREEN)");
    ASSERT_GE(move, 0) << callLog();
    EXPECT_GT(change, move) << "the window is moved before the mode changes";
    EXPECT_EQ(appSettings.refreshRate, 0u);
    EXPECT_EQ(appSettings.bitsPerPixel, 32u);
    EXPECT_EQ(platformDouble.currentModeIndex, 0);
}

// A switch the display refuses is ignored: the window keeps the requested size.
TEST_F(ShellTest, FailingSwitchIsIgnored) {
    setDesktopMode(1280, 1024, 32, 60);
    appSettings.screenWidth = 800;
    appSettings.screenHeight = 600;
    appSettings.refreshRate = 0;  // 800x600x32 is not listed, so the display refuses it

    ASSERT_EQ(createAppWindow("test", 0), 1);
    // Still on the desktop's mode, yet createAppWindow answered 1: unlike an unoffered mode with a
    // rate requested, a refused switch brings no fallback.
    EXPECT_EQ(platformDouble.currentModeIndex, -1);
    EXPECT_EQ(platformDouble.modeChanges, 0);
    EXPECT_EQ(appSettings.screenWidth, 800u);
    EXPECT_EQ(countCalls("MoveWindow(0, 0, 800, 600, no repaint)"), 1);
}

// The unchanged initial settings open a topmost full-screen window at the desktop's mode, no rate,
// the interval untouched (though the driver offers swap control), double-buffered with a 16-bit
// depth buffer and no alpha, stencil or accumulation buffer.
TEST_F(ShellTest, InitialSettingsOpenAtDesktopMode) {
    setDesktopMode(1600, 900, 24, 60);
    ASSERT_TRUE(platformDouble.swapControlPresent);
    ASSERT_EQ(createAppWindow("test", 0), 1);
    EXPECT_EQ(appSettings.screenWidth, 1600u);
    EXPECT_EQ(appSettings.screenHeight, 900u);
    EXPECT_EQ(appSettings.bitsPerPixel, 24u);
    EXPECT_EQ(appSettings.refreshRate, 0u);
    EXPECT_EQ(countCalls("ChangeDisplaySettingsA(1600x900x24, CDS_FULLSCREEN)"), 1) << callLog();
    EXPECT_EQ(platformDouble.windows[0].exStyle, static_cast<DWORD>(WS_EX_APPWINDOW | WS_EX_TOPMOST));
    EXPECT_EQ(countCallsStartingWith("wglGetSwapIntervalEXT"), 0);
    EXPECT_EQ(countCallsStartingWith("wglSwapIntervalEXT"), 0);
    EXPECT_EQ(countCalls("ChoosePixelFormat(flags 0x25, color 24, alpha 0, depth 16, stencil 0, accum 0)"), 1)
        << callLog();
}
