/*
 * Runs parse_command_line over a table of argument lists and checks the file list and the scale
 * that come back. Each row becomes one named test, which puts a program name in front of the row's
 * arguments, passes them as a C-style argv and compares both fields of the result.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/command_line.hpp"

namespace {

struct command_line_case {
    std::string name;
    std::vector<std::string> arguments;  // after the program name
    std::vector<std::string> files;
    // Starts at 1 and becomes 2 once -y is seen before any help word; further -y words leave it at
    // 2.
    int scale;
};

void PrintTo(const command_line_case& c, std::ostream* os) { *os << c.name; }

std::vector<command_line_case> command_line_cases() {
    return {
        {"NoArguments", {}, {}, 1},
        {"OneFile", {"pic.ilbm"}, {"pic.ilbm"}, 1},
        {"OrderKeptAsTyped", {"b.iff", "./a.ilbm", "sub/C.IFF", "my pic.iff", ""},
         {"b.iff", "./a.ilbm", "sub/C.IFF", "my pic.iff", ""}, 1},
        {"ScaleAlone", {"-y"}, {}, 2},
        {"ScaleRepeated", {"-y", "a.ilbm", "-y", "-y", "b.ilbm"}, {"a.ilbm", "b.ilbm"}, 2},
        {"ScaleAfterFiles", {"a.ilbm", "b.ilbm", "-y"}, {"a.ilbm", "b.ilbm"}, 2},
        {"OtherDashWordsAreFiles", {"-Y", "-yy", "--y", "-", "-H", "--HELP", "-help", "--h"},
         {"-Y", "-yy", "--y", "-", "-H", "--HELP", "-help", "--h"}, 1},
        {"HelpEndsTheScan", {"a.ilbm", "-h", "b.ilbm", "-y"}, {"a.ilbm"}, 1},
        {"LongHelpEndsTheScan", {"a.ilbm", "--help", "b.ilbm"}, {"a.ilbm"}, 1},
        {"HelpFirstLeavesNothing", {"-h", "a.ilbm"}, {}, 1},
        {"ScaleBeforeHelpStays", {"-y", "--help", "a.ilbm"}, {}, 2},
        {"OnlyTheFirstHelpMatters", {"-Y", "-h", "-h", "--help"}, {"-Y"}, 1},
    };
}

class command_line_table : public testing::TestWithParam<command_line_case> {};

TEST_P(command_line_table, CollectsFilesAndScale) {
    const command_line_case& c = GetParam();
    std::vector<const char*> argv = {"vexlora"};
    // The pointers borrow from the strings of the case, which outlives the call. No null pointer
    // closes the array, so the count alone marks its end.
    for (const std::string& argument : c.arguments) {
        argv.push_back(argument.c_str());
    }
    const conversion_options options = parse_command_line(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(options.files, c.files);
    EXPECT_EQ(options.scale, c.scale);
}

// gtest builds test names from these, so each must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(parse_command_line, command_line_table, testing::ValuesIn(command_line_cases()),
                         [](const testing::TestParamInfo<command_line_case>& info) { return info.param.name; });

}  // namespace
