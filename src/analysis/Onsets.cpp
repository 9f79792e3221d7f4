// Onsets: aubio's detection, then each onset placed on its sample.
//
// The settings were chosen on rendered hits (noise bursts and General MIDI drums placed at known
// samples, with noise at -40 dB and a 0.3 s reverb tail): "hfc" found every hit with no false
// onset at thresholds 0.2 to 0.4, where "complex" and "specflux" added false onsets in the
// reverb tails; 1024-sample frames every 256 samples. aubio places an onset within a hop or
// two; the refinement below then puts it within a few samples of where the hit starts.
#include "analysis/Onsets.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>

namespace zuvalo::analysis {

namespace {
constexpr unsigned kFrameSize = 1024;
constexpr unsigned kHop = 256;
// A song this long is searched in parts side by side, each part starting this much earlier so
// that aubio's running thresholds have settled by the part's own start.
constexpr double kSplitSeconds = 60;
constexpr double kPartLeadSeconds = 2;
constexpr unsigned kMaxParts = 4;

// The refinement's window around aubio's onset, in ms.
constexpr double kSearchBeforeMs = 40;
constexpr double kSearchAfterMs = 30;
constexpr double kPeakBeforeMs = 15;
constexpr double kEnvelopeMs = 1.0;
constexpr double kHighPassHz = 150;
constexpr double kRiseFraction = 0.25;
constexpr double kStrengthMs = 20;

struct AubioOnset {
    aubio_onset_t* detector;
    fvec_t* input;
    fvec_t* output;

