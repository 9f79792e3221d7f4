/*
 * Converts between beats and song time, and between beat-based timing and the editor's tempo map.
 * BeatClock's constructor moves events to rows, cuts the beat line into pieces where something
 * happens and lays them out in time; msAt, msAfter and beatAt then find one piece by binary search
 * and work from its start. tempoMap() turns the pieces into segments on whole beats, and
 * TimingOfMap goes the other way, from a map to timing. The searches need pieces and spans sorted,
 * which the constructor sees to.
 */
#include "charts/BeatTiming.h"

#include "base/Error.h"
#include "charts/ChartText.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace zuvalo::charts {
namespace {

constexpr double kMsPerMinute = 60000.0;
// A short last beat within this of a whole one is a whole one (binary arithmetic's rounding).
constexpr double kSameBeatLengthMs = 1e-6;

// The spans moved to rows, in order, overlapping ones joined; empty ones left out.
std::vector<BeatSpan> Merged(std::vector<BeatSpan> spans) {
    for (BeatSpan& span : spans) {
        // Start and end are rounded separately and the length taken from them, so the end lies on
        // a row too: beat 1.015 with length 0.49 becomes rows 49 to 72, which is 23 rows, where
        // rounding the length alone would give 24.
        const double end = RowBeat(span.beat + span.length);
        span.beat = RowBeat(span.beat);
        span.length = end - span.beat;
    }
    // A NaN beat or length ends as a NaN length, which the negated test drops too; the sort could
    // not order it.
    std::erase_if(spans, [](const BeatSpan& span) { return !(span.length > 0.0); });
    std::sort(spans.begin(), spans.end(),
              [](const BeatSpan& a, const BeatSpan& b) { return a.beat < b.beat; });
    std::vector<BeatSpan> merged;
    for (const BeatSpan& span : spans) {
        if (!merged.empty() && span.beat <= merged.back().beat + merged.back().length) {
            // A span inside the one before must not shorten it: 4 to 8 followed by 5 to 6 stays 4
            // to 8.
            const double end =
                std::max(merged.back().beat + merged.back().length, span.beat + span.length);
            merged.back().length = end - merged.back().beat;
        } else {
            merged.push_back(span);
        }
    }
    return merged;
}

} // namespace

double RowBeat(double beat) {
    return std::round(beat * kRowsPerBeat) / kRowsPerBeat;
}

BeatClock::BeatClock(const BeatTiming& timing)
    : m_warps(Merged(timing.warps))
    , m_fakes(Merged(timing.fakes)) {
    if (timing.tempi.empty()) {
        throw Error("The chart has no tempo");
    }
    std::vector<TempoChange> tempi = timing.tempi;
    for (TempoChange& change : tempi) {
        if (!(change.bpm > 0.0) || !std::isfinite(change.bpm)) {
            throw Error("The tempo " + FormatDecimal(change.bpm, 3) + " BPM at beat " +
                        FormatDecimal(change.beat, 3) + " is not above 0");
        }
        change.beat = RowBeat(change.beat);
    }
    // Stable, so changes on one row keep their given order and the tempo loop below ends on the
    // last of them.
    std::stable_sort(tempi.begin(), tempi.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.beat < b.beat; });

    // Every beat where something happens starts a piece; beat 0 anchors the offset.
    std::map<double, Piece> pieces;
    pieces[0.0].beat = 0.0;
    for (const TempoChange& change : tempi) {
        pieces[change.beat].beat = change.beat;
    }
    for (const BeatPause& stop : timing.stops) {
        Piece& piece = pieces[RowBeat(stop.beat)];
        piece.beat = RowBeat(stop.beat);
        piece.stopMs += stop.ms;
    }
    for (const BeatPause& delay : timing.delays) {
        Piece& piece = pieces[RowBeat(delay.beat)];
        piece.beat = RowBeat(delay.beat);
        piece.delayMs += delay.ms;
    }
    for (const BeatSpan& warp : m_warps) {
        // A warp needs a piece at both ends because a piece has a single msPerBeat.
        pieces[warp.beat].beat = warp.beat;
        pieces[warp.beat + warp.length].beat = warp.beat + warp.length;
    }

    m_pieces.reserve(pieces.size());
    std::size_t tempo = 0;
    for (auto& [beat, piece] : pieces) {
        // Pieces before the first change stay at index 0 and so run at the first tempo.
        while (tempo + 1 < tempi.size() && tempi[tempo + 1].beat <= beat) {
            ++tempo;
        }
        piece.bpm = tempi[tempo].bpm;
        piece.msPerBeat = inSpans(m_warps, beat) ? 0.0 : kMsPerMinute / piece.bpm;
        m_pieces.push_back(piece);
    }
    // Lay the pieces out from the first, then move them so that beat 0 starts at the offset.
    for (std::size_t i = 1; i < m_pieces.size(); ++i) {
        const Piece& before = m_pieces[i - 1];
        // At 120 BPM, offset 0, with a 250 ms stop at beat 4, that piece starts at 2000 and one at
        // beat 8 at 2000 + 250 + 4 * 500 = 4250.
        m_pieces[i].startMs = before.startMs + before.delayMs + before.stopMs +
                              (m_pieces[i].beat - before.beat) * before.msPerBeat;
    }
    // The offset fixes beat 0 before its pauses, so with a delay there msAt(0) is the offset plus
    // the delay.
    const double shift = timing.offsetMs - m_pieces[pieceAt(0.0)].startMs;
    for (Piece& piece : m_pieces) {
        piece.startMs += shift;
    }
}

