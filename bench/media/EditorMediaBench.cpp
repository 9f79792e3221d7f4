// The chart editor's media figures: how long the outline of a 600 s mp3 takes (beside decoding
// it alone, in the same run), and how far from their notes' frames the assist ticks reach the
// sound server's sink, read from a recording of its monitor while the real player plays.
#include "BenchSupport.h"
#include "TimingBench.h"
#include "media/AudioPlayer.h"
#include "media/Decoder.h"
#include "media/TickMixer.h"
#include "media/Waveform.h"
#include "sink/MonitorCapture.h"
#include "sink/TickOffsets.h"

#include <atomic>
#include <iostream>

using namespace zuvalo;
using namespace zuvalo::bench;

namespace {

void WaveformFigures(Figures& figures) {
    const std::string path = FixtureDir() + "/song600.mp3";
    std::cout << "== the outline of a 600 s mp3 at 10 ms per bucket\n";
    const double decodeMs = BestMs([&] {
        const auto decoder = OpenDecoder(path);
        std::vector<float> block(8192 * static_cast<std::size_t>(decoder->channels()));
        while (decoder->read(block.data(), 8192) > 0) {
        }
    });
    std::size_t buckets = 0;
    const double waveformMs = BestMs([&] {
        const std::atomic<bool> cancel{false};
        buckets = ComputeWaveform(path, 10, cancel).low.size();
    });
    std::cout << "  " << buckets << " buckets\n";
    figures.set("editor.waveform_decode_only_ms.600s_mp3", decodeMs);
    figures.set("editor.waveform_ms.600s_mp3", waveformMs);
    figures.set("editor.waveform_vs_decode_only", waveformMs / decodeMs);
}

// Plays the frame-index track with ticks at uneven song times and finds each tick in the
// monitor's recording.
int TickFigures(Figures& figures) {
    MonitorCapture capture;
    if (!capture.connect()) {
        return 1;
    }
    const SteadyMonotonicClock clock;
    AudioPlayer player(CreateSystemAudioOutput(clock), clock,
                       [](const std::string& f) { return OpenDecoder(f); });
    std::vector<std::int32_t> times;
    for (std::int32_t i = 0; i < 24; ++i) {
        times.push_back(300 + 237 * i + i * i % 11);
    }
    player.setFileName(TimingTrack(capture.rate()));
    player.open();
    player.setTickTimes(times);
    std::cout << "== ticks through the player to " << capture.sinkName() << ".monitor\n";
    if (!capture.start()) {
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    player.play();
    std::this_thread::sleep_for(std::chrono::milliseconds(times.back() + 500));
    player.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    capture.stop();

    std::vector<std::int64_t> frames;
    for (const std::int32_t ms : times) {
        frames.push_back(FrameForMs(ms, player.sampleRate()));
    }
    const auto offsets =
        TickOffsets(capture.reader().segments(), frames, player.sampleRate() / 100);
    double worst = 0;
    int unheard = 0;
    for (const auto& offset : offsets) {
        if (offset) {
            worst = std::max(worst, static_cast<double>(std::llabs(*offset)));
        } else {
            ++unheard;
        }
    }
    std::cout << "  " << times.size() - static_cast<std::size_t>(unheard) << " of " << times.size()
              << " ticks found\n";
    figures.set("editor.ticks_unheard", unheard);
    // An unheard tick counts as off by more than anything measured.
    figures.set("editor.tick_offset_max_frames",
                unheard > 0 ? static_cast<double>(player.sampleRate()) : worst);
    return 0;
}

} // namespace

int main() {
    Figures figures("bench_editor_media");
    int status = 0;
    try {
        WaveformFigures(figures);
        status = TickFigures(figures);
    } catch (const std::exception& e) {
        std::cerr << "bench_editor_media: " << e.what() << "\n";
        status = 1;
    }
    figures.write();
    return status;
}
