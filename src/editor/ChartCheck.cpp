/*
 * Examines a chart and reports what would play badly, along with its summary numbers. CheckChart
 * computes the statistics, then runs the given rules one after another, each appending to one
 * shared problem list, and sorts that list by time at the end. Rules that compare neighbours
 * within a lane go through FindLanePairs, rules about a single note's time go through
 * FindByInstant, and lines that are not notes have a walk of their own. Nothing here changes the
 * chart, and the walks rely on its notes standing in time order.
 */
#include "editor/ChartCheck.h"

#include "stepdata/Lanes.h"
#include "tempo/Grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zuvalo::editor {
namespace {

constexpr double kMsPerMinute = 60000.0;

// Lane 0 gives 1 and lane 2 gives 4, so the masks of several notes can be joined with |.
// LaneLetters reads such a mask back.
unsigned LaneBit(const Note& note) {
    return 1U << note.lane;
}

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Pairs of notes of one lane, each with the note of that lane before it: `judge` gives the reason
// a pair is a problem, or nothing.
template <typename Judge>
void FindLanePairs(const CheckInput& input, CheckRule rule, std::vector<Problem>& problems,
                   Judge judge) {
    // A null slot means no note of that lane has been seen yet. Indexing by lane needs every
    // note's lane to be below kLaneCount.
    std::array<const Note*, kLaneCount> before{};
    for (const Note& note : input.chart.notes()) {
        const Note*& previous = before[note.lane];
        if (previous != nullptr) {
            // Widened before subtracting, because two 32-bit times can lie farther apart than 32
            // bits can hold.
            if (auto reason = judge(note.timeMs - std::int64_t{previous->timeMs})) {
                problems.push_back(Problem{rule,
                                           previous->timeMs,
                                           LaneBit(note),
                                           {previous->id, note.id},
                                           std::move(*reason)});
            }
        }
        // The slot moves on even after a problem, so notes at 0, 20 and 40 ms are judged as 0-20
        // and 20-40, not as 0-40.
        previous = &note;
    }
}

// Notes at one instant that share a problem make one row: `judge` gives a note's reason, or
// nothing; the instant's row takes the reason of its first such note.
template <typename Judge>
void FindByInstant(const CheckInput& input, CheckRule rule, std::vector<Problem>& problems,
                   Judge judge) {
    const auto& notes = input.chart.notes();
    // No step here: the inner loop moves i past the whole instant, and it takes at least the first
    // note, so the walk advances.
    for (std::size_t i = 0; i < notes.size();) {
        Problem problem{rule, notes[i].timeMs, 0, {}, {}};
        for (; i < notes.size() && notes[i].timeMs == problem.timeMs; ++i) {
            if (auto reason = judge(notes[i])) {
                if (problem.noteIds.empty()) {
                    problem.reason = std::move(*reason);
                }
                problem.lanes |= LaneBit(notes[i]);
                problem.noteIds.push_back(notes[i].id);
            }
        }
        if (!problem.noteIds.empty()) {
            problems.push_back(std::move(problem));
        }
    }
}

void FindSameTime(const CheckInput& input, std::vector<Problem>& problems) {
    FindLanePairs(input, CheckRule::SameTime, problems,
                  [](std::int64_t gapMs) -> std::optional<std::string> {
                      // Only a gap of 0 belongs to this rule. FindTooClose leaves that gap out, so
                      // one pair is not listed twice.
                      if (gapMs != 0) {
                          return std::nullopt;
                      }
                      return "Two notes of one lane at the same millisecond";
                  });
}

void FindTooClose(const CheckInput& input, std::vector<Problem>& problems) {
    FindLanePairs(
        input, CheckRule::TooClose, problems, [](std::int64_t gapMs) -> std::optional<std::string> {
            // Gaps of 1 to 29 ms are reported; exactly 30 ms passes.
            if (gapMs <= 0 || gapMs >= kTooCloseMs) {
                return std::nullopt;
            }
            return "Two notes of one lane " + std::to_string(gapMs) + " ms apart: closer than " +
                   std::to_string(kTooCloseMs) + " ms is too fast to press twice";
        });
}

void FindTooEarly(const CheckInput& input, std::vector<Problem>& problems) {
    FindByInstant(input, CheckRule::TooEarly, problems,
                  [](const Note& note) -> std::optional<std::string> {
                      if (note.timeMs >= kEarliestRisingMs) {
                          return std::nullopt;
                      }
                      return "Earlier than " + std::to_string(kEarliestRisingMs) +
                             " ms: it cannot rise the whole way in the game";
                  });
}

void FindAfterEnd(const CheckInput& input, std::vector<Problem>& problems) {
    if (!input.musicEndMs) {
        return;
    }
    const std::int32_t endMs = *input.musicEndMs;
    FindByInstant(input, CheckRule::AfterEnd, problems,
                  [endMs](const Note& note) -> std::optional<std::string> {
                      // A note exactly at the end still passes.
                      if (note.timeMs <= endMs) {
                          return std::nullopt;
                      }
                      return "After the music's end at " + std::to_string(endMs) + " ms";
                  });
}

void FindUnreadLines(const CheckInput& input, std::vector<Problem>& problems) {
    const auto& kept = input.chart.keptLines();
    if (kept.empty()) {
        return;
    }
    // Each line sits at the time of the note it follows.
    const auto& notes = input.chart.notes();
    std::uint32_t highest = 0;
    for (const Note& note : notes) {
        highest = std::max(highest, note.id);
    }
    // Ids serve as indexes here. Slots without a note stay 0, so a line whose afterId is 0, or
    // names no note of the chart, is listed at 0 ms.
    std::vector<std::int32_t> timeById(std::size_t{highest} + 1, 0);
    for (const Note& note : notes) {
        timeById[note.id] = note.timeMs;
    }
    for (const KeptLine& line : kept) {
        const std::int32_t timeMs = line.afterId < timeById.size() ? timeById[line.afterId] : 0;
        problems.push_back(
            Problem{CheckRule::UnreadLine,
                    timeMs,
                    0,
                    {},
                    "Line " + std::to_string(line.lineNumber) + " cannot be read as a note: " +
                        (line.text.empty() ? "it is empty" : '"' + line.text + '"')});
    }
}

void FindOffGrid(const CheckInput& input, std::vector<Problem>& problems) {
    if (input.map.empty()) {
        return;
    }
    const tempo::TempoMap& map = input.map;
    FindByInstant(
        input, CheckRule::OffGrid, problems,
        [&map](const Note& note) -> std::optional<std::string> {
            // The smallest distance over all divisors counts: a note 41 ms from one divisor's line
            // but 0 ms from the other's is on the grid.
            double nearest = std::abs(tempo::OffGridMs(map, note.timeMs, kCheckDivisors[0]));
            for (const int divisor : kCheckDivisors) {
                nearest = std::min(nearest, std::abs(tempo::OffGridMs(map, note.timeMs, divisor)));
            }
            // A distance of exactly 5.0 ms passes, and in this negated form a NaN distance passes
            // too.
            if (!(nearest > kOffGridLimitMs)) {
                return std::nullopt;
            }
            return Number(nearest) + " ms off its nearest grid line (more than " +
                   Number(kOffGridLimitMs) + " ms)";
        });
}

} // namespace

