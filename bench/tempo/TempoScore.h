#pragma once

// How a found tempo map is judged against a track's known beats. The same rules score our
// finder and the peers.
#include "tempo/BeatLineFit.h"
#include "tempo/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zuvalo::bench {

using TempoMap = std::vector<tempo::TempoSegment>;

constexpr double kBpmTolerance = 0.05;

// A track of the evaluation set and its beats (made by scripts/tempo-bench-set.sh).
// A tracker module ("module") does not say how many rows make its beat: its segments are its
// stretches of steady rows (first row, cycles of rows a minute, rows a cycle: a shuffle's long
// and short rows make one cycle), its beats are its rows, and `attacksMs` the first audible
// sample of each note on a row.
struct KnownTrack {
    std::string name;
    std::string kind;       // "written", "midi" or "module"
    double toleranceMs = 2; // how far a grid line may be from a beat
    TempoMap segments;      // the tempo map the beats were written with
    std::vector<double> beatsMs;
    std::vector<double> attacksMs;
    bool reported = false; // in the half only reported, never looked at while tuning
};

// The verdict on one found map.
struct Verdict {
    bool bpmRight = false;    // every segment's tempo within kBpmTolerance (phase not asked)
    bool exact = false;       // tempo and a grid line on the beat, in every segment
    bool octave = false;      // the same with twice or half the tempo also counted right
    bool changeFound = false; // a second segment within a beat of the change, both tempi right
    // The grid line nearest the middle beat of the first segment, less that beat (ms).
    double phaseMs = std::numeric_limits<double>::quiet_NaN();
};

// The found segment in force at `ms` (the first also runs backwards).
inline const tempo::TempoSegment& SegmentAt(const TempoMap& map, double ms) {
    std::size_t at = 0;
    while (at + 1 < map.size() && map[at + 1].beatMs <= ms) {
        ++at;
    }
    return map[at];
}

// The signed distance from `ms` to the nearest grid line of `map`.
inline double GridOffset(const TempoMap& map, double ms) {
    const tempo::TempoSegment& segment = SegmentAt(map, ms);
    const double period = 60000.0 / segment.bpm;
    const double line = segment.beatMs + std::round((ms - segment.beatMs) / period) * period;
    return line - ms;
}

// The notated beats of segment `index` of the known map.
inline std::vector<double> BeatsOf(const KnownTrack& track, std::size_t index) {
    const double from = track.segments[index].beatMs - 0.5;
    const double to =
        index + 1 < track.segments.size() ? track.segments[index + 1].beatMs - 0.5 : 1e300;
    std::vector<double> beats;
    std::copy_if(track.beatsMs.begin(), track.beatsMs.end(), std::back_inserter(beats),
                 [&](double ms) { return ms >= from && ms < to; });
    return beats;
}

