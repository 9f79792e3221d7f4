#pragma once

#include "tempo/TempoMap.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zuvalo::fakes {

// How an author plays along a known grid: which beats and subdivisions get a press, how far the
// hands spread and lag, and how many presses are strays.
struct TakeShape {
    double bpm = 120.0;
    double firstBeatMs = 2000.0;
    double seconds = 90.0;       // from the first beat to the last press
    double latenessMs = 20.0;    // every press this much late
    double spreadMs = 15.0;      // and then spread with this standard deviation
    double strayShare = 0.10;    // of all presses, at random times
    double beatChance = 0.8;     // a beat is pressed
    double halfChance = 0.35;    // the half-beat between two beats is pressed
    double quarterChance = 0.15; // each quarter-beat off the half-beats is pressed
    bool triplets = false;       // thirds of a beat instead of halves and quarters
    int changeAtBeat = 0;        // from this beat on (0: never) the tempo is changedBpm
    double changedBpm = 0.0;
};

// A simulated take: its press times (whole ms, in order) and the grid they were played to.
struct SimulatedTake {
    std::vector<std::int32_t> timesMs;
    std::vector<tempo::TempoSegment> truth;
};

// Plays `shape` with its own random numbers from `seed` (the same seed, the same take).
inline SimulatedTake SimulateTake(const TakeShape& shape, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> spread(0.0, shape.spreadMs);
    SimulatedTake take;
    take.truth.push_back(tempo::TempoSegment{shape.firstBeatMs, shape.bpm, 4});
    const double endMs = shape.firstBeatMs + shape.seconds * 1000.0;
    if (shape.changeAtBeat > 0) {
        take.truth.push_back(tempo::TempoSegment{
            shape.firstBeatMs + shape.changeAtBeat * 60000.0 / shape.bpm, shape.changedBpm, 4});
    }
    const tempo::TempoMap map(take.truth);
    std::vector<double> presses;
    const auto press = [&](double ms, double chance) {
        if (unit(random) < chance) {
            presses.push_back(ms + shape.latenessMs + spread(random));
        }
    };
    for (int beat = 0;; ++beat) {
        const double at = map.msAt(beat);
        const double next = map.msAt(beat + 1);
        if (at > endMs) {
            break;
        }
        press(at, shape.beatChance);
        if (shape.triplets) {
            press(at + (next - at) / 3.0, shape.halfChance);
            press(at + (next - at) * 2.0 / 3.0, shape.halfChance);
        } else {
            press(at + (next - at) / 4.0, shape.quarterChance);
            press(at + (next - at) / 2.0, shape.halfChance);
            press(at + (next - at) * 3.0 / 4.0, shape.quarterChance);
        }
    }
    const auto strays = static_cast<std::size_t>(std::lround(
        static_cast<double>(presses.size()) * shape.strayShare / (1.0 - shape.strayShare)));
    std::uniform_real_distribution<double> anywhere(shape.firstBeatMs, endMs);
    for (std::size_t i = 0; i < strays; ++i) {
        presses.push_back(anywhere(random));
    }
    std::sort(presses.begin(), presses.end());
    for (const double ms : presses) {
        take.timesMs.push_back(static_cast<std::int32_t>(std::lround(ms)));
    }
    return take;
}

} // namespace zuvalo::fakes
