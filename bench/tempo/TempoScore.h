#pragma once

// How a found tempo map is judged against a track's known beats. The same rules score our
// finder and the peers.
#include "tempo/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace zuvalo::bench {

using TempoMap = std::vector<tempo::TempoSegment>;

constexpr double kBpmTolerance = 0.05;

// A track of the evaluation set and its beats (made by scripts/tempo-bench-set.sh).
struct KnownTrack {
    std::string name;
    std::string kind;       // "written" or "midi"
    double toleranceMs = 2; // how far a grid line may be from a beat
    TempoMap segments;      // the tempo map the beats were written with
    std::vector<double> beatsMs;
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
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < times.size(); ++i) {
            if (pass > 0 && std::abs(times[i] - (intercept + slope * numbers[i])) > slope / 4) {
                continue;
            }
            n += 1, sx += numbers[i], sy += times[i], sxx += numbers[i] * numbers[i];
            sxy += numbers[i] * times[i];
        }
        if (n < 2 || n * sxx - sx * sx <= 0) {
            return {};
        }
        slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        intercept = (sy - slope * sx) / n;
    }
    return {{intercept, 60000.0 / slope, 4}};
}

} // namespace zuvalo::bench
