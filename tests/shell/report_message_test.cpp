// The report line and Fatal's end of the process; the failure box where the
// program has its standard streams.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "shell/failure_box.h"
#include "shell/report_message.h"
#include "tests/support/platform_double.h"

namespace {

// The line reportMessage writes for one report.
std::string reported(Severity severity, const char* text) {
    testing::internal::CaptureStdout();
    reportMessage(severity, text);
    return testing::internal::GetCapturedStdout();
}

}  // namespace

// Each informing severity gives its text, ": ", the text unchanged and one end of line.
TEST(ReportMessage, LineFormat) {
    struct Case {
        Severity severity;
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {Error, "disk on fire", "Error: disk on fire\n"},
        {Warning, "Can't set device mode 1024x768x32", "Warning: Can't set device mode 1024x768x32\n"},
        {Remark, "%s %d \\n", "Remark: %s %d \\n\n"},
        {Warning, "", "Warning: \n"},
        {Remark, "first\nsecond\n", "Remark: first\nsecond\n\n"},
        {Error, "  padded  ", "Error:   padded  \n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reported(c.severity, c.text), c.line) << c.text;
    }
}

// Fatal writes its line, then ends the process with status 1; nothing after it runs.
TEST(ReportMessageDeathTest, FatalExitsWithStatusOne) {
    std::string path = ::testing::TempDir() + "fatal_report.txt";
    std::remove(path.c_str());
    EXPECT_EXIT(
        {
            if (std::freopen(path.c_str(), "w", stdout) == nullptr) {
                std::exit(3);
            }
            reportMessage(Fatal, "out of planets");
            std::exit(2);
        },
        ::testing::ExitedWithCode(1), "");
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "Fatal Error: out of planets\n");
    std::remove(path.c_str());
}

// Started from the desktop's menu (the launcher's marker names this very
// process) a failure also shows the box: caption "Error", the text, OK and the
// error icon. Started any other way it shows nothing: no marker, the marker of
// another process (a terminal started from the menu passes its own on), or a
// marker that is not a whole number.
TEST(FailureBox, ShownOnlyWhenStartedFromTheMenu) {
    const std::string own = std::to_string(getpid());
    const std::string parent = std::to_string(getppid());
    struct Case {
        const char* label;
        std::string marker;  // "-" for none
        bool shown;
    };
    const Case cases[] = {
        {"this process", own, true},       {"no marker", "-", false},
        {"the parent", parent, false},     {"empty", "", false},
        {"trailing text", own + "x", false}, {"leading blank", " " + own, false},
        {"negative", "-" + own, false},
    };
    for (const Case& c : cases) {
        resetPlatformDouble();
        if (c.marker == "-") {
            unsetenv("GIO_LAUNCHED_DESKTOP_FILE_PID");
        } else {
            setenv("GIO_LAUNCHED_DESKTOP_FILE_PID", c.marker.c_str(), 1);
        }
        showFailureBox("the planet could not be built");
        EXPECT_EQ(platformDouble.messageBoxes, c.shown ? 1 : 0) << c.label;
        if (c.shown) {
            EXPECT_EQ(platformDouble.messageBoxText, "the planet could not be built") << c.label;
            EXPECT_EQ(platformDouble.messageBoxCaption, "Error") << c.label;
            EXPECT_EQ(platformDouble.messageBoxType, MB_OK | MB_ICONERROR) << c.label;
        }
    }
    unsetenv("GIO_LAUNCHED_DESKTOP_FILE_PID");
}
