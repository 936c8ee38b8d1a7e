// The command line: the strip width as atol reads it, range checks, any non-zero argument 2 for
// restart, later arguments ignored, --help and --version.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/demo_arguments.h"

namespace {

// One text and its expected reading; value is not compared where overflow is set.
struct ReadCase {
    const char* text;
    int64_t value;
    bool overflow;
};

TEST(ReadDecimal, ReadsAsAtolDoes) {
    // Leading white space and one sign are skipped, then digits are read up to the first other
    // character, so "0x10" stops at the x and gives 0. Text without digits is 0 and no error. Both
    // ends of the int64_t range are still values; one past the upper end is an overflow.
    const ReadCase cases[] = {
        {"12", 12, false},
        {"  \t\n+50", 50, false},
        {"-5", -5, false},
        {"abc", 0, false},
        {"", 0, false},
        {"-", 0, false},
        {"12abc", 12, false},
        {"1 2", 1, false},
        {"0x10", 0, false},
        {"256", 256, false},
        {"257", 257, false},
        {"-256", -256, false},
        {"2147483647", 2147483647, false},
        {"9223372036854775807", INT64_MAX, false},
        {"-9223372036854775808", INT64_MIN, false},
        {"9223372036854775808", 0, true},
        {"99999999999999999999", 0, true},
    };
    for (const ReadCase& c : cases) {
        DecimalReading r = readDecimal(c.text);
        EXPECT_EQ(r.overflow, c.overflow) << '"' << c.text << '"';
        if (!c.overflow) {
            EXPECT_EQ(r.value, c.value) << '"' << c.text << '"';
        }
    }
}

// For a good row messagePart is null and unused. For a bad row it must be set, because the message
// is searched for it, and the width and restart fields are not compared.
struct ArgumentsCase {
    std::vector<const char*> args;  // after the program name
    bool good;
    int32_t width;
    // Tells a missing argument 2 from one that reads as 0: no argument gives false and false, "0"
    // gives true here and false in restartOn.
    bool restartGiven;
    bool restartOn;
    const char* messagePart;  // for the bad ones
};

TEST(ParseDemoArguments, GoodAndBadCommandLines) {
    // No argument at all means width 12. For argument 1 an unreadable text is 0 and so falls under
    // "below 2", while "2147483648" fits 64 bits but not the 32-bit width and is "out of range",
    // as is a number too long to read, even a negative one. In argument 2 the same overlong number
    // simply counts as non-zero.
    const ArgumentsCase cases[] = {
        {{}, true, 12, false, false, nullptr},
        {{"50"}, true, 50, false, false, nullptr},
        {{"2"}, true, 2, false, false, nullptr},
        {{"1000"}, true, 1000, false, false, nullptr},
        {{"2147483647"}, true, 2147483647, false, false, nullptr},
        {{" 12x"}, true, 12, false, false, nullptr},
        {{"12", "0"}, true, 12, true, false, nullptr},
        {{"12", "00"}, true, 12, true, false, nullptr},
        {{"12", "1"}, true, 12, true, true, nullptr},
        {{"12", "abc"}, true, 12, true, false, nullptr},
        // Any non-zero value is restart, also where its low 8 bits are zero.
        {{"12", "256"}, true, 12, true, true, nullptr},
        {{"12", "-256"}, true, 12, true, true, nullptr},
        {{"12", "-1"}, true, 12, true, true, nullptr},
        {{"12", "99999999999999999999"}, true, 12, true, true, nullptr},
        // Only argument 1 can ask for help; as argument 2 it reads as 0.
        {{"12", "--help"}, true, 12, true, false, nullptr},
        // Arguments after the second are ignored, however many and whatever they say.
        {{"12", "1", "x"}, true, 12, true, true, nullptr},
        {{"50", "0", "x", "--help", "-5"}, true, 50, true, false, nullptr},
        {{"0"}, false, 0, false, false, "below 2"},
        {{"1"}, false, 0, false, false, "below 2"},
        {{"-5"}, false, 0, false, false, "below 2"},
        {{"abc"}, false, 0, false, false, "below 2"},
        {{""}, false, 0, false, false, "below 2"},
        {{"-h"}, false, 0, false, false, "below 2"},
        {{"--Help"}, false, 0, false, false, "below 2"},
        {{"2147483648"}, false, 0, false, false, "out of range"},
        {{"99999999999999999999"}, false, 0, false, false, "out of range"},
        {{"-99999999999999999999"}, false, 0, false, false, "out of range"},
        {{"1", "1", "x"}, false, 0, false, false, "below 2"},
    };
    for (const ArgumentsCase& c : cases) {
        // The parser takes main's argument types, hence the casts from literals, which it must not
        // write to. The vector has no closing null pointer as main's array has, so the end is
        // known from argc alone.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>("planet"));
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        DemoArguments parsed;
        char error[512] = "";
        std::string label = "args:";
        for (const char* a : c.args) label += std::string(" \"") + a + "\"";
        int ok = parseDemoArguments(int(argv.size()), argv.data(), &parsed, error, sizeof error);
        // Stops at the first wrong verdict, since the fields or the message checked next have
        // meaning only for the verdict expected.
        ASSERT_EQ(ok, c.good ? 1 : 0) << label;
        if (c.good) {
            EXPECT_EQ(parsed.stripWidth, c.width) << label;
            EXPECT_EQ(parsed.restartGiven, c.restartGiven) << label;
            EXPECT_EQ(parsed.request, runRequest) << label;
            EXPECT_EQ(parsed.restartOn, c.restartOn) << label;
        } else {
            std::string message = error;
            EXPECT_NE(message.find(c.messagePart), std::string::npos) << label << ": " << message;
            // What is accepted is always named, on one line.
            EXPECT_NE(message.find("2 or more"), std::string::npos) << message;
            EXPECT_NE(message.find("0 (degenerate joins) or 1"), std::string::npos) << message;
            // The message holds no newline of its own, so whoever prints it has to end the line.
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

TEST(ParseDemoArguments, LongArgumentStillGivesAWholeLine) {
    // 2000 digits are almost four times the 512-byte buffer. The argument has to be shortened
    // inside the message, not the message cut at its end, or the part that names the accepted
    // values would be lost.
    std::string huge(2000, '9');
    char* argv[] = {const_cast<char*>("planet"), const_cast<char*>(huge.c_str())};
    DemoArguments parsed;
    char error[512];
    EXPECT_EQ(parseDemoArguments(2, argv, &parsed, error, sizeof error), 0);
    std::string message = error;
    // The closing quote after the dots shows that the shortened argument is still quoted as a
    // whole.
    EXPECT_NE(message.find("...\" is out of range"), std::string::npos) << message;
    EXPECT_NE(message.find("RESTART 0 (degenerate joins) or 1 (primitive restart)"), std::string::npos) << message;
}

// Both requests count as success, so the return value is 1 and the caller has to look at request
// before it uses the width. The trailing "0" and "abc" would fail as a width if they were read as
// one.
TEST(ParseDemoArguments, HelpAndVersionAsArgumentOne) {
    struct RequestCase {
        std::vector<const char*> args;
        DemoRequest request;
    };
    const RequestCase cases[] = {
        {{"--help"}, helpRequest},
        {{"--version"}, versionRequest},
        // What follows them is not read, so it cannot make them fail.
        {{"--help", "0"}, helpRequest},
        {{"--version", "abc", "x"}, versionRequest},
    };
    for (const RequestCase& c : cases) {
        std::vector<char*> argv = {const_cast<char*>("planet")};
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        DemoArguments parsed;
        char error[512] = "";
        ASSERT_EQ(parseDemoArguments(int(argv.size()), argv.data(), &parsed, error, sizeof error), 1) << c.args[0];
        EXPECT_EQ(parsed.request, c.request) << c.args[0];
    }
}

TEST(DemoTexts, HelpNamesUsageArgumentsAndControlsInTerminalColumns) {
    std::string help = demoHelpText();
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(help.rfind("usage: planet [WIDTH [RESTART]]\n", 0), 0u) << help;
    for (const char* part : {"WIDTH", "RESTART", "--help", "--version", "Escape", "Space", "Up or W"}) {
        EXPECT_NE(help.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(help.back(), '\n');
    // The loop sees only lines that end in a newline; the check above, that the text ends with
    // one, makes sure the last line is measured too. 79 leaves one column free on an 80-column
    // terminal.
    for (size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_LE(end - start, 79u) << "line too wide for a terminal: " << help.substr(start, end - start);
    }
}

// The lines of a text, without their newlines.
std::vector<std::string> linesOf(const std::string& text) {
    // Text after the last newline is dropped, and an empty line is kept as an empty string:
    // "a\n\nb\n" gives "a", "" and "b".
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// The names of the terminal help's two-column rows ("  NAME   meaning"), each
// name of a row such as "Left or A, Right or D" apart.
std::vector<std::string> terminalRowNames(const std::string& help) {
    std::vector<std::string> names;
    for (const std::string& line : linesOf(help)) {
        // A row has exactly two leading blanks and a continuation has more. The index is in range
        // even for a line of just two blanks, as std::string yields a null character at its size.
        if (line.rfind("  ", 0) != 0 || line[2] == ' ') {
            continue;  // not a row, or a row's continuation
        }
        // The name ends at the first double blank after the indent, so single blanks inside "Left
        // or A" are kept.
        std::string name = line.substr(2, line.find("  ", 2) - 2);
        // "Left or A, Right or D" gives "Left or A", then goes on 2 characters past the comma and
        // gives "Right or D". At the last name comma is npos, so the length is huge and substr
        // takes the rest.
        for (size_t start = 0, comma;; start = comma + 2) {
            comma = name.find(", ", start);
            names.push_back(name.substr(start, comma - start));
            if (comma == std::string::npos) break;
        }
    }
    return names;
}

TEST(DemoTexts, HelpBoxGivesEachArgumentAndKeyALineWithoutColumns) {
    std::string box = demoHelpBoxText();
    // Has to stop here on an empty text, because back() needs at least one character.
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.back(), '\n');
    // The same first line as on the terminal, as every complaint begins.
    EXPECT_EQ(box.rfind("usage: planet [WIDTH [RESTART]]\n", 0), 0u) << box;
    std::vector<std::string> lines = linesOf(box);
    for (const std::string& line : lines) {
        // Padding to a column shows as runs of blanks in a proportional font.
        EXPECT_EQ(line.find("  "), std::string::npos) << "aligned: " << line;
        EXPECT_TRUE(line.empty() || line[0] != ' ') << "indented: " << line;
    }
    for (const char* heading : {"Arguments:", "Controls:"}) {
        EXPECT_EQ(std::count(lines.begin(), lines.end(), heading), 1) << heading;
    }
    // Every argument and key of the terminal's table has exactly one line
    // "NAME: meaning" in the box.
    std::vector<std::string> names = terminalRowNames(demoHelpText());
    // Samples of what the row parser must find. Without them an empty list would let the loop
    // below pass without comparing anything; "Right or D" also shows that shared rows are split.
    for (const char* expected : {"WIDTH", "--version", "Right or D", "Escape or Alt+F4"}) {
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    }
    for (const std::string& name : names) {
        size_t found = 0;
        for (const std::string& line : lines) {
            // The name must be followed directly by ": " and then by at least one character of
            // meaning; the 2 is the length of that separator. Counting instead of finding also
            // catches a name that is listed twice.
            if (line.rfind(name + ": ", 0) == 0 && line.size() > name.size() + 2) ++found;
        }
        EXPECT_EQ(found, 1u) << "lines for " << name << " in the box:\n" << box;
    }
}

TEST(DemoTexts, VersionNamesVersionCopyrightLicenceAndNoWarranty) {
    std::vector<std::string> lines = linesOf(demoVersionText());
    // Stops on any other count, as the checks below index five lines. The last line needs its
    // newline to be counted.
    ASSERT_EQ(lines.size(), 5u) << demoVersionText();
    // The macros are string literals joined to their neighbours when compiled, so a new version or
    // year needs no change here.
    EXPECT_EQ(lines[0], "planet " PLANET_VERSION);
    EXPECT_EQ(lines[1], "Copyright (C) " PLANET_COPYRIGHT_YEAR " the planet demo authors");
    EXPECT_EQ(lines[2], "License: MIT <https://opensource.org/licenses/MIT>");
    EXPECT_EQ(lines[3], "This is free software: you are free to change and redistribute it.");
    EXPECT_EQ(lines[4], "There is NO WARRANTY, to the extent permitted by law.");
}

}  // namespace
