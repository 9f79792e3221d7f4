#pragma once

#include <cstddef>
#include <vector>

namespace zuvalo::tempo {

// One stretch of steady tempo, from its first beat on; the first segment of a map also runs
// backwards before its first beat.
struct TempoSegment {
    double beatMs = 0.0; // the segment's first beat, ms from the start of the song (fractional)
    double bpm = 120.0;  // beats a minute (fractional)
    int beatsPerBar = 4;

    bool operator==(const TempoSegment&) const = default;
};

// The tempi a map holds, beats per bar allowed, and how close two segments may start.
inline constexpr double kMinBpm = 10.0;
inline constexpr double kMaxBpm = 1000.0;
inline constexpr int kMaxBeatsPerBar = 64;
// A segment's lines closer than this to the next segment's first beat are left out (that first
// beat stands for them), and segments start at least twice this far apart.
inline constexpr double kSameLineMs = 1.0;

// How strongly a grid line is drawn: a bar's first beat, any other beat, a line between beats.
enum class LineKind { Bar, Beat, Division };

// One line of the grid, for drawing.
struct GridLine {
    double ms = 0.0; // song time (fractional)
    LineKind kind = LineKind::Division;
    int bar = 1;       // 1 from the map's first beat on; 0, -1, ... before it
    int beatInBar = 1; // 1-based; the beat a division line follows

    bool operator==(const GridLine&) const = default;
};

// A chart's beat grid: segments in time order, the first one also running backwards. Beats are
// numbered from 0 at the first segment's first beat; every whole beat number is a beat line.
// Where a segment ends before its last beat is whole (the next one starts in between), that
// short beat is stretched to the next segment's first beat, so beat numbers run on without a
// gap. An empty map has no grid. Plain value; any thread.
class TempoMap {
public:
    static constexpr std::size_t kMaxLines = 100'000;

    TempoMap() = default;
    // Puts the segments in time order; a segment that starts less than 2 * kSameLineMs after the
    // one before is left out, tempi are held to kMinBpm..kMaxBpm and beats per bar to
    // 1..kMaxBeatsPerBar.
    explicit TempoMap(std::vector<TempoSegment> segments);

    bool empty() const { return m_segments.empty(); }
    const std::vector<TempoSegment>& segments() const { return m_segments; }

    // The segment in force at `ms` (the first one before its first beat). Not for an empty map.
    std::size_t segmentIndexAt(double ms) const;
    const TempoSegment& segmentAt(double ms) const { return m_segments[segmentIndexAt(ms)]; }
    // The tempo in force at `ms`, in BPM; 0 for an empty map.
    double bpmAt(double ms) const;

    // Song time (ms) <-> beat number (fractional), each the other's inverse. 0 for an empty map.
    double beatAt(double ms) const;
    double msAt(double beat) const;

    // The grid lines at `divisor` lines a beat with fromMs <= ms <= toMs, in time order; at most
    // kMaxLines of them (the first ones).
    std::vector<GridLine> linesBetween(double fromMs, double toMs, int divisor) const;
    // The grid line at `divisor` lines a beat nearest to `ms` (the earlier one of two equally
    // near); `ms` itself for an empty map.
    double nearestLineMs(double ms, int divisor) const;

    // The map with a segment added: one starting within kSameLineMs of an existing one's first
    // beat replaces it.
    TempoMap withSegment(const TempoSegment& segment) const;
    // The map split at the beat line nearest to `ms`: a new segment there with the tempo and
    // beats per bar in force, so the grid stays as it is until the new segment is changed. The
    // map as it is when that beat already starts a segment; empty stays empty.
    TempoMap splitAt(double ms) const;
    // The map without the segment in force at `ms` (the one before it then runs on). The only
    // segment removed leaves an empty map.
    TempoMap withoutSegmentAt(double ms) const;

    bool operator==(const TempoMap& other) const { return m_segments == other.m_segments; }

private:
    // What each segment's numbering needs, worked out once.
    struct Span {
        double beatLengthMs = 0.0;
        long long firstBeat = 0; // the beat number of the segment's first beat
        long long beatCount = 0; // its beat lines before the next segment (0: the last segment)
        long long firstBar = 1;  // the bar its first beat starts
    };

    std::size_t segmentIndexAtBeat(double beat) const;
    // The song time of the segment's last beat line before the next segment.
    double lastLineMs(std::size_t index) const;
    // Whether a line of segment `index` at `ms` is drawn (not too close to the next segment).
    bool inSegment(std::size_t index, double ms) const;

    std::vector<TempoSegment> m_segments;
    std::vector<Span> m_spans;
};

} // namespace zuvalo::tempo