// The rows stand in the order of the CheckRule values, by which CheckChart breaks ties. A new rule
// needs an enumerator, a row here and a larger array size both here and in the header.
const std::array<CheckRuleRow, 6> kCheckRules{{
    {CheckRule::SameTime, "Same millisecond", FindSameTime},
    {CheckRule::TooClose, "Too close", FindTooClose},
    {CheckRule::TooEarly, "Too early to rise", FindTooEarly},
    {CheckRule::AfterEnd, "After the music", FindAfterEnd},
    {CheckRule::UnreadLine, "Not a note", FindUnreadLines},
    {CheckRule::OffGrid, "Off the grid", FindOffGrid},
}};

// Folds the notes into instants first and takes the chord count, average, peak and stream from
// those. Notes of one time must stand next to each other, or an instant would be split in two.
ChartStatistics ComputeStatistics(const std::vector<Note>& notes, const tempo::TempoMap& map) {
    ChartStatistics stats;
    stats.notes = notes.size();
    if (notes.empty()) {
        return stats;
    }
    // The instants in order, with how many notes each holds.
    std::vector<std::pair<std::int32_t, std::size_t>> instants;
    for (const Note& note : notes) {
        ++stats.notesPerLane[note.lane];
        if (instants.empty() || instants.back().first != note.timeMs) {
            instants.emplace_back(note.timeMs, 0);
        }
        ++instants.back().second;
    }
    for (const auto& instant : instants) {
        stats.chords += instant.second >= 2 ? 1 : 0;
    }
    // Multiplying by a double first keeps the subtraction out of 32-bit arithmetic, where it could
    // overflow.
    const double spanMs = double{1} * instants.back().first - instants.front().first;
    if (spanMs > 0) {
        // 21 notes from 0 to 10000 ms give 2.1.
        stats.averageNotesPerSecond = static_cast<double>(notes.size()) * 1000.0 / spanMs;
    }
    // The peak: the busiest kPeakWindowMs starting at an instant.
    std::size_t inWindow = 0;
    // Both ends only move forward, so the pass is linear. The window's end is excluded: single
    // notes at 0, 500 and 1000 ms give 2 from 0 and 2 from 500, and the strict comparison keeps
    // the earlier.
    for (std::size_t from = 0, to = 0; from < instants.size(); ++from) {
        for (; to < instants.size() &&
               std::int64_t{instants[to].first} - instants[from].first < kPeakWindowMs;
             ++to) {
            inWindow += instants[to].second;
        }
        if (inWindow > stats.peakNotes) {
            stats.peakNotes = inWindow;
            stats.peakFromMs = instants[from].first;
        }
        // The window's first instant is in the sum by now, as its own gap of 0 always fits, so the
        // subtraction cannot go below zero.
        inWindow -= instants[from].second;
    }
    // The longest stream of instants each close enough to the one before.
    const auto closeEnough = [&map](std::int32_t a, std::int32_t b) {
        // The tempo at the earlier instant decides: at 120 BPM the limit is 60000 / 120 * 0.25 + 1
        // = 126 ms.
        const double limit = map.empty()
                                 ? kStreamGapMs
                                 : kMsPerMinute / map.bpmAt(a) * kStreamBeats + kRoundingSlackMs;
        return double{1} * b - a <= limit;
    };
    std::size_t runStart = 0;
    std::size_t runNotes = instants.front().second;
    // Runs one step past the last instant so that the final run is closed and compared as well.
    for (std::size_t i = 1; i <= instants.size(); ++i) {
        if (i < instants.size() && closeEnough(instants[i - 1].first, instants[i].first)) {
            runNotes += instants[i].second;
            continue;
        }
        // A lone chord is no stream, hence at least two instants. Without a map, single notes at
        // 0, 125, 250 and 1000 ms close a run at i = 3 with 3 notes, from 0 to 250.
        if (i - runStart >= 2 && runNotes > stats.streamNotes) {
            stats.streamNotes = runNotes;
            stats.streamFromMs = instants[runStart].first;
            stats.streamToMs = instants[i - 1].first;
        }
        if (i < instants.size()) {
            runStart = i;
            runNotes = instants[i].second;
        }
    }
    return stats;
}

ChartCheck CheckChart(const CheckInput& input, std::span<const CheckRuleRow> rules) {
    ChartCheck check;
    check.statistics = ComputeStatistics(input.chart.notes(), input.map);
    for (const CheckRuleRow& row : rules) {
        row.find(input, check.problems);
    }
    // Stable, so problems of one time and one rule stay in the order the rule found them.
    std::stable_sort(check.problems.begin(), check.problems.end(),
                     [](const Problem& a, const Problem& b) {
                         return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.rule < b.rule;
                     });
    return check;
}

// Goes by lane index, not by the order the lanes were added to the mask. An empty set gives an
// empty string, and bits beyond the last lane are ignored.
std::string LaneLetters(unsigned lanes) {
    std::string letters;
    for (std::size_t i = 0; i < kLanes.size(); ++i) {
        if ((lanes & (1U << i)) != 0) {
            letters += letters.empty() ? "" : " ";
            letters += kLanes[i].letter;
        }
    }
    return letters;
}

} // namespace zuvalo::editor
