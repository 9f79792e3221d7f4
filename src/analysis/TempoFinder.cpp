// The tempo finder. Three steps:
// 1. Candidate beat lengths: a histogram of the time between pairs of onsets (up to 4 s apart,
//    weighted by both onsets' strengths, in 1 ms bins, smoothed) read as a comb: a beat length
//    L scores the histogram at L, 2L, 3L and 4L. Its highest peaks from 60 to 240 BPM are the
//    candidates.
// 2. Each candidate is folded over the whole song at fine steps around it (the onsets' complex
//    sum at that frequency, steps of a tenth of a cycle over the song), which gives the tempo to
//    well within a beat's drift and the phase (tried again where the most strength lies near the
//    lines, as swung eighths pull the fold's phase off the beat); then a weighted least-squares
//    fit of the onsets that lie near a beat against their beat numbers, done three times with a
//    narrowing window, gives tempo and phase to a fraction of a ms.
// 3. Each fitted grid, the grid at twice and half its tempo and half a beat later are scored:
//    the mean strength of the onsets on each beat (an empty beat counts 0), times the share of
//    beats with an onset, times the share of all onset strength that lies on beats to the power
//    1.5, times a preference for tempi near 120 BPM (a Gaussian in octaves, 1.5 octaves wide).
//    The weights were chosen on onset patterns at tempi from 62 to 236 BPM (beats with soft
//    off-beats, kick and snare with eighths, alternating strong and weak beats, syncopation) and
//    on the tempo evaluation set. Where the grid at half the best one's tempo scores nearly as
//    well and the best one's every other line is clearly weaker, the slower grid is the beat
//    (strong onsets on the beats, weak ones between). A grid on the louder swung off-beat moves
//    to the beat. Music whose only pulse is the bar is read as four beats to the bar. The best
//    is the map: on even eighths its beat is where the low band (bass, kick) plays, its phase
//    and then its tempo are taken from the densest cluster of loud attacks; a grid whose beats
//    are mostly empty or that explains little of the music means no steady beat, unless nearly
//    all of it lies on beats and most bars have one (sparse music).
// A tempo change: the first and last 40 % of the song are found on their own; when they differ
// (in tempo, or in phase where a break moved the beat), the change is put where the onsets stop
// fitting the first and start fitting the second.
#include "analysis/TempoFinder.h"

#include "tempo/BeatLineFit.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>

namespace zuvalo::analysis {

namespace {

constexpr double kMinBpm = 60;
constexpr double kMaxBpm = 240;
constexpr double kPreferredBpm = 120;
constexpr double kPreferenceOctaves = 1.5;
constexpr double kExplainedPower = 1.5;
constexpr double kPairSpanMs = 4100;
constexpr int kCombTeeth = 4;
constexpr std::size_t kCoarseCandidates = 6;
constexpr std::size_t kMinOnsets = 8;
constexpr std::size_t kMaxAlternatives = 6;
// A steady beat: this share of the beats has an onset, and this share of the onsets' strength
// lies on beats.
constexpr double kMinCoverage = 0.5;
constexpr double kMinExplained = 0.3;
// Sparse music (a pad or a kick once or twice a bar) leaves most beats empty, yet nearly all of
// its onsets lie on beats and most bars have one: a steady beat too. Onsets at random times put
// far less than this share on any grid, so speech and free time still give nothing.
constexpr std::size_t kBarBeats = 4;
constexpr double kMinBarCoverage = 0.6;
constexpr double kMinSparseExplained = 0.6;
// A tempo change: each part at least this long, and the two-segment map explains this much
// more of the music than one tempo.
constexpr double kChangePartShare = 0.4;
constexpr double kMinChangeSpanMs = 16000;
constexpr double kChangeGain = 0.08;

struct Point {
    double ms;
    double weight;
    double low = 0; // the onset's low band, on the same scale as `weight`
};

// Beats at anchor + k * period.
struct Grid {
    double period = 500;
    double anchor = 0;

