#include "tempo/NoteFit.h"

#include "tempo/BeatLineFit.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zuvalo::tempo {
namespace {

constexpr double kMsPerMinute = 60000.0;
// The width of a phase bin when folding, in ms, and how far the notes may drift across the whole
// take between two candidate beat lengths (the least squares fit takes it up).
constexpr double kBinMs = 10.0;
constexpr double kDriftMs = 30.0;
// The finest level folded: a half beat at kFitMaxBpm (a third of a beat at 160 BPM).
constexpr double kFinestMs = 60000.0 / kFitMaxBpm / 2.0;
// The first least squares pass takes notes this far off the folded grid (its beat length is
// only as good as the fold's steps).
constexpr double kFirstPassMs = 40.0;
// How strongly the notes must fold onto a grid above chance (0: chance, 1: every note).
constexpr double kMinFoldScore = 0.2;
// A level twice (three times) as long is the beat when the notes between its lines are fewer
// than this share of those on them.
constexpr double kWeakerBetween = 0.7;
// Two tempi closer than this ratio (or to 2, 3, 1/2, 1/3 times) are the same tempo.
constexpr double kSameTempoRatio = 0.003;
// A second segment must bring in this share of the notes more than one steady tempo.
constexpr double kChangeGain = 0.1;

// A steady grid: lines at phaseMs + k * periodMs.
struct Grid {
    double phaseMs = 0.0;
    double periodMs = 0.0;
    std::size_t inliers = 0;
    double rmsMs = 0.0;
};

double Residual(const Grid& grid, double t) {
    const double k = std::round((t - grid.phaseMs) / grid.periodMs);
    return t - (grid.phaseMs + k * grid.periodMs);
}

// The line spacing (kFinestMs up to a beat at kFitMinBpm) at which the notes fold best, with the
// phase of the fullest bin.
std::optional<Grid> Fold(const std::vector<double>& t) {
    const double span = std::max(t.back() - t.front(), 1000.0);
    const double ratio = 1.0 + kDriftMs / span;
    const double n = static_cast<double>(t.size());
    double bestScore = kMinFoldScore;
    std::optional<Grid> best;
    std::vector<int> bins;
    for (double period = kFinestMs; period <= kMsPerMinute / kFitMinBpm; period *= ratio) {
        const auto count = static_cast<std::size_t>(period / kBinMs);
        const double width = period / static_cast<double>(count);
        const double perPeriod = 1.0 / period;
        const double perBin = 1.0 / width;
        bins.assign(count, 0);
        for (const double time : t) {
            const double x = time - t.front();
            const double phase = x - std::floor(x * perPeriod) * period;
            bins[std::min(count - 1, static_cast<std::size_t>(phase * perBin))] += 1;
        }
        int fullest = 0;
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const int around = bins[(i + count - 1) % count] + bins[i] + bins[(i + 1) % count];
            if (around > fullest) {
                fullest = around;
                at = i;
            }
        }
        const double chance = 3.0 / static_cast<double>(count);
        const double score = (fullest / n - chance) / (1.0 - chance);
        if (score > bestScore) {
            bestScore = score;
            best = Grid{t.front() + (static_cast<double>(at) + 0.5) * width, period, 0, 0.0};
        }
    }
    return best;
}

// Least squares of note time against line number over the notes within `toleranceMs`, then
// again within kFitOutlierMs of that line, until the notes taken stay the same.
Grid Refine(const std::vector<double>& t, Grid grid) {
    double tolerance = kFirstPassMs;
    std::size_t taken = 0;
    for (int pass = 0; pass < 6; ++pass) {
        BeatLineFit fit;
        for (const double time : t) {
            const double k = std::round((time - grid.phaseMs) / grid.periodMs);
            if (std::abs(time - (grid.phaseMs + k * grid.periodMs)) <= tolerance) {
                fit.add(k, time);
            }
        }
        const std::optional<BeatLine> line = fit.line();
        if (!line) {
            break;
        }
        grid.periodMs = line->periodMs;
        grid.phaseMs = line->beat0Ms;
        const std::size_t now = fit.count();
        if (tolerance == kFitOutlierMs && now == taken) {
            break;
        }
        taken = now;
        tolerance = kFitOutlierMs;
    }
    grid.inliers = 0;
    double squares = 0;
    for (const double time : t) {
        const double r = Residual(grid, time);
        if (std::abs(r) <= kFitOutlierMs) {
            ++grid.inliers;
            squares += r * r;
        }
    }
    grid.rmsMs = grid.inliers > 0 ? std::sqrt(squares / static_cast<double>(grid.inliers)) : 0.0;
    return grid;
}

// How the notes on `grid` fall on every k-th of its lines: the residue (0..k-1) of the lines
// holding the most, and the notes on the fullest other residue as a share of those (0: none
// between, 1: no residue stands out).
struct Split {
    std::size_t on = 0;
    double ratio = 1.0;
};