// Scores `found` against `track`. In each known segment, the found segment in force at its
// middle beat must have the tempo within ±0.05 BPM, and a grid line within the track's
// tolerance of that beat (for half the tempo, of it or the beat after). A map of a track with a
// change must have a segment boundary within one beat (of the first tempo) of the change.
inline Verdict Score(const KnownTrack& track, const TempoMap& found) {
    Verdict verdict;
    if (found.empty() || track.segments.empty()) {
        return verdict;
    }
    verdict.bpmRight = verdict.exact = verdict.octave = true;
    for (std::size_t s = 0; s < track.segments.size(); ++s) {
        const std::vector<double> beats = BeatsOf(track, s);
        if (beats.empty()) {
            continue;
        }
        const std::size_t middle = beats.size() / 2;
        const double bpm = track.segments[s].bpm;
        const double foundBpm = SegmentAt(found, beats[middle]).bpm;
        const auto near = [&](double ms) {
            return std::abs(GridOffset(found, ms)) <= track.toleranceMs;
        };
        const bool onBeat = near(beats[middle]);
        const bool same = std::abs(foundBpm - bpm) <= kBpmTolerance;
        const bool twice = std::abs(foundBpm - 2 * bpm) <= kBpmTolerance;
        const bool half = std::abs(foundBpm - bpm / 2) <= kBpmTolerance;
        const bool halfOnBeat = middle + 1 < beats.size() && near(beats[middle + 1]);
        verdict.bpmRight = verdict.bpmRight && same;
        verdict.exact = verdict.exact && same && onBeat;
        verdict.octave =
            verdict.octave && (((same || twice) && onBeat) || (half && (onBeat || halfOnBeat)));
        if (s == 0) {
            verdict.phaseMs = GridOffset(found, beats[middle]);
        }
    }
    if (track.segments.size() == 2) {
        const double change = track.segments[1].beatMs;
        const double beat = 60000.0 / track.segments[0].bpm;
        for (std::size_t k = 1; k < found.size(); ++k) {
            if (std::abs(found[k].beatMs - change) <= beat &&
                std::abs(found[k - 1].bpm - track.segments[0].bpm) <= kBpmTolerance &&
                std::abs(found[k].bpm - track.segments[1].bpm) <= kBpmTolerance) {
                verdict.changeFound = true;
            }
        }
    } else if (found.size() > 1) {
        // A steady track cut in two: both parts must still hold the known tempo, which the
        // segment checks above see only at the middle beat.
        for (const tempo::TempoSegment& segment : found) {
            if (std::abs(segment.bpm - track.segments[0].bpm) > kBpmTolerance) {
                verdict.exact = verdict.bpmRight = false;
            }
        }
    }
    return verdict;
}

// A steady grid through beat times (ms) a tracker gave: each beat numbered by the median gap,
// a least-squares line of time on number, then again without the beats more than a quarter
// beat off it. Empty for fewer than four beats.
inline TempoMap GridFromBeats(const std::vector<double>& beatsMs) {
    if (beatsMs.size() < 4) {
        return {};
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < beatsMs.size(); ++i) {
        gaps.push_back(beatsMs[i] - beatsMs[i - 1]);
    }
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<std::ptrdiff_t>(gaps.size() / 2),
                     gaps.end());
    const double gap = gaps[gaps.size() / 2];
    if (gap <= 0) {
        return {};
    }
    // Each beat numbered by its gap from the last one kept; a beat less than half a gap after
    // it is a stray and left out.
    std::vector<double> times = {beatsMs.front()};
    std::vector<double> numbers = {0};
    for (std::size_t i = 1; i < beatsMs.size(); ++i) {
        const double steps = std::round((beatsMs[i] - times.back()) / gap);
        if (steps >= 1) {
            times.push_back(beatsMs[i]);
            numbers.push_back(numbers.back() + steps);
        }
    }
    double intercept = times.front();
    double slope = gap;
    for (int pass = 0; pass < 2; ++pass) {
        tempo::BeatLineFit fit;
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (pass == 0 || std::abs(times[i] - (intercept + slope * numbers[i])) <= slope / 4) {
                fit.add(numbers[i], times[i]);
            }
        }
        const std::optional<tempo::BeatLine> line = fit.line();
        if (!line) {
            return {};
        }
        slope = line->periodMs;
        intercept = line->beat0Ms;
    }
    return {{intercept, 60000.0 / slope, 4}};
}

// The verdict on a map found for a module.
struct ModuleVerdict {
    bool given = false; // a map at all
    bool rows = false; // in every scored stretch, the tempo puts a whole number of cycles in a beat
    bool grid = false; // and a grid line lies on an attack there
    // In the first scored stretch: the found beat in cycles of rows (0: none), and the grid
    // line nearest an attack less that attack (ms).
    double cycles = 0;
    double phaseMs = std::numeric_limits<double>::quiet_NaN();
};

// A stretch of a module shorter than this is not scored (a fill, a break, a change of speed
// under way), unless none is as long.
constexpr double kScoredStretchMs = 8000;
// A module is steady when stretches of one row length hold this share of its rows' time.
constexpr double kSteadyShare = 0.9;