std::size_t BeatClock::pieceAt(double beat) const {
    const auto after = std::upper_bound(m_pieces.begin(), m_pieces.end(), beat,
                                        [](double b, const Piece& p) { return b < p.beat; });
    return after == m_pieces.begin() ? 0 : static_cast<std::size_t>(after - m_pieces.begin()) - 1;
}

double BeatClock::msAt(double beat) const {
    const Piece& piece = m_pieces[pieceAt(beat)];
    if (beat < piece.beat) { // before the first piece: its tempo runs backwards
        // Worked from bpm, because msPerBeat is 0 when the first piece lies in a warp.
        return piece.startMs + (beat - piece.beat) * kMsPerMinute / piece.bpm;
    }
    // With a 100 ms delay and a 250 ms stop on a piece starting at 2000, a note there is at 2100,
    // while msAfter gives 2350.
    if (beat == piece.beat) {
        return piece.startMs + piece.delayMs;
    }
    return piece.startMs + piece.delayMs + piece.stopMs + (beat - piece.beat) * piece.msPerBeat;
}

double BeatClock::msAfter(double beat) const {
    const Piece& piece = m_pieces[pieceAt(beat)];
    if (beat < piece.beat) {
        return msAt(beat);
    }
    return piece.startMs + piece.delayMs + piece.stopMs + (beat - piece.beat) * piece.msPerBeat;
}

double BeatClock::beatAt(double ms) const {
    const auto after =
        std::upper_bound(m_pieces.begin(), m_pieces.end(), ms, [](double t, const Piece& p) {
            return t < p.startMs + p.delayMs + p.stopMs;
        });
    if (after == m_pieces.begin()) {
        const Piece& first = m_pieces.front();
        return first.beat + (ms - first.startMs) * first.bpm / kMsPerMinute;
    }
    const Piece& piece = *(after - 1);
    // Beats in a warp take no time, so the division below would be by zero.
    if (piece.msPerBeat == 0.0) {
        return piece.beat;
    }
    return piece.beat + (ms - piece.startMs - piece.delayMs - piece.stopMs) / piece.msPerBeat;
}

bool BeatClock::inSpans(const std::vector<BeatSpan>& spans, double beat) {
    const auto after =
        std::upper_bound(spans.begin(), spans.end(), beat,
                         [](double b, const BeatSpan& span) { return b < span.beat; });
    // Merged spans never overlap, so only the last one starting at or before the beat can hold it.
    return after != spans.begin() && beat < (after - 1)->beat + (after - 1)->length;
}

bool BeatClock::inWarp(double beat) const {
    return inSpans(m_warps, beat);
}

bool BeatClock::inFake(double beat) const {
    return inSpans(m_fakes, beat);
}

