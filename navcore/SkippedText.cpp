/*
 * Builds the message text that lists skipped register entries, cutting long lists short.
 */
#include "navcore/SkippedText.h"

namespace navcore {

std::string SkippedEntriesText(std::string_view heading, const std::vector<std::string>& skipped) {
    if (skipped.empty()) return {};
    std::string text(heading);
    for (std::size_t i = 0; i < skipped.size() && i < kSkippedShown; ++i)
        text += "\n" + skipped[i];
    // With 23 entries the loop names 20 and this adds "... and 3 more"; with exactly 20 nothing is
    // added.
    if (skipped.size() > kSkippedShown)
        text += "\n... and " + std::to_string(skipped.size() - kSkippedShown) + " more";
    return text;
}

std::string SkippedChartsText(const std::vector<std::string>& skipped) {
    return SkippedEntriesText(
        "These entries of the chart register could not be read and are left out:", skipped);
}

}  // namespace navcore