// The stretches of `track`'s rows: [from, to) ms of each segment.
inline std::vector<std::pair<double, double>> Stretches(const KnownTrack& track) {
    std::vector<std::pair<double, double>> out;
    const double end = track.beatsMs.empty() ? 0.0 : track.beatsMs.back();
    for (std::size_t s = 0; s < track.segments.size(); ++s) {
        const double to = s + 1 < track.segments.size() ? track.segments[s + 1].beatMs : end;
        out.emplace_back(track.segments[s].beatMs, to);
    }
    return out;
}

// Whether the module's rows keep one length (in their cycle) through nearly all of it: the
// stretches of the longest one's length hold kSteadyShare of the time.
inline bool SteadyModule(const KnownTrack& track) {
    const auto stretches = Stretches(track);
    if (stretches.empty()) {
        return false;
    }
    std::size_t longest = 0;
    double total = 0;
    for (std::size_t s = 0; s < stretches.size(); ++s) {
        const double length = stretches[s].second - stretches[s].first;
        total += length;
        if (length > stretches[longest].second - stretches[longest].first) {
            longest = s;
        }
    }
    const double rowMs =
        60000.0 / track.segments[longest].bpm / track.segments[longest].beatsPerBar;
    double same = 0;
    for (std::size_t s = 0; s < stretches.size(); ++s) {
        const double row = 60000.0 / track.segments[s].bpm / track.segments[s].beatsPerBar;
        if (std::abs(row / rowMs - 1) < 1e-3) {
            same += stretches[s].second - stretches[s].first;
        }
    }
    return total > 0 && same >= kSteadyShare * total;
}

// Scores a map found for a module. In each stretch at least kScoredStretchMs long (else the
// longest), the found segment in force at its middle must have a tempo that puts a whole
// number of the stretch's cycles of rows in a beat (within ±0.05 BPM), and one of its grid
// lines within 4 beats of the middle must lie within the tolerance of a note's attack.
inline ModuleVerdict ScoreModule(const KnownTrack& track, const TempoMap& found) {
    ModuleVerdict verdict;
    const auto stretches = Stretches(track);
    if (found.empty() || stretches.empty()) {
        return verdict;
    }
    verdict.given = true;
    std::vector<std::size_t> scored;
    std::size_t longest = 0;
    for (std::size_t s = 0; s < stretches.size(); ++s) {
        const double length = stretches[s].second - stretches[s].first;
        if (length >= kScoredStretchMs) {
            scored.push_back(s);
        }
        if (length > stretches[longest].second - stretches[longest].first) {
            longest = s;
        }
    }
    if (scored.empty()) {
        scored.push_back(longest);
    }
    verdict.rows = verdict.grid = true;
    for (const std::size_t s : scored) {
        const auto [from, to] = stretches[s];
        const double middle = (from + to) / 2;
        const tempo::TempoSegment& segment = SegmentAt(found, middle);
        const double cycleMs = 60000.0 / track.segments[s].bpm;
        const double beatMs = 60000.0 / segment.bpm;
        const double cycles = std::round(beatMs / cycleMs);
        const bool rows =
            cycles >= 1 && std::abs(segment.bpm - 60000.0 / (cycles * cycleMs)) <= kBpmTolerance;
        // The grid lines around the middle, each against its nearest attack.
        const double line = middle + GridOffset(found, middle);
        double nearest = std::numeric_limits<double>::infinity();
        for (int k = -4; k <= 4; ++k) {
            const double at = line + k * beatMs;
            const auto after = std::lower_bound(track.attacksMs.begin(), track.attacksMs.end(), at);
            for (auto it = after == track.attacksMs.begin() ? after : after - 1;
                 it != track.attacksMs.end() && it <= after; ++it) {
                if (*it >= from && *it < to && std::abs(at - *it) < std::abs(nearest)) {
                    nearest = at - *it;
                }
            }
        }
        const bool onAttack = std::abs(nearest) <= track.toleranceMs;
        if (s == scored.front()) {
            verdict.cycles = rows ? cycles : 0;
            verdict.phaseMs = std::isfinite(nearest) ? nearest : verdict.phaseMs;
        }
        verdict.rows = verdict.rows && rows;
        verdict.grid = verdict.grid && rows && onAttack;
    }
    return verdict;
}

} // namespace zuvalo::bench
