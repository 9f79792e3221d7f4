/*
 * Maps song time to beats and back, and lays out the grid lines of a song whose tempo may change.
 * The constructor sorts, filters and clamps the segments, then works out for each a span holding
 * its beat length and where its beats and bars start counting; the two lists share their indexes,
 * and the lookups rely on both. Edits build a new map through the same constructor, so they keep
 * the same rules. An empty map is legal and is checked for before a segment is looked up.
 */
#include "tempo/TempoMap.h"

#include <algorithm>
#include <cmath>

namespace zuvalo::tempo {
namespace {

constexpr double kMsPerMinute = 60000.0;

// Rounds down where plain division rounds towards zero: -1 / 4 gives -1 here, not 0. Lines before
// the first beat have negative numbers and need this to fall in the right bar.
long long FloorDiv(long long a, long long b) {
    const long long q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

TempoMap::TempoMap(std::vector<TempoSegment> segments) {
    // A stable sort keeps the given order for equal times, so of two segments at one time the
    // first given survives the gap check below.
    std::stable_sort(
        segments.begin(), segments.end(),
        [](const TempoSegment& a, const TempoSegment& b) { return a.beatMs < b.beatMs; });
    for (TempoSegment segment : segments) {
        if (!std::isfinite(segment.beatMs) || !std::isfinite(segment.bpm)) {
            continue;
        }
        if (!m_segments.empty() && segment.beatMs - m_segments.back().beatMs < 2 * kSameLineMs) {
            continue;
        }
        segment.bpm = std::clamp(segment.bpm, kMinBpm, kMaxBpm);
        segment.beatsPerBar = std::clamp(segment.beatsPerBar, 1, kMaxBeatsPerBar);
        m_segments.push_back(segment);
    }
    m_spans.resize(m_segments.size());
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        Span& span = m_spans[i];
        span.beatLengthMs = kMsPerMinute / m_segments[i].bpm;
        if (i > 0) {
            const Span& before = m_spans[i - 1];
            span.firstBeat = before.firstBeat + before.beatCount;
            // Beats are rounded up to whole bars, because a new segment starts a new bar: 10 beats
            // of 4 a bar make (10 + 3) / 4 = 3 bars, the last one short.
            span.firstBar =
                before.firstBar + (before.beatCount + m_segments[i - 1].beatsPerBar - 1) /
                                      m_segments[i - 1].beatsPerBar;
        }
        if (i + 1 < m_segments.size()) {
            // Counts the beat lines that lie before the next segment's first beat by more than
            // kSameLineMs. With 500 ms beats from 0 and the next segment at 1500, the line at 1500
            // is left to that segment and the count is 3. The gap kept above leaves room for at
            // least one beat. The last segment gets no count, so its count must not be used.
            const double room = m_segments[i + 1].beatMs - kSameLineMs - m_segments[i].beatMs;
            span.beatCount = static_cast<long long>(std::ceil(room / span.beatLengthMs));
        }
    }
}

// A time exactly on a first beat belongs to the segment starting there; a time before the first
// segment belongs to the first, whose grid runs on backwards. An empty map also gives 0, so
// callers must check for it.
std::size_t TempoMap::segmentIndexAt(double ms) const {
    const auto after =
        std::upper_bound(m_segments.begin(), m_segments.end(), ms,
                         [](double t, const TempoSegment& s) { return t < s.beatMs; });
    return after == m_segments.begin() ? 0
                                       : static_cast<std::size_t>(after - m_segments.begin()) - 1;
}

std::size_t TempoMap::segmentIndexAtBeat(double beat) const {
    const auto after =
        std::upper_bound(m_spans.begin(), m_spans.end(), beat, [](double b, const Span& s) {
            return b < static_cast<double>(s.firstBeat);
        });
    return after == m_spans.begin() ? 0 : static_cast<std::size_t>(after - m_spans.begin()) - 1;
}

double TempoMap::bpmAt(double ms) const {
    return empty() ? 0.0 : segmentAt(ms).bpm;
}

double TempoMap::lastLineMs(std::size_t index) const {
    const Span& span = m_spans[index];
    return m_segments[index].beatMs + static_cast<double>(span.beatCount - 1) * span.beatLengthMs;
}

bool TempoMap::inSegment(std::size_t index, double ms) const {
    return index + 1 == m_segments.size() || ms < m_segments[index + 1].beatMs - kSameLineMs;
}

double TempoMap::beatAt(double ms) const {
    if (empty()) {
        return 0.0;
    }
    const std::size_t i = segmentIndexAt(ms);
    const Span& span = m_spans[i];
    const double local = (ms - m_segments[i].beatMs) / span.beatLengthMs;
    // With 500 ms beats from 0 and the next segment at 1700, the last line is at 1500, beat 3. A
    // time of 1600 is halfway through the remaining 200 ms and gives 3.5, so the count reaches 4
    // just at the next segment.
    if (i + 1 < m_segments.size() && local > static_cast<double>(span.beatCount - 1)) {
        // The short last beat, stretched to the next segment's first beat.
        const double last = lastLineMs(i);
        return static_cast<double>(span.firstBeat + span.beatCount - 1) +
               (ms - last) / (m_segments[i + 1].beatMs - last);
    }
    return static_cast<double>(span.firstBeat) + local;
}

double TempoMap::msAt(double beat) const {
    if (empty()) {
        return 0.0;
    }
    const std::size_t i = segmentIndexAtBeat(beat);
    const Span& span = m_spans[i];
    const double local = beat - static_cast<double>(span.firstBeat);
    // The inverse of the stretch in beatAt, and must change with it: beat 3.5 of that example
    // gives 1500 + 0.5 * 200 = 1600 ms.
    if (i + 1 < m_segments.size() && local > static_cast<double>(span.beatCount - 1)) {
        const double last = lastLineMs(i);
        return last + (local - static_cast<double>(span.beatCount - 1)) *
                          (m_segments[i + 1].beatMs - last);
    }
    return m_segments[i].beatMs + local * span.beatLengthMs;
}

std::vector<GridLine> TempoMap::linesBetween(double fromMs, double toMs, int divisor) const {
    std::vector<GridLine> lines;
    // The negated comparison also turns away a NaN at either end.
    if (empty() || divisor < 1 || !(fromMs <= toMs)) {
        return lines;
    }
    for (std::size_t i = segmentIndexAt(fromMs); i < m_segments.size(); ++i) {
        const TempoSegment& segment = m_segments[i];
        // The first segment is exempt, since its lines also run before its first beat.
        if (segment.beatMs > toMs && i > 0) {
            break;
        }
        const Span& span = m_spans[i];
        const double step = span.beatLengthMs / divisor;
        const double start = i == 0 ? fromMs : std::max(fromMs, segment.beatMs);
        for (auto j = static_cast<long long>(std::ceil((start - segment.beatMs) / step));; ++j) {
            // Worked out from the line's number rather than by adding steps, so rounding errors do
            // not pile up over a long song.
            const double ms = segment.beatMs + static_cast<double>(j) * step;
            if (ms > toMs || !inSegment(i, ms) || lines.size() == kMaxLines) {
                break;
            }
            if (ms < fromMs) {
                continue; // rounding in ceil
            }
            const long long beat = FloorDiv(j, divisor);
            // For the line one beat before the first in 4 beats a bar, beat is -1: FloorDiv gives
            // bar -1, and -1 + 4 = 3 makes it the fourth beat of the bar before.
            const long long beatInBar =
                beat - FloorDiv(beat, segment.beatsPerBar) * segment.beatsPerBar;
            GridLine line;
            line.ms = ms;
            line.kind = j % divisor != 0 ? LineKind::Division
                        : beatInBar == 0 ? LineKind::Bar
                                         : LineKind::Beat;
            line.bar = static_cast<int>(span.firstBar + FloorDiv(beat, segment.beatsPerBar));
            line.beatInBar = static_cast<int>(beatInBar) + 1;
            lines.push_back(line);
        }
    }
    return lines;
}

double TempoMap::nearestLineMs(double ms, int divisor) const {
    if (empty() || divisor < 1 || !std::isfinite(ms)) {
        return ms;
    }
    const std::size_t i = segmentIndexAt(ms);
    const TempoSegment& segment = m_segments[i];
    const double step = m_spans[i].beatLengthMs / divisor;
    const double index = std::floor((ms - segment.beatMs) / step);
    double lower = segment.beatMs + index * step;
    double upper = lower + step;
    if (i + 1 < m_segments.size()) {
        const double next = m_segments[i + 1].beatMs;
        // Just before the next segment, the line below `ms` may be one linesBetween leaves out as
        // too close to that segment's first beat; the line before it is used instead. Likewise the
        // upper line gives way to the next first beat. On a tie the earlier line wins.
        if (!inSegment(i, lower)) {
            lower -= step;
        }
        if (!inSegment(i, upper)) {
            upper = next;
        }
    }
    return ms - lower <= upper - ms ? lower : upper;
}

TempoMap TempoMap::withSegment(const TempoSegment& segment) const {
    std::vector<TempoSegment> segments;
    segments.reserve(m_segments.size() + 1);
    for (const TempoSegment& s : m_segments) {
        // A segment nearer than kSameLineMs is replaced by the new one. One from there up to twice
        // that distance is kept here, but the constructor then drops the later of the two.
        if (std::abs(s.beatMs - segment.beatMs) >= kSameLineMs) {
            segments.push_back(s);
        }
    }
    segments.push_back(segment);
    return TempoMap(std::move(segments));
}

TempoMap TempoMap::splitAt(double ms) const {
    if (empty()) {
        return *this;
    }
    const double beatMs = nearestLineMs(ms, 1);
    const std::size_t i = segmentIndexAt(beatMs);
    // Too close to an existing first beat the constructor would drop one of the two segments, so
    // the map is returned unchanged.
    if (std::abs(m_segments[i].beatMs - beatMs) < 2 * kSameLineMs ||
        (i + 1 < m_segments.size() && m_segments[i + 1].beatMs - beatMs < 2 * kSameLineMs)) {
        return *this;
    }
    // Copies tempo and beats per bar, so the beat lines stay where they were, while the bars start
    // afresh at the split.
    TempoSegment segment = m_segments[i];
    segment.beatMs = beatMs; // before the first beat it becomes the first segment
    return withSegment(segment);
}

TempoMap TempoMap::withoutSegmentAt(double ms) const {
    if (empty()) {
        return *this;
    }
    std::vector<TempoSegment> segments = m_segments;
    // The segment before takes over the freed stretch; when the first is removed, the next one's
    // grid runs back over it. Removing the only segment leaves an empty map.
    segments.erase(segments.begin() + static_cast<std::ptrdiff_t>(segmentIndexAt(ms)));
    return TempoMap(std::move(segments));
}

} // namespace zuvalo::tempo
