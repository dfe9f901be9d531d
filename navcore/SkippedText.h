// The start-up message for the entries of a register that were left out at loading, shared by
// both programs and both registers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace navcore {

// Entries named in the message at most; the rest are counted.
inline constexpr std::size_t kSkippedShown = 20;

// The heading, then the first kSkippedShown entries one a line, then "... and N more" for the
// rest; empty when nothing was skipped.
std::string SkippedEntriesText(std::string_view heading, const std::vector<std::string>& skipped);

// SkippedEntriesText of the chart register's entries that could not be read.
std::string SkippedChartsText(const std::vector<std::string>& skipped);

}  // namespace navcore
