// Playing slower: how much of one core the stretching takes while playing, how long play()
// takes until the position moves, and how far the position is from the song time being heard
// (clicks of a track found in what the sound server's sink plays), pitch kept (Rubber Band)
// beside tape speed and the music's own speed in the same run.
#include "BenchSupport.h"
#include "media/AudioPlayer.h"
#include "media/Decoder.h"
#include "media/StretchStage.h"
#include "media/Stretcher.h"
#include "sink/FrameIndexSignal.h"
#include "sink/MonitorCapture.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>

using namespace zuvalo;
using namespace zuvalo::bench;

namespace {

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Percent of one core the stage takes while its output plays: the CPU time to make all of the
// 30 s song's output, over how long that output lasts.
double CpuPercent(Stretcher& stretcher, std::int64_t num, std::int64_t den) {
    const auto decoder = OpenDecoder(FixtureDir() + "/song30.wav");
    StretchStage stage(*decoder, stretcher);
    std::vector<float> block(2 * 1024);
    const double start = ThreadCpuSeconds();
    stage.start(0, num, den);
    std::int64_t made = 0;
    for (std::size_t got = 0; (got = stage.produce(block.data(), 1024)) > 0;) {
        made += static_cast<std::int64_t>(got);
    }
    const double cpu = ThreadCpuSeconds() - start;
    return cpu / (static_cast<double>(made) / decoder->sampleRate()) * 100;
}

// From play() until the position has moved past where it started, in ms, at the `plays`th play
// of a freshly opened file (the first slowed play with the pitch kept also makes its engine).
double PlayToMovingMs(std::int64_t num, std::int64_t den, bool keepPitch, int plays) {
    const SteadyMonotonicClock clock;
    AudioPlayer player(CreateSystemAudioOutput(clock), clock,
                       [](const std::string& f) { return OpenDecoder(f); });
    player.setFileName(FixtureDir() + "/song30.wav");
    player.open();
    player.setPlaybackSpeed(num, den, keepPitch);
    double ms = 0;
    for (int play = 0; play < plays; ++play) {
        player.seek(5000);
        const auto start = Clock::now();
        player.play();
        while (player.position() <= 5000 && SecondsSince(start) < 2) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ms = SecondsSince(start) * 1000;
        player.stop();
    }
    return ms;
}

// The click track: a short burst every kClickGapMs of song time from kFirstClickMs on, silence
// between, kClickSongSeconds long, written at `rate` Hz when missing.
constexpr int kClickSongSeconds = 20;
constexpr int kFirstClickMs = 500;
constexpr int kClickGapMs = 100;
constexpr int kClickFrames = 48;

std::string ClickTrack(int rate) {
    const std::string path = FixtureDir() + "/clicks-" + std::to_string(kClickGapMs) + "ms-" +
                             std::to_string(rate) + ".wav";
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::filesystem::create_directories(FixtureDir());
    const std::int64_t frames = std::int64_t{rate} * kClickSongSeconds;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(2 * frames), 0);
    for (std::int64_t ms = kFirstClickMs; ms < kClickSongSeconds * 1000 - 200; ms += kClickGapMs) {
        const std::int64_t at = ms * rate / 1000;
        for (std::int64_t i = 0; i < kClickFrames; ++i) {
            const auto value = static_cast<std::int16_t>((i / 6) % 2 == 0 ? 20000 : -20000);
            samples[static_cast<std::size_t>(2 * (at + i))] = value;
            samples[static_cast<std::size_t>(2 * (at + i) + 1)] = value;
        }
    }
    {
        std::ofstream out(path + ".part", std::ios::binary);
        const auto put = [&out](std::uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) {
                out.put(static_cast<char>(value >> (8 * i) & 0xFF));
            }
        };
        const auto dataBytes = static_cast<std::uint32_t>(frames * 4);
        out << "RIFF";
        put(36 + dataBytes, 4);
        out << "WAVEfmt ";
        put(16, 4);
        put(1, 2);
        put(2, 2);
        put(static_cast<std::uint32_t>(rate), 4);
        put(static_cast<std::uint32_t>(rate) * 4, 4);
        put(4, 2);
        put(16, 2);
        out << "data";
        put(dataBytes, 4);
        for (const std::int16_t sample : samples) {
            put(static_cast<std::uint16_t>(sample), 2);
        }
    }
    std::filesystem::rename(path + ".part", path);
    return path;
}

