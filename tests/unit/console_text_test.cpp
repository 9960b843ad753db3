/*
 * Checks how paths are quoted for messages and how console output is collected as pieces. A table
 * of raw and quoted paths runs through both the returning and the appending form of the quoting,
 * while the log test expects one piece per call, in call order, with its stream, colour and text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/text.hpp"
#include "support/unit_support.hpp"

using namespace vexlora::detail;

namespace {

struct quote_case {
    std::string path;
    std::string quoted;
};

void PrintTo(const quote_case& c, std::ostream* os) { *os << c.path; }

class quoted_path_table : public testing::TestWithParam<quote_case> {};

TEST_P(quoted_path_table, QuotesAndBackslashesAreEscaped) {
    const quote_case& c = GetParam();
    EXPECT_EQ(quoted_path(std::filesystem::path(c.path)), c.quoted);

    // write_quoted_path appends: what was there before stays.
    std::string out = "before ";
    write_quoted_path(out, std::filesystem::path(c.path));
    EXPECT_EQ(out, "before " + c.quoted);
}

// In these cases double quotes and backslashes gain a backslash, while spaces and single quotes
// stay. The two characters \" become \\\" between the outer quotes, six in all, and an empty path
// gives just the outer pair.
INSTANTIATE_TEST_SUITE_P(
    console_text, quoted_path_table,
    testing::Values(quote_case{"/data/pic.iff", "\"/data/pic.iff\""}, quote_case{"", "\"\""},
                    quote_case{"say \"hi\".iff", "\"say \\\"hi\\\".iff\""},
                    quote_case{"back\\slash.iff", "\"back\\\\slash.iff\""},
                    quote_case{"\\\"", "\"\\\\\\\"\""},
                    quote_case{"dir with spaces/'single'.ilbm", "\"dir with spaces/'single'.ilbm\""}));

TEST(console_text, SeparatorIsFortyNineDashes) {
    EXPECT_EQ(std::string(separator_line), std::string(49, '-') + "\n");
}

TEST(console_log, CollectsPiecesInOrder) {
    console_log log;
    say_out(log, "Processing:  ", colors::gray);
    // Without a colour argument the piece is expected to be white.
    say_out(log, "pic.iff");
    say_err(log, "[ER] x\n", colors::bright_red);
    say(log, console_stream::err, colors::dark_yellow, "w\n");
    EXPECT_TRUE(unit::pieces_are(log, {{console_stream::out, colors::gray, "Processing:  "},
                                       {console_stream::out, colors::white, "pic.iff"},
                                       {console_stream::err, colors::bright_red, "[ER] x\n"},
                                       {console_stream::err, colors::dark_yellow, "w\n"}}));
}

}  // namespace
