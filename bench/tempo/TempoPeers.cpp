/*
 * Runs three third-party beat trackers over mono samples and turns each result into a tempo map of
 * at most one segment, in milliseconds and BPM. Two of them feed the audio in steps, collect beat
 * times and leave tempo and phase to GridFromBeats, which gives an empty map when the beats are
 * too few. The third takes the library's own BPM as it stands and derives only the phase from the
 * beats. Each call builds its own tracker, so no state passes between calls.
 */
#include "TempoPeers.h"

#include <aubio/aubio.h>
#include <dsp/onsets/DetectionFunction.h>
#include <dsp/tempotracking/TempoTrackV2.h>
#include <soundtouch/BPMDetect.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zuvalo::bench {
namespace {

constexpr unsigned kStep = 512;
constexpr unsigned kWindow = 1024;

} // namespace

TempoMap AubioTempo(const std::vector<float>& mono, int sampleRate) {
    aubio_tempo_t* tracker =
        new_aubio_tempo("default", kWindow, kStep, static_cast<uint_t>(sampleRate));
    fvec_t* in = new_fvec(kStep);
    fvec_t* out = new_fvec(1);
    std::vector<double> beats;
    for (std::size_t at = 0; at < mono.size(); at += kStep) {
        for (std::size_t i = 0; i < kStep; ++i) {
            // The last hop is filled up with zeros, because the tracker reads kStep samples on
            // each call.
            in->data[i] = at + i < mono.size() ? mono[at + i] : 0.0f;
        }
        aubio_tempo_do(tracker, in, out);
        if (out->data[0] != 0) {
            beats.push_back(static_cast<double>(aubio_tempo_get_last_ms(tracker)));
        }
    }
    del_fvec(out);
    del_fvec(in);
    del_aubio_tempo(tracker);
    return GridFromBeats(beats);
}

TempoMap QmTempo(const std::vector<float>& mono, int sampleRate) {
    DFConfig config{};
    config.stepSize = kStep;
    config.frameLength = kWindow;
    config.DFType = DF_COMPLEXSD;
    config.dbRise = 3;
    config.adaptiveWhitening = false;
    config.whiteningRelaxCoeff = -1;
    config.whiteningFloor = -1;
    DetectionFunction detection(config);
    std::vector<double> frame(kWindow);
    std::vector<double> values;
    // Only full windows are analysed, each overlapping the one before by half. Value i therefore
    // belongs to the window starting at sample i * kStep.
    for (std::size_t at = 0; at + kWindow <= mono.size(); at += kStep) {
        std::copy(mono.begin() + static_cast<std::ptrdiff_t>(at),
                  mono.begin() + static_cast<std::ptrdiff_t>(at + kWindow), frame.begin());
        values.push_back(detection.processTimeDomain(frame.data()));
    }
    // As its plugin does: the first two values and the trailing zeros dropped. Each beat is then
    // placed at the start of the window its value came from (the plugin places it two steps
    // earlier, some 23 ms before the beat).
    while (!values.empty() && values.back() <= 0) {
        values.pop_back();
    }
    // With fewer than three values, nothing would remain once the first two are skipped below.
    if (values.size() < 3) {
        return {};
    }
    const std::vector<double> df(values.begin() + 2, values.end());
    TempoTrackV2 tracker(static_cast<float>(sampleRate), kStep);
    std::vector<double> periods(df.size());
    std::vector<double> tempi;
    tracker.calculateBeatPeriod(df, periods, tempi);
    std::vector<double> steps;
    tracker.calculateBeats(df, periods, steps);
    std::vector<double> beats;
    for (const double step : steps) {
        // The 2 restores the skipped values: at 44100 Hz, step 10 is window 12, which starts at 12
        // * 512 samples, or about 139.3 ms.
        beats.push_back((step + 2) * kStep * 1000.0 / sampleRate);
    }
    return GridFromBeats(beats);
}

TempoMap SoundTouchTempo(const std::vector<float>& mono, int sampleRate) {
    soundtouch::BPMDetect detect(1, sampleRate);
    constexpr std::size_t kChunk = 4096;
    for (std::size_t at = 0; at < mono.size(); at += kChunk) {
        detect.inputSamples(mono.data() + at, static_cast<int>(std::min(kChunk, mono.size() - at)));
    }
    const double bpm = static_cast<double>(detect.getBpm());
    if (bpm <= 0) {
        return {};
    }
    // The call without arrays only asks for the count, which sizes the buffers for the second
    // call.
    const int count = detect.getBeats(nullptr, nullptr, 0);
    std::vector<float> positions(static_cast<std::size_t>(std::max(count, 0)));
    std::vector<float> strengths(positions.size());
    detect.getBeats(positions.data(), strengths.data(), count);
    // The phase: the strength-weighted mean angle of the beats on a circle of one beat.
    const double period = 60000.0 / bpm;
    // Summing vectors lets beats on either side of the wrap agree: with a 500 ms period, phases of
    // 490 and 10 average to 0, not 250.
    double x = 0;
    double y = 0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const double angle =
            2 * std::numbers::pi * static_cast<double>(positions[i]) * 1000.0 / period;
        x += static_cast<double>(strengths[i]) * std::cos(angle);
        y += static_cast<double>(strengths[i]) * std::sin(angle);
    }
    double phase = std::atan2(y, x) / (2 * std::numbers::pi) * period;
    // atan2 gives half a turn either way, so a phase of -10 ms at 120 BPM becomes 490 ms, the same
    // grid.
    if (phase < 0) {
        phase += period;
    }
    return {{phase, bpm, 4}};
}

} // namespace zuvalo::bench
