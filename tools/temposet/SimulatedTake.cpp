/*
 * Imitates a person tapping along to a track: presses near the beats and their subdivisions, then
 * strays, then one sort, since both steps append out of time order. Fewer than two beats give an
 * empty take, as there is no beat length to work from.
 */
#include "SimulatedTake.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace zuvalo::temposet {

SimulatedTake SimulateTake(const Truth& truth, unsigned seed) {
    SimulatedTake take;
    if (truth.beatsMs.size() < 2) {
        return take;
    }
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> spread(0.0, 15.0);
    take.latenessMs = 40.0 * unit(random);
    std::vector<double> times;
    const auto press = [&](double ms) {
        times.push_back(ms + take.latenessMs + spread(random));
    };
    // The last beat only closes the interval before it and gets no presses of its own.
    for (std::size_t i = 0; i + 1 < truth.beatsMs.size(); ++i) {
        const double beat = truth.beatsMs[i];
        const double length = truth.beatsMs[i + 1] - beat;
        if (unit(random) < 0.7) {
            press(beat);
        }
        if (unit(random) < 0.25) {
            press(beat + length / 2);
        }
        for (const double quarter : {0.25, 0.75}) {
            if (unit(random) < 0.05) {
                press(beat + length * quarter);
            }
        }
    }
    // A ninth of the intended presses is a tenth of the total: 90 presses add 10 strays, making
    // 100.
    take.strays = times.size() / 9;
    std::uniform_real_distribution<double> anywhere(truth.beatsMs.front(), truth.beatsMs.back());
    for (std::size_t i = 0; i < take.strays; ++i) {
        times.push_back(anywhere(random));
    }
    std::sort(times.begin(), times.end());
    // The spread can carry an early press below zero, so times are clamped at 0.
    for (const double ms : times) {
        take.timesMs.push_back(static_cast<std::int32_t>(std::max(0L, std::lround(ms))));
    }
    return take;
}

} // namespace zuvalo::temposet