Split SplitLines(const std::vector<double>& t, const Grid& grid, int k) {
    std::array<double, 8> counts{};
    for (const double time : t) {
        const double line = std::round((time - grid.phaseMs) / grid.periodMs);
        if (std::abs(time - (grid.phaseMs + line * grid.periodMs)) <= kFitOutlierMs) {
            const auto residue = static_cast<long long>(line) % k;
            counts[static_cast<std::size_t>(residue < 0 ? residue + k : residue)] += 1;
        }
    }
    Split split;
    split.on = static_cast<std::size_t>(std::max_element(counts.begin(), counts.begin() + k) -
                                        counts.begin());
    double between = 0;
    for (std::size_t r = 0; r < static_cast<std::size_t>(k); ++r) {
        between = r == split.on ? between : std::max(between, counts[r]);
    }
    split.ratio = counts[split.on] > 0 ? between / counts[split.on] : 1.0;
    return split;
}

// From a fine level (a half, a third or a quarter of the beat) up to the beat: the level 2 or 3
// times as long whose lines most clearly outnumber the notes between them is taken while they
// do, and while the level is faster than kFitMaxBpm it climbs regardless.
// Notes with nothing between their beats fold as well on every divisor of the beat as on the
// beat itself, and the fold keeps the finest: a beat at 64 BPM comes up as its seventh (448 BPM),
// and climbing by 2 and 3 alone from there lands on lines only some notes are on (149.33 or 224
// BPM). So factors 5 and 7 are tried too (they fit under the longest beat only from a level
// faster than kFitMaxBpm, the finest folded being an eighth of it), and a forced climb takes a
// factor by the same rule; where none stands out (notes on every line) it takes 2, which leaves
// an octave at worst instead of a tempo unrelated to the notes.
Grid BeatLevel(const std::vector<double>& t, Grid grid) {
    const double longest = kMsPerMinute / kFitMinBpm * (1.0 + kSameTempoRatio);
    const double shortest = kMsPerMinute / kFitMaxBpm * (1.0 - kSameTempoRatio);
    for (;;) {
        double bestRatio = kWeakerBetween;
        int bestK = 0;
        std::size_t bestOn = 0;
        for (const int k : {2, 3, 5, 7}) {
            if (grid.periodMs * k > longest) {
                continue;
            }
            const Split split = SplitLines(t, grid, k);
            if (split.ratio < bestRatio) {
                bestRatio = split.ratio;
                bestK = k;
                bestOn = split.on;
            }
        }
        if (bestK == 0 && grid.periodMs < shortest) {
            bestK = 2;
            bestOn = SplitLines(t, grid, 2).on;
        }
        if (bestK == 0) {
            return grid;
        }
        grid.phaseMs += static_cast<double>(bestOn) * grid.periodMs;
        grid.periodMs *= bestK;
    }
}

// The steady tempo of the notes: the fine grid they fit, and the beat level above it.
struct Steady {
    Grid fine;
    Grid beat;
};

std::optional<Steady> FitSteady(const std::vector<double>& t) {
    if (t.size() < kMinFitNotes || t.back() - t.front() < kMinFitSpanMs) {
        return std::nullopt;
    }
    const auto folded = Fold(t);
    if (!folded) {
        return std::nullopt;
    }
    const Grid fine = Refine(t, *folded);
    if (fine.inliers < kMinFitNotes / 2) {
        return std::nullopt;
    }
    return Steady{fine, BeatLevel(t, fine)};
}

double Bpm(const Grid& grid) {
    return kMsPerMinute / grid.periodMs;
}

// Whether two tempi are the same, or one a plain multiple of the other.
bool Related(double a, double b) {
    for (const double factor : {1.0, 2.0, 3.0, 0.5, 1.0 / 3.0}) {
        if (std::abs(a / b / factor - 1.0) <= kSameTempoRatio) {
            return true;
        }
    }
    return false;
}

// The beat line of `grid` nearest to `ms`, not at or before `afterMs`.
double BeatLineNear(const Grid& grid, double ms, double afterMs) {
    double line = grid.phaseMs + std::round((ms - grid.phaseMs) / grid.periodMs) * grid.periodMs;
    while (line <= afterMs) {
        line += grid.periodMs;
    }
    return line;
}

std::vector<double> Slice(const std::vector<double>& t, std::size_t from, std::size_t to) {
    return {t.begin() + static_cast<std::ptrdiff_t>(from),
            t.begin() + static_cast<std::ptrdiff_t>(to)};
}

// How much a note on `grid` counts: 1 for a note on it less the chance that a note anywhere is
// (finer grids take in more notes by chance), so grids of different spacing compare fairly.
double OnGridWeight(const Grid& grid, double t) {
    const double chance = std::min(1.0, 2.0 * kFitOutlierMs / grid.periodMs);
    return (std::abs(Residual(grid, t)) <= kFitOutlierMs ? 1.0 : 0.0) - chance;
}