    double bpm() const { return 60000.0 / period; }
    double beat(double k) const { return anchor + k * period; }
    double beatNumber(double ms) const { return std::round((ms - anchor) / period); }
};

struct Scored {
    Grid grid;
    double score = 0;
    double coverage = 0;    // the share of beats with an onset
    double barCoverage = 0; // the share of bars (kBarBeats beats) with an onset on a beat
    double explained = 0;   // the share of onset strength on beats
};

double FitWindow(double period) {
    return std::min(period / 6, 35.0);
}
double ScoreWindow(double period) {
    return std::min(period / 8, 25.0);
}

// The onsets as points weighted by strength, and their low band, each scaled by its own 95th
// percentile and capped at 1.
std::vector<Point> Weighted(const std::vector<Onset>& onsets) {
    const auto loudest = [&](auto value) {
        std::vector<double> values;
        for (const Onset& onset : onsets) {
            values.push_back(static_cast<double>(value(onset)));
        }
        std::sort(values.begin(), values.end());
        return values.empty() ? 1.0 : values[values.size() * 95 / 100];
    };
    const double loud = loudest([](const Onset& o) { return o.strength; });
    const double loudLow = loudest([](const Onset& o) { return o.low; });
    std::vector<Point> points;
    for (const Onset& onset : onsets) {
        const double w = loud > 0 ? std::min(1.0, static_cast<double>(onset.strength) / loud) : 1.0;
        const double low =
            loudLow > 0 ? std::min(1.0, static_cast<double>(onset.low) / loudLow) : 0.0;
        points.push_back({onset.ms, std::max(w, 0.02), low});
    }
    std::sort(points.begin(), points.end(),
              [](const Point& a, const Point& b) { return a.ms < b.ms; });
    return points;
}

// Step 1: candidate periods (ms), best first.
std::vector<double> CoarsePeriods(const std::vector<Point>& points) {
    const auto bins = static_cast<std::size_t>(kPairSpanMs) + 1;
    std::vector<double> pairs(bins, 0.0);
    for (std::size_t i = 0; i < points.size(); ++i) {
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            const double gap = points[j].ms - points[i].ms;
            if (gap >= kPairSpanMs - 1) {
                break;
            }
            // Split between the two nearest bins.
            const auto low = static_cast<std::size_t>(gap);
            const double high = gap - static_cast<double>(low);
            const double w = points[i].weight * points[j].weight;
            pairs[low] += w * (1 - high);
            pairs[low + 1] += w * high;
        }
    }
    // Smoothed with a Gaussian of 4 ms.
    constexpr int kReach = 12;
    constexpr double kSigma = 4;
    std::vector<double> kernel;
    for (int d = -kReach; d <= kReach; ++d) {
        kernel.push_back(std::exp(-0.5 * d * d / (kSigma * kSigma)));
    }
    std::vector<double> smooth(bins, 0.0);
    for (std::size_t i = 0; i < bins; ++i) {
        for (int d = -kReach; d <= kReach; ++d) {
            const auto j = static_cast<std::ptrdiff_t>(i) + d;
            if (j >= 0 && j < static_cast<std::ptrdiff_t>(bins)) {
                smooth[i] += pairs[static_cast<std::size_t>(j)] *
                             kernel[static_cast<std::size_t>(d + kReach)];
            }
        }
    }
    const auto at = [&](double ms) {
        const auto low = static_cast<std::size_t>(ms);
        if (low + 1 >= bins) {
            return 0.0;
        }
        const double f = ms - static_cast<double>(low);
        return smooth[low] * (1 - f) + smooth[low + 1] * f;
    };
    constexpr double kStep = 0.25;
    const double shortest = 60000.0 / kMaxBpm;
    const double longest = 60000.0 / kMinBpm;
    std::vector<std::pair<double, double>> comb; // period, score
    for (double period = shortest; period <= longest; period += kStep) {
        double sum = 0;
        for (int k = 1; k <= kCombTeeth; ++k) {
            sum += at(period * k);
        }
        comb.emplace_back(period, sum);
    }
    std::vector<std::pair<double, double>> peaks;
    for (std::size_t i = 1; i + 1 < comb.size(); ++i) {
        if (comb[i].second > comb[i - 1].second && comb[i].second >= comb[i + 1].second &&
            comb[i].second > 0) {
            // The peak's top from the parabola through it and its neighbours.
            const double a = comb[i - 1].second;
            const double b = comb[i].second;
            const double c = comb[i + 1].second;
            const double denominator = a - 2 * b + c;
            const double shift = denominator != 0 ? 0.5 * (a - c) / denominator : 0;
            peaks.emplace_back(comb[i].first + shift * kStep, b);
        }
    }
    std::sort(peaks.begin(), peaks.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<double> periods;
    for (const auto& [period, score] : peaks) {
        if (periods.size() == kCoarseCandidates) {
            break;
        }
        periods.push_back(period);
    }
    return periods;
}

// Step 2a: the tempo and phase near `period` that the onsets fold onto best over the whole song.
Grid FineFold(const std::vector<Point>& points, double period) {
    const double span = std::max(points.back().ms - points.front().ms, period);
    const double origin = points.front().ms;
    const double f0 = 1.0 / period; // cycles per ms
    const double step = 0.1 / span; // a tenth of a cycle over the song
    const double reach = std::max(f0 * 0.006, 3 * step);
    Grid best{period, origin};
    double bestPower = -1;
    for (double f = f0 - reach; f <= f0 + reach; f += step) {
        std::complex<double> sum = 0;
        for (const Point& p : points) {
            const double cycles = (p.ms - origin) * f;
            const double angle = -2.0 * M_PI * (cycles - std::floor(cycles));
            sum += p.weight * std::complex<double>(std::cos(angle), std::sin(angle));
        }
        const double power = std::norm(sum);
        if (power > bestPower) {
            bestPower = power;
            // The sum's angle is where the beats fall: -2 pi f (t - origin).
            double phase = -std::arg(sum) / (2.0 * M_PI);
            phase -= std::floor(phase);
            best = {1.0 / f, origin + phase / f};
        }
    }
    return best;
}

// `grid` moved to the phase where the most onset strength lies within half the scoring window
// of its lines, trying the places of the loudest onsets. The fold's phase is the mean angle of
// all the onsets, which swung eighths (two thirds of the way through each beat) pull away from
// the beat by more than the fit's window.
Grid LoudestPhase(const std::vector<Point>& points, Grid grid) {
    constexpr std::size_t kTried = 64;
    std::vector<Point> loudest = points;
    const auto tried = std::min(kTried, loudest.size());
    std::partial_sort(loudest.begin(), loudest.begin() + static_cast<std::ptrdiff_t>(tried),
                      loudest.end(),
                      [](const Point& a, const Point& b) { return a.weight > b.weight; });
    const double window = ScoreWindow(grid.period) / 2;
    double best = -1;
    double bestAnchor = grid.anchor;
    for (std::size_t i = 0; i < tried; ++i) {
        const Grid at{grid.period, loudest[i].ms};
        double sum = 0;
        for (const Point& p : points) {
            if (std::abs(p.ms - at.beat(at.beatNumber(p.ms))) <= window) {
                sum += p.weight;
            }
        }
        if (sum > best) {
            best = sum;
            bestAnchor = at.anchor;
        }
    }
    grid.anchor = bestAnchor;
    return grid;
}

// Step 2b: the least-squares fit of onset time against beat number, over the onsets in
// [from, to] within `window` ms of a beat of `grid`.
Grid LeastSquares(const std::vector<Point>& points, Grid grid, double window, double from,
                  double to) {
    tempo::BeatLineFit fit;
    for (const Point& p : points) {
        if (p.ms < from || p.ms > to) {
            continue;
        }
        const double k = grid.beatNumber(p.ms);
        if (std::abs(p.ms - grid.beat(k)) <= window) {
            fit.add(k, p.ms, p.weight);
        }
    }
    const std::optional<tempo::BeatLine> line = fit.beatSpan() >= 2 ? fit.line() : std::nullopt;
    return line ? Grid{line->periodMs, line->beat0Ms} : grid;
}

// `grid` moved to where most of the onset strength near its lines starts: the offset (within
// half the scoring window) whose 1.5 ms neighbourhood holds the most strength squared. A mean is
// pulled late by sounds that start after the beat (a swung ride, a slow pad's swell); the
// densest cluster of loud attacks is where the beat is played.
Grid OnTheAttacks(const std::vector<Point>& points, Grid grid, double from, double to) {
    constexpr double kNear = 1.5;
    const double window = ScoreWindow(grid.period) / 2;
    std::vector<Point> offsets;
    for (const Point& p : points) {
        const double offset = p.ms - grid.beat(grid.beatNumber(p.ms));
        if (p.ms >= from && p.ms <= to && std::abs(offset) <= window) {
            offsets.push_back({offset, p.weight * p.weight});
        }
    }
    double best = 0;
    double bestShift = 0;
    for (const Point& centre : offsets) {
        double sum = 0;
        double weighted = 0;
        for (const Point& o : offsets) {
            if (std::abs(o.ms - centre.ms) <= kNear) {
                sum += o.weight;
                weighted += o.weight * o.ms;
            }
        }
        if (sum > best) {
            best = sum;
            bestShift = weighted / sum;
        }
    }
    grid.anchor += bestShift;
    return grid;
}

// `grid` with its period kept and its lines moved onto the onsets near them in [from, to]: the
// mean offset of those within the scoring window, each weighted by its strength squared so the
// attacks of the loud notes on the beat count far more than softer sounds that start late, then
// the same within half that window.
Grid FitPhase(const std::vector<Point>& points, Grid grid, double from, double to) {
    for (const double window : {ScoreWindow(grid.period), ScoreWindow(grid.period) / 2}) {
        double sum = 0;
        double weights = 0;
        for (const Point& p : points) {
            const double offset = p.ms - grid.beat(grid.beatNumber(p.ms));
            if (p.ms >= from && p.ms <= to && std::abs(offset) <= window) {
                sum += p.weight * p.weight * offset;
                weights += p.weight * p.weight;
            }
        }
        if (weights > 0) {
            grid.anchor += sum / weights;
        }
    }
    // The tempo again from the attacks of that cluster alone: sounds that start late by
    // different amounts in different bars (a slow pad's chords) tilt a fit over the whole window.
    constexpr double kClusterMs = 3;
    return LeastSquares(points, OnTheAttacks(points, grid, from, to), kClusterMs, from, to);
}

Grid Refit(const std::vector<Point>& points, Grid grid, double from, double to) {
    grid = LeastSquares(points, grid, FitWindow(grid.period), from, to);
    grid = LeastSquares(points, grid, ScoreWindow(grid.period), from, to);
    return LeastSquares(points, grid, ScoreWindow(grid.period), from, to);
}

// The strength (or with `field` another measure) of the onsets in [from, to] within the scoring
// window of the lines `phase` of a beat after each beat of `grid`.
double StrengthAt(const std::vector<Point>& points, const Grid& grid, double phase, double from,
                  double to, double Point::*field = &Point::weight) {
    const Grid shifted{grid.period, grid.anchor + phase * grid.period};
    const double window = ScoreWindow(grid.period);
    double sum = 0;
    for (const Point& p : points) {
        if (p.ms >= from && p.ms <= to &&
            std::abs(p.ms - shifted.beat(shifted.beatNumber(p.ms))) <= window) {
            sum += p.*field;
        }
    }
    return sum;
}

// Swing plays each beat as a long and a short eighth (two thirds and one third of the beat), and
// its off-beat eighth is often the louder: a grid can land on it. Seen from there, the beats
// come a third of a beat later and nothing two thirds later. When the onsets show that
// long-short shape the wrong way round (strength a third of a beat after the grid's lines, far
// less two thirds after and half a beat after), the beat is a third later.
Grid OnTheSwungBeat(const std::vector<Point>& points, const Grid& grid, double from, double to) {
    constexpr double kClear = 2;     // how much stronger the third than the two thirds
    constexpr double kAudible = 0.3; // the third's strength at least this share of the line's
    const double line = StrengthAt(points, grid, 0, from, to);
    const double third = StrengthAt(points, grid, 1.0 / 3, from, to);
    const double twoThirds = StrengthAt(points, grid, 2.0 / 3, from, to);
    const double half = StrengthAt(points, grid, 0.5, from, to);
    if (third < kAudible * line || third < kClear * twoThirds || third < kClear * half) {
        return grid;
    }
    return FitPhase(points, {grid.period, grid.anchor + grid.period / 3}, from, to);
}

// Eighths played about evenly loud (a shuffle, a run of equal notes) make the grid's lines and
// the points half a beat after them equally strong, and the fold may land on either. The beat
// is where the bass and the kick play: when the half-beats are nearly as strong as the lines
// but carry clearly more of the low band, the beat is half a beat later.
Grid OnTheBass(const std::vector<Point>& points, const Grid& grid, double from, double to) {
    constexpr double kEven = 0.7;     // the half-beats' strength at least this share of the lines'
    constexpr double kLowClear = 1.5; // and their low band this many times the lines'
    const double line = StrengthAt(points, grid, 0, from, to);
    const double half = StrengthAt(points, grid, 0.5, from, to);
    const double lowLine = StrengthAt(points, grid, 0, from, to, &Point::low);
    const double lowHalf = StrengthAt(points, grid, 0.5, from, to, &Point::low);
    if (half < kEven * line || lowHalf <= kLowClear * lowLine) {
        return grid;
    }
    return {grid.period, grid.anchor + grid.period / 2};
}

double Preference(double bpm) {
    const double octaves = std::log2(bpm / kPreferredBpm) / kPreferenceOctaves;
    return std::exp(-0.5 * octaves * octaves);
}

// Step 3: how well `grid` explains the onsets in [from, to].
Scored Score(const std::vector<Point>& points, const Grid& grid, double from, double to) {
    Scored scored{grid};
    const double window = ScoreWindow(grid.period);
    const double firstK = std::ceil((from - window - grid.anchor) / grid.period);
    const double lastK = std::floor((to + window - grid.anchor) / grid.period);
    if (lastK < firstK) {
        return scored;
    }
    std::vector<double> beats(static_cast<std::size_t>(lastK - firstK) + 1, 0.0);
    double total = 0;
    double onBeats = 0;
    for (const Point& p : points) {
        if (p.ms < from || p.ms > to) {
            continue;
        }
        total += p.weight;
        const double k = grid.beatNumber(p.ms);
        if (std::abs(p.ms - grid.beat(k)) <= window && k >= firstK && k <= lastK) {
            onBeats += p.weight;
            double& beat = beats[static_cast<std::size_t>(k - firstK)];
            beat = std::max(beat, p.weight);
        }
    }
    const auto count = static_cast<double>(beats.size());
    scored.coverage = static_cast<double>(std::count_if(beats.begin(), beats.end(),
                                                        [](double b) { return b > 0; })) /
                      count;
    std::size_t bars = 0;
    std::size_t barsHit = 0;
    for (std::size_t b = 0; b < beats.size(); b += kBarBeats) {
        const auto end =
            beats.begin() + static_cast<std::ptrdiff_t>(std::min(beats.size(), b + kBarBeats));
        ++bars;
        if (std::any_of(beats.begin() + static_cast<std::ptrdiff_t>(b), end,
                        [](double w) { return w > 0; })) {
            ++barsHit;
        }
    }
    scored.barCoverage = static_cast<double>(barsHit) / static_cast<double>(bars);
    const double strength = std::accumulate(beats.begin(), beats.end(), 0.0) / count;
    scored.explained = total > 0 ? onBeats / total : 0;
    // The share of beats that sound counts once more: the beat is the pulse heard on nearly
    // every line; a grid whose lines are often empty (every other one of a busy pattern read at
    // twice its tempo) is less likely the beat.
    scored.score = strength * std::pow(scored.explained, kExplainedPower) * Preference(grid.bpm()) *
                   scored.coverage;
    return scored;
}

bool InRange(const Grid& grid) {
    return grid.bpm() >= kMinBpm - 0.5 && grid.bpm() <= kMaxBpm + 0.5;
}

bool SameGrid(const Grid& a, const Grid& b) {
    if (std::abs(a.bpm() - b.bpm()) > 0.1) {
        return false;
    }
    double offset = std::fmod(std::abs(a.anchor - b.anchor), a.period);
    offset = std::min(offset, a.period - offset);
    return offset < 10;
}

// How much weaker the points half a beat after `grid`'s lines are than the lines themselves:
// the mean over beats of the strongest onset's weight squared half a beat after each line, over
// the same on each line (0: nothing between the beats; 1 or more: as strong as the beats).
double Contrast(const std::vector<Point>& points, const Grid& grid, double from, double to) {
    const double window = ScoreWindow(grid.period);
    std::vector<double> lines;
    std::vector<double> halves;
    const double firstK = std::floor((from - grid.anchor) / grid.period);
    const auto count = static_cast<std::size_t>(std::max(0.0, (to - from) / grid.period)) + 2;
    lines.assign(count, 0.0);
    halves.assign(count, 0.0);
    for (const Point& p : points) {
        if (p.ms < from || p.ms > to) {
            continue;
        }
        const double position = (p.ms - grid.anchor) / grid.period;
        const double k = std::round(position);
        const double h = std::floor(position) + 0.5;
        const auto at = [&](double beat) {
            return static_cast<std::size_t>(
                std::clamp(std::floor(beat) - firstK, 0.0, static_cast<double>(count - 1)));
        };
        if (std::abs(p.ms - grid.beat(k)) <= window) {
            double& line = lines[at(k)];
            line = std::max(line, p.weight * p.weight);
        } else if (std::abs(p.ms - grid.beat(h)) <= window) {
            double& half = halves[at(h)];
            half = std::max(half, p.weight * p.weight);
        }
    }
    const double onLines = std::accumulate(lines.begin(), lines.end(), 0.0);
    const double between = std::accumulate(halves.begin(), halves.end(), 0.0);
    return onLines > 0 ? between / onLines : 1.0;
}

// The beat is the level where the strong onsets fall on the lines and the weak ones between
// them: a grid whose every other line is clearly weaker (the hats or the off-beat eighths
// between a kick and snare) is a subdivision of the grid at half its tempo. When the best of
// `found` is such a grid and that slower grid scores nearly as well, the slower one goes first.
// On the evaluation set, of the slower grids within kNearScore, those that are the beat showed
// 0.09 to 0.36 between their lines, most of those that are not 0.44 and more (two less: a
// grid already on the off-beat eighth, and the first part of a syncopated track with a change,
// where the whole song's grid sets the level).
void OnTheAccentedLevel(const std::vector<Point>& points, std::vector<Scored>& found, double from,
                        double to) {
    constexpr double kWeakBetween = 0.4; // the slower grid's between-lines at most this strong
    constexpr double kNearScore = 0.7;   // and its score at least this share of the best
    if (found.empty()) {
        return;
    }
    const Grid& best = found.front().grid;
    for (auto slower = found.begin() + 1; slower != found.end(); ++slower) {
        if (std::abs(slower->grid.period - 2 * best.period) > best.period * 0.002 ||
            slower->score < kNearScore * found.front().score) {
            continue;
        }
        const double contrast = Contrast(points, slower->grid, from, to);
        if (contrast < kWeakBetween) {
            std::rotate(found.begin(), slower, slower + 1);
            return;
        }
    }
}

// Music whose only pulse is the bar (a pad's chord and a rim once a bar, nothing between)
// leaves the beat's length open: the bar read as three beats fits the onsets as well as read
// as four, and the preference for tempi near 120 BPM may pick either. Four beats to the bar is
// by far the more common meter, and a waltz shows its three beats (its second and third beats
// sound). So when the best grid's lines are mostly empty and its onsets all fall on every third
// line, the beat is a quarter of that bar.
void FourToTheBar(const std::vector<Point>& points, std::vector<Scored>& found, double from,
                  double to) {
    constexpr double kSameShare = 0.95; // the bar explains this share of what the best does
    if (found.empty() || found.front().coverage >= kMinCoverage) {
        return;
    }
    const Scored& best = found.front();
    Scored bar;
    for (int k = 0; k < 3; ++k) {
        const Scored at = Score(
            points, {3 * best.grid.period, best.grid.anchor + k * best.grid.period}, from, to);
        if (at.explained > bar.explained) {
            bar = at;
        }
    }
    const Grid four = Refit(points, {bar.grid.period / 4, bar.grid.anchor}, from, to);
    if (bar.explained < kSameShare * best.explained || !InRange(four)) {
        return;
    }
    const Scored fourScored = Score(points, four, from, to);
    found.push_back(fourScored);
    std::rotate(found.begin(), found.end() - 1, found.end());
}

// Every candidate for the onsets in [from, to], best first, with no two the same grid.
std::vector<Scored> Candidates(const std::vector<Point>& all, double from, double to,
                               const TempoSettings& rules) {
    std::vector<Point> points;
    for (const Point& p : all) {
        if (p.ms >= from && p.ms <= to) {
            points.push_back(p);
        }
    }
    std::vector<Scored> found;
    if (points.size() < kMinOnsets) {
        return found;
    }
    std::vector<Grid> folds;
    for (const double period : CoarsePeriods(points)) {
        folds.push_back(FineFold(points, period));
        if (rules.on(TempoRule::LoudestPhase)) {
            folds.push_back(LoudestPhase(points, folds.back()));
        }
    }
    for (const Grid& fold : folds) {
        const Grid fitted = Refit(points, fold, from, to);
        const Grid variants[] = {
            fitted,
            {fitted.period, fitted.anchor + fitted.period / 2},
            {fitted.period * 2, fitted.anchor},
            {fitted.period * 2, fitted.anchor + fitted.period},
            {fitted.period / 2, fitted.anchor},
        };
        for (const Grid& variant : variants) {
            const Grid refitted = Refit(points, variant, from, to);
            const Grid grid = rules.on(TempoRule::SwungBeat)
                                  ? OnTheSwungBeat(points, refitted, from, to)
                                  : refitted;
            if (!InRange(grid)) {
                continue;
            }
            const Scored scored = Score(points, grid, from, to);
            const auto same = std::find_if(found.begin(), found.end(),
                                           [&](const Scored& s) { return SameGrid(s.grid, grid); });
            if (same == found.end()) {
                found.push_back(scored);
            } else if (scored.score > same->score) {
                *same = scored;
            }
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Scored& a, const Scored& b) { return a.score > b.score; });
    if (rules.on(TempoRule::AccentedLevel)) {
        OnTheAccentedLevel(points, found, from, to);
    }
    if (rules.on(TempoRule::FourToTheBar)) {
        FourToTheBar(points, found, from, to);
    }
    return found;
}

bool Steady(const Scored& scored, const TempoSettings& rules) {
    return (scored.coverage >= kMinCoverage && scored.explained >= kMinExplained) ||
           (rules.on(TempoRule::SparseSteady) && scored.barCoverage >= kMinBarCoverage &&
            scored.explained >= kMinSparseExplained);
}

// The grid's beat at or just before the first onset in [from, to] that lies on a beat.
double FirstBeat(const std::vector<Point>& points, const Grid& grid, double from, double to) {
    const double window = ScoreWindow(grid.period);
    for (const Point& p : points) {
        if (p.ms < from || p.ms > to) {
            continue;
        }
        const double k = grid.beatNumber(p.ms);
        if (std::abs(p.ms - grid.beat(k)) <= window) {
            return grid.beat(k);
        }
    }
    return grid.beat(grid.beatNumber(from));
}

tempo::TempoSegment Segment(double beatMs, const Grid& grid) {
    return {beatMs, grid.bpm(), 4};
}

// The weight of the onsets within the scoring window of a beat of `grid`, one by one.
std::vector<double> OnBeatWeights(const std::vector<Point>& points, const Grid& grid) {
    std::vector<double> weights;
    const double window = ScoreWindow(grid.period);
    for (const Point& p : points) {
        weights.push_back(std::abs(p.ms - grid.beat(grid.beatNumber(p.ms))) <= window ? p.weight
                                                                                      : 0.0);
    }
    return weights;
}

// Of `candidates`, the one nearest `bpm` in octaves among those scoring at least half the best.
Grid NearestInTempo(const std::vector<Scored>& candidates, double bpm) {
    Grid nearest = candidates.front().grid;
    for (const Scored& c : candidates) {
        if (c.score >= candidates.front().score * 0.5 &&
            std::abs(std::log2(c.grid.bpm() / bpm)) < std::abs(std::log2(nearest.bpm() / bpm))) {
            nearest = c.grid;
        }
    }
    return nearest;
}

// The beat of `second` within a few beats of `near` that lies nearest a beat of `first` (within
// the scoring window), or nothing.
std::optional<double> SharedBeat(const Grid& first, const Grid& second, double near) {
    constexpr int kReach = 4;
    // Tempi far apart (96 and 128) share a beat every few beats: of those that meet within
    // kSameMs of the closest (as close as onsets tell), the one nearest `near`.
    constexpr double kSameMs = 1;
    const double around = second.beatNumber(near);
    std::vector<std::pair<double, double>> meeting; // beat, how far apart
    for (double k = around - kReach; k <= around + kReach; ++k) {
        const double beat = second.beat(k);
        const double apart = std::abs(beat - first.beat(first.beatNumber(beat)));
        if (apart < ScoreWindow(second.period)) {
            meeting.emplace_back(beat, apart);
        }
    }
    if (meeting.empty()) {
        return std::nullopt;
    }
    double closest = meeting.front().second;
    for (const auto& [beat, apart] : meeting) {
        closest = std::min(closest, apart);
    }
    std::optional<double> shared;
    for (const auto& [beat, apart] : meeting) {
        if (apart <= closest + kSameMs &&
            (!shared || std::abs(beat - near) < std::abs(*shared - near))) {
            shared = beat;
        }
    }
    return shared;
}

// A steady tempo and then another, when the song shows one better than a single tempo does.
std::optional<std::vector<tempo::TempoSegment>>
TwoTempi(const std::vector<Point>& points, const Scored& single, const TempoSettings& rules) {
    const double start = points.front().ms;
    const double end = points.back().ms;
    const double span = end - start;
    if (span < kMinChangeSpanMs) {
        return std::nullopt;
    }
    const std::vector<Scored> left =
        Candidates(points, start, start + span * kChangePartShare, rules);
    const std::vector<Scored> right = Candidates(points, end - span * kChangePartShare, end, rules);
    if (left.empty() || right.empty() || !Steady(left.front(), rules) ||
        !Steady(right.front(), rules)) {
        return std::nullopt;
    }
    // Each part at the beat level the whole song shows best.
    Grid first = NearestInTempo(left, single.grid.bpm());
    Grid second = NearestInTempo(right, first.bpm());
    if (std::abs(first.bpm() - second.bpm()) < first.bpm() * 0.002) {
        // One tempo, unless a break between the parts (a pause, a bar of another length) moved
        // the beat: then the second part's lines, met with the first's between the parts,
        // lie off them.
        const double between = (start + end) / 2;
        const double apart = std::abs(second.beat(second.beatNumber(between)) -
                                      first.beat(first.beatNumber(between)));
        const double off = std::min(apart, first.period - apart);
        if (!rules.on(TempoRule::MovedBeat) || off < ScoreWindow(first.period)) {
            return std::nullopt;
        }
    }
    // The change: the onset from which on the second grid explains the music better.
    const std::vector<double> onFirst = OnBeatWeights(points, first);
    const std::vector<double> onSecond = OnBeatWeights(points, second);
    double best = std::accumulate(onSecond.begin(), onSecond.end(), 0.0);
    double running = best;
    std::size_t change = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        running += onFirst[i] - onSecond[i];
        if (running > best) {
            best = running;
            change = i + 1;
        }
    }
    if (change < kMinOnsets || change + kMinOnsets > points.size()) {
        return std::nullopt;
    }
    double at = points[change].ms;
    first = Refit(points, first, start, at - 1e-6);
    second = Refit(points, second, at, end);
    // Where two tempi are close, both fit the onsets for a few beats either side of the change;
    // the change is the beat the two grids share there.
    if (const auto shared = SharedBeat(first, second, at)) {
        at = *shared - ScoreWindow(second.period);
        first = Refit(points, first, start, at);
        second = Refit(points, second, at, end);
        at = SharedBeat(first, second, at).value_or(at) - ScoreWindow(second.period);
    }
    const double secondBeat = FirstBeat(points, second, at, end);
    const Scored firstScore = Score(points, first, start, secondBeat);
    const Scored secondScore = Score(points, second, secondBeat, end);
    if (!Steady(firstScore, rules) || !Steady(secondScore, rules)) {
        return std::nullopt;
    }
    // Weighted by each part's length, the two maps against the one. A grid at twice the tempo
    // explains the eighths too, so each map is taken at its beat or twice it, whichever
    // explains more: the parts' levels (picked near each other) and the single map's (picked
    // for the whole song) are then compared alike.
    const auto explains = [&](const Grid& grid, double from, double to) {
        return std::max(Score(points, grid, from, to).explained,
                        Score(points, {grid.period / 2, grid.anchor}, from, to).explained);
    };
    const double explained = (explains(first, start, secondBeat) * (secondBeat - start) +
                              explains(second, secondBeat, end) * (end - secondBeat)) /
                             span;
    if (explained < explains(single.grid, start, end) + kChangeGain) {
        return std::nullopt;
    }
    return std::vector<tempo::TempoSegment>{Segment(FirstBeat(points, first, start, at), first),
                                            Segment(secondBeat, second)};
}

} // namespace

