#pragma once

#include "editor/Chart.h"
#include "stepdata/LeadTime.h"
#include "tempo/TempoMap.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zuvalo::editor {

// The numbers the chart check goes by; the window's texts take them from here.
// Two notes of one lane closer than this are too fast to press twice.
inline constexpr std::int32_t kTooCloseMs = 30;
// A note earlier than this cannot rise the whole way in the game.
inline constexpr std::int32_t kEarliestRisingMs = kNoteLeadTimeMs;
// A note farther than this from its nearest line is off the grid.
inline constexpr double kOffGridLimitMs = 5.0;
// The lines a note may sit on: the finest straight and the finest triplet divisor of the
// ladder, which between them hold every other one (a triplet is on the grid, not 41 ms off a
// sixteenth).
inline constexpr std::array<int, 2> kCheckDivisors{16, 12};
// A stream: consecutive instants each at most a quarter beat apart, or kStreamGapMs with no map;
// two note times rounded to the ms may lie up to kRoundingSlackMs farther apart than their lines.
inline constexpr double kStreamBeats = 0.25;
inline constexpr std::int32_t kStreamGapMs = 125;
inline constexpr double kRoundingSlackMs = 1.0;
// The window over which the peak density is counted.
inline constexpr std::int32_t kPeakWindowMs = 1000;

// What the check finds wrong, in the order of the rule table.
enum class CheckRule { SameTime, TooClose, TooEarly, AfterEnd, UnreadLine, OffGrid };

// One problem: where it is, which lanes (bit i: lane i), why, and the notes to select (none for
// a line that is not a note).
struct Problem {
    CheckRule rule = CheckRule::SameTime;
    std::int32_t timeMs = 0;
    unsigned lanes = 0;
    std::vector<std::uint32_t> noteIds;
    std::string reason;
};

// The chart at a glance. Notes at one instant count the same in whatever order they stand.
struct ChartStatistics {
    std::size_t notes = 0;
    std::array<std::size_t, kLaneCount> notesPerLane{};
    std::size_t chords = 0;             // instants with two notes or more
    double averageNotesPerSecond = 0.0; // from the first note to the last; 0 for one instant
    std::size_t peakNotes = 0;          // the most notes within kPeakWindowMs ...
    std::int32_t peakFromMs = 0;        // ... from this note's time on (the earliest such)
    std::size_t streamNotes = 0;        // notes of the longest stream (0: none of two instants)
    std::int32_t streamFromMs = 0;      // its first and last instant (the earliest such)
    std::int32_t streamToMs = 0;

    bool operator==(const ChartStatistics&) const = default;
};

// What a rule looks at: the chart's notes and the lines that are not notes, its map (empty: no
// grid) and where the music ends (none: no music open).
struct CheckInput {
    const Chart& chart;
    const tempo::TempoMap& map;
    std::optional<std::int32_t> musicEndMs;
};

// One rule of the check: its name as the window lists it and how it finds its problems.
struct CheckRuleRow {
    CheckRule rule;
    std::string_view name;
    void (*find)(const CheckInput& input, std::vector<Problem>& problems);
};

// The rules, in order. A test or the window may check with any subset of them.
extern const std::array<CheckRuleRow, 6> kCheckRules;

// The statistics and the problems found, by time (then by the rules' order).
struct ChartCheck {
    ChartStatistics statistics;
    std::vector<Problem> problems;
};

ChartStatistics ComputeStatistics(const std::vector<Note>& notes, const tempo::TempoMap& map);
ChartCheck
CheckChart(const CheckInput& input,
           std::span<const CheckRuleRow> rules = std::span<const CheckRuleRow>(kCheckRules));

// The letters of a lane set, left to right with spaces: "L A".
std::string LaneLetters(unsigned lanes);

} // namespace zuvalo::editor
