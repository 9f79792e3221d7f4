/*
 * Puts notes in order and words the status texts on what a read or an export changed.
 * DescribeCounts gathers the counts above 0 into two groups, kept and left out, and Joined strings
 * each group together; DescribeMoves needs only Count for its single phrase. No state is held
 * between calls.
 */
#include "charts/ChartData.h"

#include <algorithm>

namespace zuvalo::charts {
namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + ' ' + (n == 1 ? one : many);
}

// `last` takes the place of the final comma: three parts give "a, b and c" when it is " and ", one
// part stands alone, and no parts give an empty text.
std::string Joined(const std::vector<std::string>& parts, const char* last) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            text += i + 1 == parts.size() ? last : ", ";
        }
        text += parts[i];
    }
    return text;
}

} // namespace

// Presses with the same time and lane are all kept.
void SortNotes(std::vector<ChartNote>& notes) {
    std::stable_sort(notes.begin(), notes.end(), [](const ChartNote& a, const ChartNote& b) {
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.lane < b.lane;
    });
}

std::string DescribeCounts(const NoteCounts& counts) {
    std::vector<std::string> kept;
    if (counts.holds > 0) {
        kept.push_back(Count(counts.holds, "hold", "holds"));
    }
    if (counts.rolls > 0) {
        kept.push_back(Count(counts.rolls, "roll", "rolls"));
    }
    std::vector<std::string> left;
    if (counts.mines > 0) {
        left.push_back(Count(counts.mines, "mine", "mines"));
    }
    if (counts.fakes > 0) {
        left.push_back(Count(counts.fakes, "fake", "fakes"));
    }
    if (counts.lifts > 0) {
        left.push_back(Count(counts.lifts, "lift", "lifts"));
    }
    if (counts.warped > 0) {
        left.push_back(Count(counts.warped, "note inside a warp", "notes inside warps"));
    }
    std::string text;
    if (!kept.empty()) {
        text = Joined(kept, " and ") + " kept as presses";
    }
    if (!left.empty()) {
        // 2 holds and 3 mines give "2 holds kept as presses; 3 mines left out"; without the holds
        // the semicolon goes too.
        text += (text.empty() ? "" : "; ") + Joined(left, " and ") + " left out";
    }
    return text;
}

std::string DescribeMoves(const MoveReport& report, const std::string& format) {
    if (report.moved == 0) {
        return {};
    }
    return Count(report.moved, "note", "notes") + " moved by up to " +
           std::to_string(report.maxMs) + " ms to fit the rows of " + format;
}

} // namespace zuvalo::charts
