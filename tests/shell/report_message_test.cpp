// The report line and Fatal's end of the process.

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "shell/report_message.h"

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