const std::array<TempoRuleInfo, static_cast<std::size_t>(TempoRule::Count)>& TempoRules() {
    static const std::array<TempoRuleInfo, static_cast<std::size_t>(TempoRule::Count)> rules{{
        {TempoRule::LoudestPhase, "loudest_phase"},
        {TempoRule::SwungBeat, "swung_beat"},
        {TempoRule::AccentedLevel, "accented_level"},
        {TempoRule::FourToTheBar, "four_to_the_bar"},
        {TempoRule::OnTheBass, "on_the_bass"},
        {TempoRule::AttackPhase, "attack_phase"},
        {TempoRule::SparseSteady, "sparse_steady"},
        {TempoRule::TempoChange, "tempo_change"},
        {TempoRule::MovedBeat, "moved_beat"},
    }};
    return rules;
}

std::optional<TempoFound> FindTempo(const std::vector<Onset>& onsets, double durationMs,
                                    const TempoSettings& rules) {
    const std::vector<Point> points = Weighted(onsets);
    if (points.size() < kMinOnsets) {
        return std::nullopt;
    }
    const double from = points.front().ms;
    const double to = std::min(points.back().ms, std::max(durationMs, points.back().ms));
    const std::vector<Scored> candidates = Candidates(points, from, to, rules);
    if (candidates.empty()) {
        return std::nullopt;
    }
    const auto two = rules.on(TempoRule::TempoChange) ? TwoTempi(points, candidates.front(), rules)
                                                      : std::nullopt;
    const Scored& best = candidates.front();
    if (!two && !Steady(best, rules)) {
        return std::nullopt;
    }
    TempoFound found;
    std::vector<std::vector<tempo::TempoSegment>> singles;
    for (const Scored& candidate : candidates) {
        if (singles.size() == kMaxAlternatives + 1) {
            break;
        }
        // The least-squares fit finds the tempo from every onset near the beats; the phase is
        // then taken from the loud attacks (see FitPhase).
        Grid grid = candidate.grid;
        if (rules.on(TempoRule::OnTheBass)) {
            grid = OnTheBass(points, grid, from, to);
        }
        if (rules.on(TempoRule::AttackPhase)) {
            grid = FitPhase(points, grid, from, to);
        }
        singles.push_back({Segment(FirstBeat(points, grid, from, to), grid)});
    }
    if (two) {
        found.segments = *two;
        found.alternatives = singles;
    } else {
        found.segments = singles.front();
        found.alternatives.assign(singles.begin() + 1, singles.end());
    }
    return found;
}

} // namespace zuvalo::analysis
