// The analysis figures. Speed: a 10-minute mp3 at 125 BPM decoded and searched for onsets, and
// for the tempo, each the best of three runs, beside decoding it alone. Snapping: General MIDI
// drums (rendered once by fluidsynth) and noise bursts placed at known samples over two minutes
// with a reverb tail and noise, each with a note up to 25 ms away that is moved to the nearest
// onset within 30 ms; how far each note then is from its hit (a note with no onset near stays
// where it is and counts as far as it is).
#include "BenchSupport.h"
#include "analysis/MusicSamples.h"
#include "analysis/Onsets.h"
#include "analysis/TempoFinder.h"
#include "fakes/MidiBytes.h"
#include "fakes/RenderedHits.h"
#include "fakes/TempFiles.h"
#include "media/Decoder.h"

#include <atomic>
#include <cmath>
#include <iostream>
#include <random>

using namespace zuvalo;
using namespace zuvalo::bench;

namespace {

constexpr double kSongBpm = 125;

std::string SongPath() {
    const char* dir = std::getenv("ZUVALO_ANALYSIS_BENCH_FIXTURES");
    return std::string(dir != nullptr ? dir : ZUVALO_ANALYSIS_BENCH_FIXTURES) + "/beats600.mp3";
}

void SpeedFigures(Figures& figures) {
    const std::string path = SongPath();
    std::cout << "== onsets and tempo of a 600 s mp3 at " << kSongBpm << " BPM\n";
    const double decodeMs = BestMs([&] { analysis::DecodeMusic(path); });
    std::size_t onsetCount = 0;
    const double onsetMs = BestMs([&] {
        const analysis::MusicSamples music = analysis::DecodeMusic(path);
        onsetCount = analysis::FindOnsets(music).size();
    });
    std::optional<analysis::TempoFound> found;
    const double tempoMs = BestMs([&] {
        const analysis::MusicSamples music = analysis::DecodeMusic(path);
        found = analysis::FindTempo(analysis::FindOnsets(music), music.durationMs());
    });
    std::cout << "  " << onsetCount << " onsets; tempo ";
    if (found) {
        const tempo::TempoSegment& segment = found->segments.front();
        const double period = 60000.0 / segment.bpm;
        std::cout << segment.bpm << " BPM, first beat " << segment.beatMs << " ms, "
                  << found->segments.size() << " segment(s)\n";
        figures.set("tempo.find_bpm_error.600s", std::abs(segment.bpm - kSongBpm));
        // The last beat of the song is at 599.52 s.
        const double lastBeat = 599520;
        figures.set("tempo.find_grid_error_ms.600s_last_beat",
                    std::abs(std::remainder(lastBeat - segment.beatMs, period)));
    } else {
        std::cout << "not found\n";
    }
    figures.set("analysis.decode_ms.600s", decodeMs);
    figures.set("onset.find_ms.600s", onsetMs);
    figures.set("tempo.find_ms.600s", tempoMs);
    figures.set("onset.find_vs_decode_only.600s", onsetMs / decodeMs);
    figures.set("tempo.find_vs_decode_only.600s", tempoMs / decodeMs);
}

// A General MIDI drum note (channel 10) rendered by the MIDI decoder, from where it first reaches
// a tenth of its peak (the hit's sample is that one), scaled to a peak of 1.
std::vector<float> DrumHit(const fakes::TempFiles& files, std::uint8_t key, int& rate) {
    // Note on, 480 ticks (half a second at the default tempo), note off, end of track.
    const fakes::Bytes track{0x00, 0x99, key,  110,  0x83, 0x60, 0x89,
                             key,  0x00, 0x00, 0xFF, 0x2F, 0x00};
    const std::string path = files.write("drum" + std::to_string(key) + ".mid",
                                         fakes::MidiFileBytes(0, 1, 480, {track}));
    const auto decoder = OpenDecoder(path);
    rate = decoder->sampleRate();
    const auto channels = static_cast<std::size_t>(decoder->channels());
    std::vector<float> block(4096 * channels);
    std::vector<float> mono;
    for (std::size_t got; (got = decoder->read(block.data(), 4096)) > 0;) {
        for (std::size_t i = 0; i < got; ++i) {
            float sum = 0;
            for (std::size_t c = 0; c < channels; ++c) {
                sum += block[i * channels + c];
            }
            mono.push_back(sum / static_cast<float>(channels));
        }
    }
    float peak = 0;
    for (const float s : mono) {
        peak = std::max(peak, std::abs(s));
    }
    const auto first =
        std::find_if(mono.begin(), mono.end(), [&](float s) { return std::abs(s) >= peak * 0.1F; });
    std::vector<float> hit(first, mono.end());
    hit.resize(std::min<std::size_t>(hit.size(), static_cast<std::size_t>(rate / 2)));
    for (float& s : hit) {
        s /= peak;
    }
    return hit;
}

// Hits of `hits` at irregular times (150 to 600 ms apart) over two minutes, mixed with
// `reverb` and a noise floor of `noise`, their onsets found, and notes put up to 25 ms either
// side of each hit snapped to the nearest onset: how far each snapped note lies from its hit
// (ms).
struct SnapRun {
    std::vector<double> errors;
    int stayed = 0;         // notes no onset was near
    std::size_t found = 0;  // onsets found
    std::size_t placed = 0; // hits placed
};

SnapRun SnapErrors(const std::vector<std::vector<float>>& hits, int rate, unsigned seed,
                   float reverb, float noise, unsigned noiseSeed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> gap(150, 600);
    std::uniform_real_distribution<float> level(0.3F, 1.0F);
    std::uniform_int_distribution<std::size_t> which(0, hits.size() - 1);
    std::uniform_real_distribution<double> away(-25, 25);
    const double seconds = 120;
    std::vector<float> track(static_cast<std::size_t>(seconds * rate), 0.0F);
    std::vector<double> placed;
    for (double ms = 500; ms < seconds * 1000 - 1000; ms += gap(random)) {
        const std::int64_t at = fakes::SampleAt(ms, rate);
        fakes::PlaceHit(track, hits[which(random)], at, level(random) * 0.5F);
        placed.push_back(static_cast<double>(at) * 1000.0 / rate);
    }
    if (reverb > 0) {
        fakes::AddReverb(track, rate, reverb, 0.4);
    }
    fakes::AddNoise(track, noise, noiseSeed);

    const std::vector<analysis::Onset> onsets = analysis::FindOnsets({track, rate});
    SnapRun run;
    for (const double hit : placed) {
        const double note = hit + away(random);
        const std::optional<analysis::Onset> onset = analysis::NearestOnset(onsets, note, 30);
        run.stayed += onset ? 0 : 1;
        run.errors.push_back(std::abs((onset ? onset->ms : note) - hit));
    }
    run.found = onsets.size();
    run.placed = placed.size();
    return run;
}

void SnapFigures(Figures& figures) {
    const fakes::TempFiles files;
    int rate = 44100;
    // Kick, snare, closed hat, tom. Not the hand clap (three claps in a row: which is the hit
    // is a matter of taste) nor the crash (it swells for 15 ms).
    std::vector<std::vector<float>> hits;
    for (const std::uint8_t key : std::initializer_list<std::uint8_t>{36, 38, 42, 45}) {
        hits.push_back(DrumHit(files, key, rate));
    }
    hits.push_back(fakes::NoiseHit(rate, 30, 3));
    hits.push_back(fakes::NoiseHit(rate, 10, 4));
    // A dry kit with side-sticks and closed, pedal and open hats over a noise floor (a room,
    // a hissing recording): the soft short hits are where onsets were early or late.
    std::vector<std::vector<float>> kit;
    for (const std::uint8_t key : std::initializer_list<std::uint8_t>{36, 38, 37, 42, 44, 46}) {
        kit.push_back(DrumHit(files, key, rate));
    }

    const SnapRun mix = SnapErrors(hits, rate, 2026, 0.3F, 0.005F, 7);
    const SnapRun inNoise = SnapErrors(kit, rate, 2027, 0.0F, 0.02F, 8);
    std::vector<double> errors = mix.errors;
    errors.insert(errors.end(), inNoise.errors.begin(), inNoise.errors.end());
    const int stayed = mix.stayed + inNoise.stayed;
    const std::size_t found = mix.found + inNoise.found;
    const std::size_t placed = mix.placed + inNoise.placed;
    std::cout << "== " << placed << " notes snapped to " << found
              << " onsets found among as many hits; " << stayed << " stayed\n";
    figures.set("onset.snap_error_ms_p99", Percentile(errors, 0.99));
    figures.set("onset.snap_error_ms_max", Percentile(errors, 1.0));
    figures.set("onset.snap_error_ms_p99.kit_in_noise", Percentile(inNoise.errors, 0.99));
    figures.set("onset.snap_stayed", stayed);
    figures.set("onset.found_vs_hits", static_cast<double>(found) / static_cast<double>(placed));
}

} // namespace

int main() {
    Figures figures("bench_analysis");
    int status = 0;
    try {
        SnapFigures(figures);
        SpeedFigures(figures);
    } catch (const std::exception& e) {
        std::cerr << "bench_analysis: " << e.what() << "\n";
        status = 1;
    }
    figures.write();
    return status;
}
