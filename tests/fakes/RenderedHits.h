#pragma once

// Sounds with the answer known to the sample, for the onset and tempo tests and benchmarks: a hit
// made once and copies of it placed at exact samples, with noise and a reverb tail when asked.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace zuvalo::fakes {

// A percussive hit at `rate`: a noise burst that starts at full level on its first sample and
// dies away over `decayMs` (a time constant), over a low thump of the same shape.
inline std::vector<float> NoiseHit(int rate, double decayMs = 30, unsigned seed = 1) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-1.0F, 1.0F);
    const auto length = static_cast<std::size_t>(rate * decayMs * 6 / 1000);
    std::vector<float> hit(length);
    for (std::size_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double envelope = std::exp(-t * 1000 / decayMs);
        const double thump = std::sin(2 * M_PI * 70 * t);
        hit[i] =
            static_cast<float>(envelope * (0.6 * static_cast<double>(noise(random)) + 0.4 * thump));
    }
    return hit;
}

// Adds `hit` at `gain` into `track` from sample `at` on (as much of it as fits).
inline void PlaceHit(std::vector<float>& track, const std::vector<float>& hit, std::int64_t at,
                     float gain) {
    for (std::size_t i = 0; i < hit.size(); ++i) {
        const auto j = static_cast<std::size_t>(at) + i;
        if (at < 0 || j >= track.size()) {
            break;
        }
        track[j] += gain * hit[i];
    }
}

// White noise at `level` (peak) added to the whole track.
inline void AddNoise(std::vector<float>& track, float level, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> noise(-level, level);
    for (float& sample : track) {
        sample += noise(random);
    }
}

// A room's tail: the track through four parallel feedback combs (delays of 29 to 41 ms) and two
// all-passes, mixed in at `wet`. The combs' feedback sets a tail of about `tailSeconds`.
inline void AddReverb(std::vector<float>& track, int rate, float wet = 0.3F,
                      double tailSeconds = 0.3) {
    const double combMs[] = {29.7, 37.1, 41.1, 43.7};
    std::vector<float> sum(track.size(), 0.0F);
    for (const double ms : combMs) {
        const auto delay = static_cast<std::size_t>(ms * rate / 1000);
        // Down by 60 dB over the tail.
        const auto feedback = static_cast<float>(std::pow(10.0, -3.0 * ms / 1000 / tailSeconds));
        std::vector<float> line(track.size(), 0.0F);
        for (std::size_t i = 0; i < track.size(); ++i) {
            line[i] = track[i] + (i >= delay ? feedback * line[i - delay] : 0.0F);
            sum[i] += line[i] * 0.25F;
        }
    }
    for (const double ms : {5.0, 1.7}) {
        const auto delay = static_cast<std::size_t>(ms * rate / 1000);
        constexpr float kGain = 0.7F;
        std::vector<float> out(sum.size(), 0.0F);
        for (std::size_t i = 0; i < sum.size(); ++i) {
            const float delayedIn = i >= delay ? sum[i - delay] : 0.0F;
            const float delayedOut = i >= delay ? out[i - delay] : 0.0F;
            out[i] = -kGain * sum[i] + delayedIn + kGain * delayedOut;
        }
        sum.swap(out);
    }
    // The dry sound stays as it is; the tail starts with the first comb's delay.
    for (std::size_t i = 0; i < track.size(); ++i) {
        track[i] += wet * sum[i];
    }
}

// The sample nearest `ms` at `rate`.
inline std::int64_t SampleAt(double ms, int rate) {
    return std::llround(ms * rate / 1000.0);
}

// A drum pattern at `bpm` added to `track`: a loud hit on every beat from `fromMs` up to
// `toMs` (louder on the first of every `beatsPerBar`) and a soft one half-way between beats, all
// placed at exact samples. The beat times (ms, each at its exact sample) are added to `beats`
// when given.
inline void AddBeats(std::vector<float>& track, int rate, double bpm, double fromMs, double toMs,
                     const std::vector<float>& hit, std::vector<double>* beats = nullptr,
                     int beatsPerBar = 4) {
    const double period = 60000.0 / bpm;
    for (int k = 0;; ++k) {
        const double ms = fromMs + k * period;
        if (ms >= toMs - 0.5) {
            break;
        }
        const std::int64_t at = SampleAt(ms, rate);
        PlaceHit(track, hit, at, k % beatsPerBar == 0 ? 0.8F : 0.6F);
        PlaceHit(track, hit, SampleAt(ms + period / 2, rate), 0.2F);
        if (beats != nullptr) {
            beats->push_back(static_cast<double>(at) * 1000.0 / rate);
        }
    }
}

} // namespace zuvalo::fakes
