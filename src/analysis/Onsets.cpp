// Onsets: aubio's detection, then each onset placed on its sample.
//
// Chosen by measurement on rendered hits (General MIDI kick, snare, closed hat and tom rendered
// by fluidsynth, and noise bursts, 314 of them at random levels and gaps of 150 to 600 ms, with
// a 0.4 s reverb tail and noise at -46 dB; bench/analysis):
// - detection: "hfc" found 312 of 314 with 3 false onsets, as well as "complex", "specflux",
//   "mkl" and "kl" did and at the least cost ("energy", "phase", "wphase" and "specdiff" gave 80
//   to 500 false onsets at thresholds up to 0.3); the threshold made no difference from 0.1 to
//   0.4, 0.3 is kept. Looking at the song at 22 kHz in 11.6 ms frames every 5.8 ms found as many
//   as 44.1 kHz in 23 ms frames did at half the cost. A frame every 11.6 ms found these as well
//   but only one onset in a roll of even hits 40 ms apart (and half of those 50 to 60 ms apart),
//   as aubio's running threshold then never falls between hits; 23 ms frames at 11 kHz missed
//   a fifth of clicks that die away in 3 ms.
// - placing: the high-passed energy over 1 ms, from the loudest point of the attack back to where
//   it is 3 % of the way up from the level before. A quarter of the way (the first try) put kicks
//   and toms 4.5 to 5.6 ms late, as their attack grows over a few ms; 3 % did not. The
//   high-pass keeps the low ring of a kick or tom before from reaching the threshold (which
//   put a few hits up to 3 ms early): second order at 300 Hz gives a 99th percentile of 0.28 ms
//   and at most 0.29 ms from where each hit reaches a tenth of its peak; first order at 40 or
//   150 Hz gave 2.2 and 1.0 ms with a few hits 10 to 23 ms off. A ride cymbal or a plucked
//   bass swells in bursts, its first burst nearly as loud as a later one: followed back from
//   the loudest point, the attack stopped at the dip between bursts, 5 to 30 ms late. It is
//   followed back from the first point at half the loudest, down to 1 % of the way up (a tenth
//   of the peak's amplitude, where the hits above are measured from): the 99th percentile
//   there is 0.15 ms (at most 0.44), and most rides and basses of the tempo evaluation set
//   are placed within 1 to 5 ms of their notes instead of 12 to 30.
// - the low band: below 150 Hz (a kick, a bass note, a drum's body) an onset's share of its rise
//   tells the beat's kick and bass from hats and stabs. Under loud noise, hfc and spectral flux
//   hear only the snares of a rock pattern; "energy" on the song low-passed at 150 Hz hears its
//   kicks (spectral flux there missed half of them, its 86 Hz bins too coarse for a 60 Hz
//   thump). Its false onsets (a pad's swell, two low notes beating) do not double the low
//   band's level from the 20 ms before, which a kick's attack does; a low attack is placed on
//   an 8 ms energy window (half a 60 Hz wave), a few ms late for a pure thump.
#include "analysis/Onsets.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>
#include <thread>

