#pragma once

#include "tempo/TempoMap.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zuvalo::charts {

// The lanes a chart of another game must have: its columns 1-6 are our lanes left to right
// (L A X Y B R; dance-solo's left, up-left, down, up, up-right, right).
inline constexpr int kChartLanes = 6;

// One press: its song time and its lane (0..5, the index into kLanes).
struct ChartNote {
    std::int32_t timeMs = 0;
    std::uint8_t lane = 0;

    bool operator==(const ChartNote&) const = default;
};

// What travels between the formats: the presses in time order (same time: by lane), the tempo
// map (empty: none), the song's title and its music file as the chart file names it (relative to
// the chart's folder, or empty). Plain value; any thread.
struct SongChart {
    std::vector<ChartNote> notes;
    tempo::TempoMap map;
    std::string title;
    std::string musicFile;
};

// Puts notes in chart order: by time, then lane.
void SortNotes(std::vector<ChartNote>& notes);

// What a reader turned into presses or left out, by kind.
struct NoteCounts {
    std::size_t holds = 0;  // holds (long notes) kept as a press at their head
    std::size_t rolls = 0;  // rolls kept as a press at their head
    std::size_t mines = 0;  // left out
    std::size_t fakes = 0;  // fake notes and notes in fake stretches, left out
    std::size_t lifts = 0;  // left out
    std::size_t warped = 0; // notes inside warps, left out

    bool operator==(const NoteCounts&) const = default;
};

// The counts for the status line: "2 holds and 1 roll kept as presses; 3 mines, 1 lift left
// out", the parts without any left out; empty when all are 0.
std::string DescribeCounts(const NoteCounts& counts);

// A chart read from a file, with what was changed on the way.
struct ReadChart {
    SongChart chart;
    NoteCounts counts;
};

// One six-lane chart of a file that holds several, for choosing among them.
struct ChartEntry {
    std::string difficulty; // as the file names it ("Hard", "Edit", ...), or empty
    std::string meter;      // the difficulty's number as written, or empty
    std::string name;       // a description or version name, or empty
    std::size_t notes = 0;  // presses it would open with
};

// How far an export moved notes to fit the format: how many, and the largest move in whole ms.
struct MoveReport {
    std::size_t moved = 0;
    std::int32_t maxMs = 0;

    bool operator==(const MoveReport&) const = default;
};

// "3 notes moved by up to 2 ms to fit the rows of .sm"; empty when none moved. `format` is the
// file ending with its dot.
std::string DescribeMoves(const MoveReport& report, const std::string& format);

} // namespace zuvalo::charts