// Where each click starts in a capture: the first sample at a third of the loudest one's level,
// at least 60 ms after the start of the click before (the clicks are 100 ms of song time apart;
// a filter's ringing before a click stays far below that level).
std::vector<std::int64_t> ClickOnsets(const std::vector<std::int16_t>& left, int rate) {
    int loudest = 0;
    for (const std::int16_t sample : left) {
        loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
    }
    std::vector<std::int64_t> onsets;
    const auto apart = static_cast<std::int64_t>(rate) * 60 / 1000;
    for (std::size_t i = 0; i < left.size() && loudest > 1000; ++i) {
        const auto at = static_cast<std::int64_t>(i);
        if (std::abs(static_cast<int>(left[i])) * 3 >= loudest &&
            (onsets.empty() || at - onsets.back() >= apart)) {
            onsets.push_back(at);
        }
    }
    return onsets;
}

// Plays the click track at `num`/`den` of its speed to the sink and compares, for each click
// heard, the player's position when the sink played its start with the click's song time: the
// p99 of the differences' size (the figure), their median, and the p99 of their distance from
// the median (in song ms).
// Returns false when nothing could be measured.
bool ClickOffsets(std::int64_t num, std::int64_t den, bool keepPitch, const std::string& key,
                  Figures& figures) {
    MonitorCapture capture;
    if (!capture.connect()) {
        return false;
    }
    capture.keepLeftChannel();
    const int rate = capture.rate();
    const SteadyMonotonicClock clock;
    AudioPlayer player(CreateSystemAudioOutput(clock), clock,
                       [](const std::string& f) { return OpenDecoder(f); });
    player.setFileName(ClickTrack(rate));
    player.open();
    player.setPlaybackSpeed(num, den, keepPitch);
    if (!capture.start()) {
        return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    player.play();
    const double seconds =
        kClickSongSeconds * static_cast<double>(den) / static_cast<double>(num) - 0.3;
    const auto readings = Poll([&] { return player.positionFrames() / player.sampleRate() * 1000; },
                               seconds, start, [] {}, 2000);
    player.stop();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    capture.stop();
    // Music that came late to the output (a machine too busy) shows as a few wild offsets.
    figures.set("rate.underruns." + key, static_cast<double>(player.underruns()));

    // The capture frame the sink played at each reading, from the server's raw reports where
    // there are any (as the 1x timing figure takes them).
    const auto& samples =
        capture.rawClockSamples().size() >= 2 ? capture.rawClockSamples() : capture.clockSamples();
    std::vector<ClockPoint> sinkClock;
    for (const auto& sample : samples) {
        sinkClock.push_back(
            {std::chrono::duration<double>(sample.t - start).count(), sample.captureFrame});
    }
    std::vector<double> times;
    for (const Reading& r : readings) {
        times.push_back(r.t);
    }
    const std::vector<double> frames = SinkFramesAt(sinkClock, times, rate, 0.25);
    std::vector<std::pair<double, double>> positionAtFrame; // capture frame, position (song ms)
    for (std::size_t i = 0; i < readings.size(); ++i) {
        if (!std::isnan(frames[i]) && readings[i].t >= 0.1 &&
            (positionAtFrame.empty() || frames[i] > positionAtFrame.back().first)) {
            positionAtFrame.emplace_back(frames[i], readings[i].value);
        }
    }

    std::vector<double> offsets;
    std::vector<double> clickTimes;
    const double nearEnough = rate * 0.02; // readings at most 20 ms apart around a click
    for (const std::int64_t onset : ClickOnsets(capture.leftChannel(), rate)) {
        const auto after = std::lower_bound(
            positionAtFrame.begin(), positionAtFrame.end(), static_cast<double>(onset),
            [](const std::pair<double, double>& p, double frame) { return p.first < frame; });
        if (after == positionAtFrame.begin() || after == positionAtFrame.end() ||
            after->first - (after - 1)->first > nearEnough) {
            continue;
        }
        const auto& [f0, p0] = *(after - 1);
        const auto& [f1, p1] = *after;
        const double position = p0 + (p1 - p0) * (static_cast<double>(onset) - f0) / (f1 - f0);
        const double n = std::round((position - kFirstClickMs) / kClickGapMs);
        if (n < 0) {
            continue;
        }
        clickTimes.push_back(kFirstClickMs + n * kClickGapMs);
        offsets.push_back(position - clickTimes.back());
    }
    std::cout << "  " << key << ": " << offsets.size() << " clicks heard against the position ("
              << ClickOnsets(capture.leftChannel(), rate).size() << " in the capture of "
              << capture.leftChannel().size() << " frames, " << positionAtFrame.size()
              << " readings placed on it)\n";
    if (offsets.size() < 10) {
        std::cerr << "  too few clicks found in the capture of " << capture.sinkName() << "\n";
        return false;
    }
    const double median = Percentile(offsets, 0.5);
    std::vector<double> sizes;
    std::vector<double> spread;
    for (const double offset : offsets) {
        sizes.push_back(std::abs(offset));
        spread.push_back(std::abs(offset - median));
    }
    figures.set("rate.offset_p99_ms." + key, Percentile(sizes, 0.99));
    figures.set("rate.offset_max_ms." + key, *std::max_element(sizes.begin(), sizes.end()));
    figures.set("rate.offset_median_ms." + key, median);
    figures.set("rate.offset_spread_p99_ms." + key, Percentile(spread, 0.99));
    const char* dir = std::getenv("ZUVALO_BENCH_DIR");
    std::ofstream csv(std::string(dir != nullptr ? dir : ".") + "/rate-offsets." + key + ".csv");
    csv << "song_ms,offset_ms\n";
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        csv << clickTimes[i] << "," << offsets[i] << "\n";
    }
    return true;
}

} // namespace

