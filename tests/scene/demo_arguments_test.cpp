// The command line: the strip width as atol reads it, range checks, argument 2 narrowed to 8 bits.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "scene/demo_arguments.h"

namespace {

struct ReadCase {
    const char* text;
    int64_t value;
    uint8_t low8;
    bool overflow;
};

TEST(ReadDecimal, ReadsAsAtolDoes) {
    const ReadCase cases[] = {
        {"12", 12, 12, false},
        {"  \t\n+50", 50, 50, false},
        {"-5", -5, 251, false},
        {"abc", 0, 0, false},
        {"", 0, 0, false},
        {"-", 0, 0, false},
        {"12abc", 12, 12, false},
        {"1 2", 1, 1, false},
        {"0x10", 0, 0, false},
        {"256", 256, 0, false},
        {"257", 257, 1, false},
        {"-256", -256, 0, false},
        {"2147483647", 2147483647, 255, false},
        {"9223372036854775807", INT64_MAX, 255, false},
        {"-9223372036854775808", INT64_MIN, 0, false},
        {"9223372036854775808", 0, 0, true},
        {"99999999999999999999", 0, 255, true},
    };
    for (const ReadCase& c : cases) {
        DecimalReading r = readDecimal(c.text);
        EXPECT_EQ(r.overflow, c.overflow) << '"' << c.text << '"';
        if (!c.overflow) {
            EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
            EXPECT_EQ(r.low8, c.low8) << '"' << c.text << '"';
        }
    }
    // 99999999999999999999 mod 256 = 255 (10^20 is a multiple of 256, minus one).
    EXPECT_EQ(readDecimal("99999999999999999999").low8, 255);
}

struct ArgumentsCase {
    std::vector<const char*> args;  // after the program name
    bool good;
    int32_t width;
    bool restartGiven;
    uint8_t restartFlag;
    const char* messagePart;  // for the bad ones
};

TEST(ParseDemoArguments, GoodAndBadCommandLines) {
    const ArgumentsCase cases[] = {
        {{}, true, 12, false, 0, nullptr},
        {{"50"}, true, 50, false, 0, nullptr},
        {{"2"}, true, 2, false, 0, nullptr},
        {{"1000"}, true, 1000, false, 0, nullptr},
        {{"2147483647"}, true, 2147483647, false, 0, nullptr},
        {{" 12x"}, true, 12, false, 0, nullptr},
        {{"12", "0"}, true, 12, true, 0, nullptr},
        {{"12", "1"}, true, 12, true, 1, nullptr},
        {{"12", "abc"}, true, 12, true, 0, nullptr},
        {{"12", "256"}, true, 12, true, 0, nullptr},
        {{"12", "-1"}, true, 12, true, 255, nullptr},
        {{"0"}, false, 0, false, 0, "below 2"},
        {{"1"}, false, 0, false, 0, "below 2"},
        {{"-5"}, false, 0, false, 0, "below 2"},
        {{"abc"}, false, 0, false, 0, "below 2"},
        {{""}, false, 0, false, 0, "below 2"},
        {{"2147483648"}, false, 0, false, 0, "out of range"},
        {{"99999999999999999999"}, false, 0, false, 0, "out of range"},
        {{"-99999999999999999999"}, false, 0, false, 0, "out of range"},
        {{"12", "1", "x"}, false, 0, false, 0, "too many arguments"},
        {{"1", "1", "x"}, false, 0, false, 0, "too many arguments"},
    };
    for (const ArgumentsCase& c : cases) {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("planet"));
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        DemoArguments parsed;
        char error[512] = "";
        std::string label = "args:";
        for (const char* a : c.args) label += std::string(" \"") + a + "\"";
        int ok = parseDemoArguments(int(argv.size()), argv.data(), &parsed, error, sizeof error);
        ASSERT_EQ(ok, c.good ? 1 : 0) << label;
        if (c.good) {
            EXPECT_EQ(parsed.stripWidth, c.width) << label;
            EXPECT_EQ(parsed.restartGiven, c.restartGiven) << label;
            EXPECT_EQ(parsed.restartFlag, c.restartFlag) << label;
        } else {
            std::string message = error;
            EXPECT_NE(message.find(c.messagePart), std::string::npos) << label << ": " << message;
            // What is accepted is always named, on one line.
            EXPECT_NE(message.find("2 or more"), std::string::npos) << message;
            EXPECT_NE(message.find("0 (degenerate joins) or 1"), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(ParseDemoArguments, LongArgumentStillGivesAWholeLine) {
    std::string huge(2000, '9');
    char* argv[] = {const_cast<char*>("planet"), const_cast<char*>(huge.c_str())};
    DemoArguments parsed;
    char error[512];
    EXPECT_EQ(parseDemoArguments(2, argv, &parsed, error, sizeof error), 0);
    std::string message = error;
    EXPECT_NE(message.find("...\" is out of range"), std::string::npos) << message;
    EXPECT_NE(message.find("RESTART 0 (degenerate joins) or 1 (primitive restart)"), std::string::npos) << message;
}

}  // namespace