    AubioOnset(const OnsetSettings& settings, int sampleRate)
        : detector(
              new_aubio_onset(settings.method, kFrameSize, kHop, static_cast<uint_t>(sampleRate)))
        , input(new_fvec(kHop))
        , output(new_fvec(1)) {
        if (detector != nullptr) {
            aubio_onset_set_threshold(detector, settings.threshold);
            aubio_onset_set_silence(detector, settings.silenceDb);
            aubio_onset_set_minioi_ms(detector, static_cast<smpl_t>(settings.minGapMs));
        }
    }
    ~AubioOnset() {
        if (detector != nullptr) {
            del_aubio_onset(detector);
        }
        del_fvec(input);
        del_fvec(output);
    }
    AubioOnset(const AubioOnset&) = delete;
    AubioOnset& operator=(const AubioOnset&) = delete;
};

bool Cancelled(const std::atomic<bool>* cancel) {
    return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

// aubio's onsets (frame indices) in [first, end), running the detector from `lead` on.
std::vector<double> DetectFrames(const MusicSamples& music, const OnsetSettings& settings,
                                 std::size_t lead, std::size_t first, std::size_t end,
                                 const std::atomic<bool>* cancel) {
    std::vector<double> frames;
    AubioOnset aubio(settings, music.sampleRate);
    if (aubio.detector == nullptr) {
        return frames;
    }
    for (std::size_t at = lead; at < end; at += kHop) {
        if ((at / kHop) % 1024 == 0 && Cancelled(cancel)) {
            break;
        }
        const std::size_t count = std::min<std::size_t>(kHop, music.mono.size() - at);
        std::copy_n(music.mono.data() + at, count, aubio.input->data);
        std::fill(aubio.input->data + count, aubio.input->data + kHop, 0.0F);
        aubio_onset_do(aubio.detector, aubio.input, aubio.output);
        if (aubio.output->data[0] != 0) {
            // aubio counts from where this detector started.
            const double frame = static_cast<double>(aubio_onset_get_last(aubio.detector)) +
                                 static_cast<double>(lead);
            if (frame >= static_cast<double>(first)) {
                frames.push_back(frame);
            }
        }
    }
    return frames;
}

double Rms(const std::vector<float>& mono, std::ptrdiff_t from, std::ptrdiff_t to) {
    from = std::max<std::ptrdiff_t>(from, 0);
    to = std::min<std::ptrdiff_t>(to, static_cast<std::ptrdiff_t>(mono.size()));
    if (to <= from) {
        return 0;
    }
    double sum = 0;
    for (std::ptrdiff_t i = from; i < to; ++i) {
        const double s = mono[static_cast<std::size_t>(i)];
        sum += s * s;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}
} // namespace

double RefineOnsetFrame(const std::vector<float>& mono, int sampleRate, double approxFrame,
                        double earliest) {
    const double perMs = sampleRate / 1000.0;
    const auto size = static_cast<std::ptrdiff_t>(mono.size());
    const auto approx = static_cast<std::ptrdiff_t>(std::llround(approxFrame));
    const auto half = std::max<std::ptrdiff_t>(1, std::lround(kEnvelopeMs * perMs / 2));
    const std::ptrdiff_t lo = std::max<std::ptrdiff_t>(
        {0, approx - std::lround(kSearchBeforeMs * perMs), static_cast<std::ptrdiff_t>(earliest)});
    const std::ptrdiff_t hi = std::min(size, approx + std::lround(kSearchAfterMs * perMs));
    if (hi - lo < 4 * half) {
        return approxFrame;
    }
    // A one-pole high-pass, started 5 ms early so its start has died away, then the energy
    // over a centred window.
    const std::ptrdiff_t warm = std::max<std::ptrdiff_t>(0, lo - std::lround(5 * perMs));
    const double a = std::exp(-2.0 * M_PI * kHighPassHz / sampleRate);
    std::vector<double> squared(static_cast<std::size_t>(hi - warm));
    double y = 0;
    double previous = mono[static_cast<std::size_t>(warm)];
    for (std::ptrdiff_t i = warm; i < hi; ++i) {
        const double x = mono[static_cast<std::size_t>(i)];
        y = a * (y + x - previous);
        previous = x;
        squared[static_cast<std::size_t>(i - warm)] = y * y;
    }
    // env[i] for i in [lo, hi): the mean over [i - half, i + half], clipped to the data.
    std::vector<double> prefix(squared.size() + 1, 0.0);
    for (std::size_t i = 0; i < squared.size(); ++i) {
        prefix[i + 1] = prefix[i] + squared[i];
    }
    const auto envelope = [&](std::ptrdiff_t i) {
        const std::ptrdiff_t from = std::max<std::ptrdiff_t>(i - half - warm, 0);
        const std::ptrdiff_t to = std::min<std::ptrdiff_t>(
            i + half + 1 - warm, static_cast<std::ptrdiff_t>(squared.size()));
        return (prefix[static_cast<std::size_t>(to)] - prefix[static_cast<std::size_t>(from)]) /
               static_cast<double>(to - from);
    };
    const std::ptrdiff_t peakFrom = std::max(lo, approx - std::lround(kPeakBeforeMs * perMs));
    std::ptrdiff_t peakAt = peakFrom;
    double peak = -1;
    for (std::ptrdiff_t i = peakFrom; i < hi; ++i) {
        const double e = envelope(i);
        if (e > peak) {
            peak = e;
            peakAt = i;
        }
    }
    // The level before: the quietest stretch before the peak (a low percentile).
    std::vector<double> before;
    for (std::ptrdiff_t i = lo; i < peakAt; i += half) {
        before.push_back(envelope(i));
    }
    double floor = 0;
    if (!before.empty()) {
        const auto k = before.size() / 5;
        std::nth_element(before.begin(), before.begin() + static_cast<std::ptrdiff_t>(k),
                         before.end());
        floor = before[k];
    }
    if (peak <= floor) {
        return approxFrame;
    }
    const double threshold = floor + kRiseFraction * (peak - floor);
    std::ptrdiff_t at = peakAt;
    while (at > lo && envelope(at - 1) >= threshold) {
        --at;
    }
    // Between the two samples either side of the threshold, where the envelope crosses it; then
    // from the centred window back to where the attack begins for a sharp attack (the window's
    // leading edge reaches it half a window before, and the rise is kRiseFraction of the way).
    double crossing = static_cast<double>(at);
    if (at > lo) {
        const double e0 = envelope(at - 1);
        const double e1 = envelope(at);
        if (e1 > e0) {
            crossing = static_cast<double>(at - 1) + (threshold - e0) / (e1 - e0);
        }
    }
    return crossing + (0.5 - kRiseFraction) * static_cast<double>(2 * half + 1) - 0.5;
}

std::vector<Onset> FindOnsets(const MusicSamples& music, const OnsetSettings& settings,
                              const std::atomic<bool>* cancel) {
    std::vector<Onset> onsets;
    if (music.sampleRate <= 0 || music.mono.size() < kFrameSize) {
        return onsets;
    }
    const std::size_t size = music.mono.size();
    const auto rate = static_cast<std::size_t>(music.sampleRate);
    const unsigned parts = static_cast<double>(size) >= kSplitSeconds * static_cast<double>(rate)
                               ? std::clamp(std::thread::hardware_concurrency(), 1U, kMaxParts)
                               : 1U;
    std::vector<std::vector<double>> found(parts);
    const auto detect = [&](unsigned k) {
        // Each part starts on a hop boundary, so the parts' hops line up with one another.
        const std::size_t first = size * k / parts / kHop * kHop;
        const std::size_t end = k + 1 == parts ? size : size * (k + 1) / parts / kHop * kHop;
        const auto lead = static_cast<std::size_t>(kPartLeadSeconds * static_cast<double>(rate));
        const std::size_t from = first > lead ? (first - lead) / kHop * kHop : 0;
        found[k] = DetectFrames(music, settings, from, first, end, cancel);
    };
    std::vector<std::thread> threads;
    for (unsigned k = 1; k < parts; ++k) {
        threads.emplace_back(detect, k);
    }
    detect(0);
    for (std::thread& thread : threads) {
        thread.join();
    }

    const double perMs = music.sampleRate / 1000.0;
    const double minGap = settings.minGapMs * perMs;
    double earliest = 0;
    for (const std::vector<double>& part : found) {
        for (const double approx : part) {
            const double frame = RefineOnsetFrame(music.mono, music.sampleRate, approx, earliest);
            const auto start = static_cast<std::ptrdiff_t>(std::floor(frame));
            const auto span = std::lround(kStrengthMs * perMs);
            const double rise =
                Rms(music.mono, start, start + span) - Rms(music.mono, start - span, start);
            const Onset onset{frame / perMs, static_cast<float>(std::max(0.0, rise))};
            if (!onsets.empty() && (frame - onsets.back().ms * perMs) < minGap) {
                if (onset.strength > onsets.back().strength) {
                    onsets.back() = onset; // the same hit found twice: keep the louder reading
                }
                continue;
            }
            onsets.push_back(onset);
            earliest = frame + 1;
        }
    }
    return onsets;
}

} // namespace zuvalo::analysis