tempo::TempoMap BeatClock::tempoMap() const {
    std::map<double, tempo::TempoSegment> segments;
    for (const Piece& piece : m_pieces) {
        const double beat = std::ceil(piece.beat);
        // Several events can round up to one whole beat. The first makes the segment, and reading
        // time and tempo at that beat takes in the rest: with 150 BPM from 3.25 and 180 from 3.5,
        // beat 4 gets 180.
        if (segments.count(beat) > 0 || inWarp(beat)) {
            continue;
        }
        const Piece& at = m_pieces[pieceAt(beat)];
        segments[beat] = tempo::TempoSegment{msAfter(beat), at.bpm, 4};
    }
    // A segment that changes nothing (the same tempo, on the time the one before puts that
    // beat) would only add a line to the map.
    std::vector<std::pair<double, tempo::TempoSegment>> kept;
    for (const auto& [beat, segment] : segments) {
        if (!kept.empty() && kept.back().second.bpm == segment.bpm &&
            std::abs(kept.back().second.beatMs +
                     (beat - kept.back().first) * kMsPerMinute / segment.bpm - segment.beatMs) <
                kSameBeatLengthMs) {
            continue;
        }
        kept.emplace_back(beat, segment);
    }
    // A one-beat segment just where the segment before would put its short last beat (the next
    // one starting within that beat) is that beat: the map stretches it there by itself.
    std::vector<tempo::TempoSegment> list;
    double lastBeat = 0.0;
    for (std::size_t k = 0; k < kept.size(); ++k) {
        if (!list.empty() && k + 1 < kept.size() && kept[k + 1].first - kept[k].first == 1.0) {
            const tempo::TempoSegment& before = list.back();
            const double beatMs = kMsPerMinute / before.bpm;
            const double room = kept[k + 1].second.beatMs - tempo::kSameLineMs - before.beatMs;
            // The beats the segment before needs to reach the next one. From 0 ms at 120 BPM to a
            // next segment at 2200 ms, 4.4 rounds up to 5 (with kSameLineMs under 200), so a
            // one-beat segment at beat 4 and 2000 ms is left out.
            const double beats = std::ceil(room / beatMs);
            if (kept[k].first - lastBeat == beats - 1.0 &&
                std::abs(before.beatMs + (beats - 1.0) * beatMs - kept[k].second.beatMs) <
                    kSameBeatLengthMs) {
                continue;
            }
        }
        list.push_back(kept[k].second);
        lastBeat = kept[k].first;
    }
    return tempo::TempoMap(std::move(list));
}

BeatTiming TimingOfMap(const tempo::TempoMap& map, double earliestMs) {
    BeatTiming timing;
    const std::vector<tempo::TempoSegment>& segments = map.segments();
    // Timing without a tempo comes back here, and BeatClock's constructor refuses it.
    if (segments.empty()) {
        return timing;
    }
    const double firstBeatMs = kMsPerMinute / segments.front().bpm;
    double lead = 0.0; // whole measures before the map's first beat
    if (earliestMs < segments.front().beatMs) {
        // With the first beat at 1000 ms, 120 BPM and a note at 300 ms, 700 / 2000 rounds up to
        // one measure: beat 0 goes to -1000 ms and the map's first beat becomes beat 4.
        lead = 4.0 * std::ceil((segments.front().beatMs - earliestMs) / (4.0 * firstBeatMs));
    }
    timing.offsetMs = segments.front().beatMs - lead * firstBeatMs;
    timing.tempi.push_back({0.0, segments.front().bpm});
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const double beat = std::round(map.beatAt(segments[i].beatMs));
        const double shortMs = segments[i].beatMs - map.msAt(beat - 1.0);
        // A last beat cut to 200 ms gets 300 BPM. When it is also its segment's only beat, both
        // tempi share a row and BeatClock takes the later one, so this must be added after the
        // segment's own tempo.
        if (std::abs(shortMs - kMsPerMinute / segments[i - 1].bpm) > kSameBeatLengthMs) {
            timing.tempi.push_back({lead + beat - 1.0, kMsPerMinute / shortMs});
        }
        timing.tempi.push_back({lead + beat, segments[i].bpm});
    }
    return timing;
}

} // namespace zuvalo::charts
