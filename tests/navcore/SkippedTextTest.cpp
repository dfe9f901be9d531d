// The start-up message for register entries left out at loading.
#include "navcore/SkippedText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Returns "E1" to "En" in order, and an empty list for n = 0. Numbering from 1 makes the number of
// an entry its place in the text.
std::vector<std::string> Entries(int n) {
    std::vector<std::string> v;
    for (int i = 1; i <= n; ++i)
        v.push_back("E" + std::to_string(i));
    return v;
}

struct SkippedCase {
    int count;
    int linesNamed;    // entries named in the text
    const char* tail;  // the text's last line
};

class SkippedEntries : public ::testing::TestWithParam<SkippedCase> {};

TEST_P(SkippedEntries, NamesAtMostTwentyThenCountsTheRest) {
    const SkippedCase& c = GetParam();
    const std::string text = navcore::SkippedEntriesText("Heading:", Entries(c.count));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    ASSERT_EQ(text.rfind("Heading:\nE1\n", 0), 0u) << text;
    // Heading, the named entries, and a counting line when some are not named.
    const int lines = 1 + c.linesNamed + (c.count > c.linesNamed ? 1 : 0);
    // The text has no newline at its end, so there is one less than lines: 21 entries give 1 + 20
    // + 1 = 22 lines and 21 newlines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), lines - 1) << text;
    EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.tail);
    EXPECT_NE(text.find("\nE" + std::to_string(c.linesNamed)), std::string::npos);
    EXPECT_EQ(text.find("\nE" + std::to_string(c.linesNamed + 1) + "\n"), std::string::npos);
}

// 19, 20 and 21 straddle the limit: 20 entries are still all named, and the counting line starts
// with the 21st.
INSTANTIATE_TEST_SUITE_P(Counts, SkippedEntries,
                         ::testing::Values(SkippedCase{2, 2, "E2"}, SkippedCase{19, 19, "E19"},
                                           SkippedCase{20, 20, "E20"},
                                           SkippedCase{21, 20, "... and 1 more"},
                                           SkippedCase{45, 20, "... and 25 more"}));

TEST(SkippedEntriesText, OneEntryAndNone) {
    EXPECT_EQ(navcore::SkippedEntriesText("Left out:", {"Bad: 'x' is not a valid integer value"}),
              "Left out:\nBad: 'x' is not a valid integer value");
    // Without entries the heading goes too, so the result is an empty string.
    EXPECT_EQ(navcore::SkippedEntriesText("Left out:", {}), "");
}

TEST(SkippedChartsText, ExplainsWhatTheNamesAre) {
    EXPECT_EQ(navcore::SkippedChartsText({"Bad: 'oops' is not a valid integer value"}),
              "These entries of the chart register could not be read and are left out:\n"
              "Bad: 'oops' is not a valid integer value");
    EXPECT_EQ(navcore::SkippedChartsText({}), "");
}

}  // namespace