// Where the notes change from `first` to `second`: the index of the first note of the second
// tempo, where the notes before it on `first` and from it on `second` count the most.
std::size_t Boundary(const std::vector<double>& t, const Grid& first, const Grid& second) {
    std::vector<double> onSecondAfter(t.size() + 1, 0.0);
    for (std::size_t i = t.size(); i-- > 0;) {
        onSecondAfter[i] = onSecondAfter[i + 1] + OnGridWeight(second, t[i]);
    }
    std::size_t best = 0;
    double bestCount = -static_cast<double>(t.size()) - 1.0;
    double onFirstBefore = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (onFirstBefore + onSecondAfter[i] > bestCount) {
            bestCount = onFirstBefore + onSecondAfter[i];
            best = i;
        }
        if (i < t.size()) {
            onFirstBefore += OnGridWeight(first, t[i]);
        }
    }
    return best;
}

// The notes from `from` to `to` counted on `grid` as OnGridWeight does.
double OnGridCount(const std::vector<double>& t, std::size_t from, std::size_t to,
                   const Grid& grid) {
    double count = 0;
    for (std::size_t i = from; i < to; ++i) {
        count += OnGridWeight(grid, t[i]);
    }
    return count;
}

// The beat where the tempo changes: within a few beats of `nearMs`, the beat line of `second`
// that the nearest beat line of `first` lies closest to (there both tempi keep the same beat).
double ChangeBeat(const Grid& first, const Grid& second, double nearMs) {
    constexpr int kBeatsAround = 4;
    const double near = std::round((nearMs - second.phaseMs) / second.periodMs);
    double best = second.phaseMs + near * second.periodMs;
    double bestGap = second.periodMs;
    for (int i = -kBeatsAround; i <= kBeatsAround; ++i) {
        const double line = second.phaseMs + (near + i) * second.periodMs;
        const double gap = std::abs(Residual(first, line));
        if (gap < bestGap) {
            bestGap = gap;
            best = line;
        }
    }
    return best;
}

TempoSegment Segment(const Grid& beat, double beatMs) {
    return TempoSegment{beatMs, Bpm(beat), 4};
}

} // namespace

std::optional<NoteFit> FitTempoToNotes(const std::vector<std::int32_t>& timesMs) {
    std::vector<double> t(timesMs.begin(), timesMs.end());
    std::sort(t.begin(), t.end());
    const double n = static_cast<double>(t.size());
    const auto whole = FitSteady(t);
    std::optional<NoteFit> fit;
    if (whole) {
        fit = NoteFit{{Segment(whole->beat, BeatLineNear(whole->beat, t.front(),
                                                         t.front() - whole->beat.periodMs))},
                      static_cast<double>(whole->fine.inliers) / n,
                      whole->fine.rmsMs};
    }

    // A change: the first and the last third disagree, and two grids take in clearly more.
    const std::size_t third = t.size() / 3;
    const auto early = FitSteady(Slice(t, 0, third));
    const auto late = FitSteady(Slice(t, t.size() - third, t.size()));
    if (!early || !late || Related(Bpm(early->fine), Bpm(late->fine))) {
        return fit;
    }
    // The boundary from the thirds' grids, then once more from the grids of the two parts.
    std::size_t boundary = Boundary(t, early->fine, late->fine);
    std::optional<Steady> before;
    std::optional<Steady> after;
    for (int pass = 0; pass < 2; ++pass) {
        if (boundary < kMinFitNotes || t.size() - boundary < kMinFitNotes) {
            return fit;
        }
        before = FitSteady(Slice(t, 0, boundary));
        after = FitSteady(Slice(t, boundary, t.size()));
        if (!before || !after) {
            return fit;
        }
        const std::size_t again = Boundary(t, before->beat, after->beat);
        if (again == boundary) {
            break;
        }
        boundary = again;
    }
    const double wholeCount = whole ? OnGridCount(t, 0, t.size(), whole->fine) : 0.0;
    if (Related(Bpm(before->beat), Bpm(after->beat)) ||
        OnGridCount(t, 0, boundary, before->fine) +
                OnGridCount(t, boundary, t.size(), after->fine) <
            wholeCount + kChangeGain * n) {
        return fit;
    }
    const double firstBeat =
        BeatLineNear(before->beat, t.front(), t.front() - before->beat.periodMs);
    const double change = ChangeBeat(before->beat, after->beat, t[boundary]);
    const double inliers = static_cast<double>(before->fine.inliers + after->fine.inliers);
    const auto squares = [](const Grid& g) {
        return g.rmsMs * g.rmsMs * static_cast<double>(g.inliers);
    };
    return NoteFit{{Segment(before->beat, firstBeat), Segment(after->beat, change)},
                   inliers / n,
                   std::sqrt((squares(before->fine) + squares(after->fine)) / inliers)};
}

double NotesOnGridShare(const TempoMap& map, const std::vector<std::int32_t>& timesMs,
                        int divisor) {
    if (map.empty() || timesMs.empty()) {
        return 0.0;
    }
    std::vector<double> residuals;
    residuals.reserve(timesMs.size());
    for (const std::int32_t time : timesMs) {
        residuals.push_back(time - map.nearestLineMs(time, divisor));
    }
    std::vector<double> sorted = residuals;
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    const double lateness = *middle;
    const auto on = std::count_if(residuals.begin(), residuals.end(), [lateness](double r) {
        return std::abs(r - lateness) <= kFitOutlierMs;
    });
    return static_cast<double>(on) / static_cast<double>(residuals.size());
}

} // namespace zuvalo::tempo