namespace zuvalo::analysis {

namespace {
// aubio looks at the song at kDetectionRate to twice that (each of its samples the mean of a
// whole number of the song's), in frames of kFrameSize every kHop samples: 11.6 ms every 5.8 ms
// at 22050 Hz.
constexpr unsigned kDetectionRate = 22050;
constexpr unsigned kFrameSize = 256;
constexpr unsigned kHop = 128;
constexpr float kNeverSilentDb = -1000.0F;
constexpr std::size_t kTailHops = 32;
constexpr std::size_t kLeadInHops = 8;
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
constexpr double kHighPassHz = 300;
constexpr double kRiseFraction = 0.01;
constexpr double kFirstBurst = 0.5;
constexpr double kStrengthMs = 20;
constexpr double kFewOnsetsSeconds = 3;
constexpr double kLowBandOnsetsPerSecond = 2;
constexpr double kLowAttackRise = 2; // a low-band attack at least doubles its level (6 dB)
// The low band of an onset's strength, and how long its filter runs before it is read.
constexpr double kLowHz = 150;
constexpr double kLowWarmMs = 10;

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
            // aubio's own silence test looks at the sound when it reports an onset, some hops
            // after it: a short click has died away by then. Quiet onsets are left out below.
            aubio_onset_set_silence(detector, kNeverSilentDb);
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
// Samples of the song per sample aubio sees.
unsigned DetectionFactor(int sampleRate) {
    return std::max(1U, static_cast<unsigned>(sampleRate) / kDetectionRate);
}

// aubio's onsets (frame indices of the song) in [first, end), running the detector from `lead`
// on. `lead` and `first` are multiples of the hop in song samples.
std::vector<double> DetectFrames(const MusicSamples& music, const OnsetSettings& settings,
                                 std::size_t lead, std::size_t first, std::size_t end,
                                 const std::atomic<bool>* cancel) {
    std::vector<double> frames;
    const unsigned factor = DetectionFactor(music.sampleRate);
    AubioOnset aubio(settings, music.sampleRate / static_cast<int>(factor));
    if (aubio.detector == nullptr) {
        return frames;
    }
    const std::size_t hop = std::size_t{kHop} * factor;
    const float scale = 1.0F / static_cast<float>(factor);
    // aubio reports an onset some hops after it (and then places it back): the detector runs on
    // past the part's end so that an onset just before the end is reported.
    const std::size_t stop = std::min(music.mono.size(), end + kTailHops * hop);
    // At the start of the song the detector first hears silence, so that a sound on the very
    // first sample rises from something.
    const std::size_t silence = lead == 0 ? kLeadInHops * hop : 0;
    for (std::size_t at = lead; at < stop + silence; at += hop) {
        if ((at / hop) % 1024 == 0 && Cancelled(cancel)) {
            break;
        }
        // Each of aubio's samples the mean of `factor` of the song's.
        for (std::size_t i = 0; i < kHop; ++i) {
            float sum = 0;
            for (std::size_t j = at + i * factor; j < at + (i + 1) * factor; ++j) {
                sum += j >= silence && j - silence < music.mono.size() ? music.mono[j - silence]
                                                                       : 0.0F;
            }
            aubio.input->data[i] = sum * scale;
        }
        aubio_onset_do(aubio.detector, aubio.input, aubio.output);
        if (aubio.output->data[0] != 0) {
            // aubio counts from where this detector started, in its own samples.
            const double frame =
                static_cast<double>(aubio_onset_get_last(aubio.detector)) * factor +
                static_cast<double>(lead) - static_cast<double>(silence);
            if (frame >= static_cast<double>(first) - static_cast<double>(silence) &&
                frame < static_cast<double>(end)) {
                frames.push_back(std::max(frame, 0.0));
            }
        }
    }
    return frames;
}

// A second-order Butterworth filter (high- or low-pass), run sample by sample.
class Biquad {
public:
    Biquad(double cutoffHz, int sampleRate, bool highPass) {
        const double w0 = 2.0 * M_PI * cutoffHz / sampleRate;
        const double alpha = std::sin(w0) * M_SQRT1_2;
        const double a0 = 1 + alpha;
        m_b0 = (highPass ? 1 + std::cos(w0) : 1 - std::cos(w0)) / 2 / a0;
        m_b1 = highPass ? -2 * m_b0 : 2 * m_b0;
        m_a1 = -2 * std::cos(w0) / a0;
        m_a2 = (1 - alpha) / a0;
    }
    double operator()(double x) {
        const double y = m_b0 * x + m_b1 * m_x1 + m_b0 * m_x2 - m_a1 * m_y1 - m_a2 * m_y2;
        m_x2 = m_x1;
        m_x1 = x;
        m_y2 = m_y1;
        m_y1 = y;
        return y;
    }

private:
    double m_b0 = 0, m_b1 = 0, m_a1 = 0, m_a2 = 0;
    double m_x1 = 0, m_x2 = 0, m_y1 = 0, m_y2 = 0;
};

double Sample(const std::vector<float>& mono, std::ptrdiff_t i) {
    return i >= 0 && i < static_cast<std::ptrdiff_t>(mono.size())
               ? static_cast<double>(mono[static_cast<std::size_t>(i)])
               : 0.0;
}

// The level below kLowHz (RMS, full scale) over [start - guard - span, start - guard) and over
// [start, start + span).
struct LowLevels {
    double before = 0;
    double after = 0;
};
LowLevels LowBand(const std::vector<float>& mono, int sampleRate, std::ptrdiff_t start,
                  std::ptrdiff_t span, std::ptrdiff_t guard) {
    Biquad lowPass(kLowHz, sampleRate, false);
    const std::ptrdiff_t from = start - guard - span;
    const std::ptrdiff_t warm = from - std::lround(kLowWarmMs * sampleRate / 1000.0);
    double before = 0;
    double after = 0;
    for (std::ptrdiff_t i = warm; i < start + span; ++i) {
        const double y = lowPass(Sample(mono, i));
        if (i >= from && i < start - guard) {
            before += y * y;
        } else if (i >= start) {
            after += y * y;
        }
    }
    const auto count = static_cast<double>(span);
    return {std::sqrt(before / count), std::sqrt(after / count)};
}

double Rms(const std::vector<float>& mono, std::ptrdiff_t from, std::ptrdiff_t to) {
    from = std::max<std::ptrdiff_t>(from, 0);
    to = std::min<std::ptrdiff_t>(to, static_cast<std::ptrdiff_t>(mono.size()));
    if (to <= from) {
        return 0;
    }
    double sum = 0;
    for (std::ptrdiff_t i = from; i < to; ++i) {
        const auto s = static_cast<double>(mono[static_cast<std::size_t>(i)]);
        sum += s * s;
    }
    return std::sqrt(sum / static_cast<double>(to - from));
}
} // namespace

namespace {
// How an onset is placed on its sample: the high-pass the attack is looked for behind, and the
// window its energy is taken over.
struct Placing {
    double highPassHz = kHighPassHz;
    double envelopeMs = kEnvelopeMs;
};
// A low note's attack, in the low-passed song: its waves are many ms long, so its energy is taken
// over half the period of a 60 Hz thump, behind a high-pass that only keeps out a slow drift.
constexpr Placing kLowPlacing{20, 8};

double PlaceOnset(const std::vector<float>& mono, int sampleRate, double approxFrame,
                  double earliest, const Placing& placing) {
    const double perMs = sampleRate / 1000.0;
    const auto size = static_cast<std::ptrdiff_t>(mono.size());
    const auto approx = static_cast<std::ptrdiff_t>(std::llround(approxFrame));
    const auto half = std::max<std::ptrdiff_t>(1, std::lround(placing.envelopeMs * perMs / 2));
    // Before the song is silence: a sound on its first sample rises from that.
    const std::ptrdiff_t lo = std::max(approx - std::lround(kSearchBeforeMs * perMs),
                                       earliest > 0 ? static_cast<std::ptrdiff_t>(earliest)
                                                    : std::numeric_limits<std::ptrdiff_t>::min());
    const std::ptrdiff_t hi = std::min(size, approx + std::lround(kSearchAfterMs * perMs));
    if (hi - lo < 4 * half) {
        return approxFrame;
    }
    // A high-pass (second order, Butterworth), started 5 ms early so its start has died away,
    // then the energy over a centred window.
    const std::ptrdiff_t warm = lo - std::lround(5 * perMs);
    std::vector<double> squared(static_cast<std::size_t>(hi - warm));
    Biquad highPass(placing.highPassHz, sampleRate, true);
    for (std::ptrdiff_t i = warm; i < hi; ++i) {
        const double y = highPass(Sample(mono, i));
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
    // A sound that swells in bursts (a ride, a plucked bass) reaches nearly its peak in its
    // first burst: the attack is followed back from there.
    for (std::ptrdiff_t i = peakFrom; i < peakAt; ++i) {
        if (envelope(i) >= kFirstBurst * peak) {
            peakAt = i;
            break;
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
    const auto riseFrom = [&](double level) {
        std::ptrdiff_t i = peakAt;
        while (i > lo && envelope(i - 1) >= level) {
            --i;
        }
        return i;
    };
    std::ptrdiff_t at = riseFrom(threshold);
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
    return std::max(0.0,
                    crossing + (0.5 - kRiseFraction) * static_cast<double>(2 * half + 1) - 0.5);
}

} // namespace

double RefineOnsetFrame(const std::vector<float>& mono, int sampleRate, double approxFrame,
                        double earliest) {
    return PlaceOnset(mono, sampleRate, approxFrame, earliest, Placing{});
}

std::optional<Onset> NearestOnset(const std::vector<Onset>& onsets, double ms, double withinMs) {
    const auto after = std::lower_bound(onsets.begin(), onsets.end(), ms,
                                        [](const Onset& onset, double t) { return onset.ms < t; });
    std::optional<Onset> nearest;
    if (after != onsets.begin() && ms - std::prev(after)->ms <= withinMs) {
        nearest = *std::prev(after);
    }
    if (after != onsets.end() && after->ms - ms <= withinMs &&
        (!nearest || after->ms - ms < ms - nearest->ms)) {
        nearest = *after;
    }
    return nearest;
}

namespace {
// The onsets `settings.method` finds, each placed on its sample (see FindOnsets).
std::vector<Onset> DetectOnsets(const MusicSamples& music, const OnsetSettings& settings,
                                const std::atomic<bool>* cancel, const Placing& placing = {}) {
    std::vector<Onset> onsets;
    if (music.sampleRate <= 0 || music.mono.size() < std::size_t{kFrameSize} * 4) {
        return onsets;
    }
    const std::size_t size = music.mono.size();
    const auto rate = static_cast<std::size_t>(music.sampleRate);
    const unsigned cores = settings.threads > 0
                               ? settings.threads
                               : std::clamp(std::thread::hardware_concurrency(), 1U, kMaxParts);
    const unsigned parts =
        static_cast<double>(size) >= kSplitSeconds * static_cast<double>(rate) ? cores : 1U;
    std::vector<std::vector<double>> found(parts);
    const auto detect = [&](unsigned k) {
        // Each part starts on a hop boundary, so the parts' hops line up with one another.
        const std::size_t hop = std::size_t{kHop} * DetectionFactor(music.sampleRate);
        const std::size_t first = size * k / parts / hop * hop;
        const std::size_t end = k + 1 == parts ? size : size * (k + 1) / parts / hop * hop;
        const auto lead = static_cast<std::size_t>(kPartLeadSeconds * static_cast<double>(rate));
        const std::size_t from = first > lead ? (first - lead) / hop * hop : 0;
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
    const double quietest = std::pow(10.0, static_cast<double>(settings.silenceDb) / 20);
    double earliest = 0;
    for (const std::vector<double>& part : found) {
        for (const double approx : part) {
            const double frame =
                PlaceOnset(music.mono, music.sampleRate, approx, earliest, placing);
            const auto start = static_cast<std::ptrdiff_t>(std::floor(frame));
            const auto span = std::lround(kStrengthMs * perMs);
            // What came before ends a ms early: the place is good to a fraction of that.
            const auto guard = std::lround(perMs);
            const double rise = Rms(music.mono, start, start + span) -
                                Rms(music.mono, start - guard - span, start - guard);
            if (rise < quietest) {
                continue; // a flicker in the noise
            }
            const LowLevels low = LowBand(music.mono, music.sampleRate, start, span, guard);
            const Onset onset{frame / perMs, static_cast<float>(rise),
                              static_cast<float>(std::max(low.after - low.before, 0.0))};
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
} // namespace

std::vector<Onset> FindOnsets(const MusicSamples& music, const OnsetSettings& settings,
                              const std::atomic<bool>* cancel) {
    std::vector<Onset> onsets = DetectOnsets(music, settings, cancel);
    // "hfc" weighs each frequency by its height, so loud broadband noise (a hiss, a noisy
    // recording) lifts its running threshold above every hit: a song with a beat then gives a
    // handful of onsets. Spectral flux counts only each frequency's rise and hears the hits
    // through the noise; it is asked when "hfc" finds fewer than one onset in kFewOnsetsSeconds,
    // and kept when it finds more.
    const double seconds = static_cast<double>(music.mono.size()) / std::max(music.sampleRate, 1);
    if (static_cast<double>(onsets.size()) * kFewOnsetsSeconds < seconds &&
        std::string_view(settings.method) == "hfc" && !Cancelled(cancel)) {
        OnsetSettings flux = settings;
        flux.method = "specflux";
        std::vector<Onset> heard = DetectOnsets(music, flux, cancel);
        if (heard.size() > onsets.size()) {
            onsets = std::move(heard);
        }
    }
    // Noise or a busy mix that hides the highs of a kick or a bass note leaves their low band,
    // where they stand out. A song with a beat gives a few onsets a second; where fewer than
    // kLowBandOnsetsPerSecond are heard, the low band is searched too and the onsets found there
    // and heard nowhere else are added.
    if (static_cast<double>(onsets.size()) < kLowBandOnsetsPerSecond * seconds &&
        std::string_view(settings.method) == "hfc" && !Cancelled(cancel)) {
        OnsetSettings lowBand = settings;
        lowBand.method = "energy";
        MusicSamples low{std::vector<float>(music.mono.size()), music.sampleRate};
        Biquad lowPass(kLowHz, music.sampleRate, false);
        for (std::size_t i = 0; i < music.mono.size(); ++i) {
            low.mono[i] = static_cast<float>(lowPass(static_cast<double>(music.mono[i])));
        }
        // What the low-passed song shows besides real attacks (the slow swell of a pad, a
        // beating of two low notes) rises by far less than a kick or a bass note out of the
        // quiet before it.
        const double perMs = music.sampleRate / 1000.0;
        const auto span = std::lround(kStrengthMs * perMs);
        const auto guard = std::lround(perMs);
        const std::vector<Onset> heard = onsets;
        for (const Onset& onset : DetectOnsets(low, lowBand, cancel, kLowPlacing)) {
            const LowLevels level =
                LowBand(music.mono, music.sampleRate,
                        static_cast<std::ptrdiff_t>(std::floor(onset.ms * perMs)), span, guard);
            if (level.after >= kLowAttackRise * level.before &&
                !NearestOnset(heard, onset.ms, settings.minGapMs)) {
                onsets.push_back(onset);
            }
        }
        std::sort(onsets.begin(), onsets.end(),
                  [](const Onset& x, const Onset& y) { return x.ms < y.ms; });
    }
    return onsets;
}

} // namespace zuvalo::analysis