int main() {
    Figures figures("bench_rate");
    try {
        std::cout << "== stretching 30 s of stereo 44.1 kHz music\n";
        const auto keep = CreatePitchKeepingStretcher(44100);
        const auto tape = CreateTapeStretcher();
        figures.set("rate.cpu_pct_one_core.keep_pitch", CpuPercent(*keep, 1, 2));
        figures.set("rate.cpu_pct_one_core.keep_pitch.0_75x", CpuPercent(*keep, 3, 4));
        figures.set("rate.cpu_pct_one_core.tape", CpuPercent(*tape, 1, 2));
        std::cout << "== play() until the position moves, from 5 s into the song\n";
        figures.set("rate.play_to_moving_ms.keep_pitch.first", PlayToMovingMs(1, 2, true, 1));
        figures.set("rate.play_to_moving_ms.keep_pitch", PlayToMovingMs(1, 2, true, 2));
        figures.set("rate.play_to_moving_ms.tape", PlayToMovingMs(1, 2, false, 2));
        figures.set("rate.play_to_moving_ms.1x", PlayToMovingMs(1, 1, true, 2));
        std::cout << "== clicks heard at the sink's monitor against the position, in song ms\n";
        bool heard = ClickOffsets(1, 1, true, "1x", figures);
        heard = ClickOffsets(1, 2, true, "0_5x.keep_pitch", figures) && heard;
        heard = ClickOffsets(3, 4, true, "0_75x.keep_pitch", figures) && heard;
        heard = ClickOffsets(1, 2, false, "0_5x.tape", figures) && heard;
        if (!heard) {
            figures.write();
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "bench_rate: " << e.what() << "\n";
        figures.write();
        return 1;
    }
    figures.write();
    return 0;
}
