// Music files: decoding them whole without any sound output, the onset cache, and the --tempo
// command's output and exit codes.
#include "analysis/MusicSamples.h"
#include "analysis/OnsetCache.h"
#include "app/TempoCommand.h"
#include "base/Error.h"
#include "fakes/RenderedHits.h"
#include "fakes/SoundFiles.h"
#include "fakes/TempFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

using namespace zuvalo;
using namespace zuvalo::analysis;

namespace {

constexpr int kRate = 44100;

// A 12-second track of 128 BPM beats from 250 ms, written as a WAV file.
std::string BeatFile(const fakes::TempFiles& files, const std::string& name) {
    std::vector<float> track(static_cast<std::size_t>(12 * kRate), 0.0F);
    fakes::AddBeats(track, kRate, 128, 250, 12000, fakes::NoiseHit(kRate));
    const std::string path = files.path(name);
    fakes::WriteWave(path, track, kRate);
    return path;
}

// What a command printed on a stream.
class Captured {
public:
    Captured()
        : m_file(std::tmpfile()) {}
    ~Captured() { std::fclose(m_file); }
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    std::FILE* file() const { return m_file; }
    std::string text() const {
        std::rewind(m_file);
        std::string text;
        for (int c = std::fgetc(m_file); c != EOF; c = std::fgetc(m_file)) {
            text += static_cast<char>(c);
        }
        return text;
    }

private:
    std::FILE* m_file;
};

TEST(DecodeMusic, WholeFileMixedDown) {
    const MusicSamples stereo = DecodeMusic(fakes::Fixture("tone.wav")); // 1.5 s, stereo
    EXPECT_EQ(stereo.sampleRate, 44100);
    EXPECT_EQ(stereo.mono.size(), 66150U);
    EXPECT_NEAR(stereo.durationMs(), 1500.0, 0.01);
    const MusicSamples mp3 = DecodeMusic(fakes::Fixture("ten-seconds.mp3"));
    EXPECT_EQ(mp3.sampleRate, 44100);
    EXPECT_NEAR(mp3.durationMs(), 10000.0, 1.0);
    // A 440 Hz tone at -6 dB: the mix-down keeps its level.
    const float peak = *std::max_element(stereo.mono.begin(), stereo.mono.end());
    EXPECT_NEAR(peak, 0.5F, 0.02F);
}

TEST(DecodeMusic, ErrorsAndCancel) {
    EXPECT_THROW(DecodeMusic("/nonexistent/song.wav"), Error);
    const fakes::TempFiles files;
    EXPECT_THROW(DecodeMusic(files.write("notes.wav", {'n', 'o', 't', 'e', 's', '\n'})), Error);
    const std::atomic<bool> cancel{true};
    const MusicSamples cancelled = DecodeMusic(fakes::Fixture("ten-seconds.mp3"), &cancel);
    EXPECT_TRUE(cancelled.mono.empty());
    EXPECT_EQ(cancelled.sampleRate, 0);
}

TEST(OnsetCache, OncePerFileUntilItChanges) {
    const fakes::TempFiles files;
    const std::string path = BeatFile(files, "beats.wav");
    OnsetCache cache;
    EXPECT_EQ(cache.cached(path), nullptr);

    // Two workers asking at once share one search.
    std::shared_ptr<const MusicOnsets> first;
    std::shared_ptr<const MusicOnsets> second;
    std::thread other([&] { second = cache.onsets(path); });
    first = cache.onsets(path);
    other.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(cache.cached(path), first);
    // 26 beats and 26 off-beats, the last cut short by the end of the track.
    EXPECT_NEAR(static_cast<double>(first->onsets.size()), 52, 1);
    EXPECT_NEAR(first->durationMs, 12000, 0.1);

    // The file rewritten (another length): found again.
    std::vector<float> shorter(static_cast<std::size_t>(2 * kRate), 0.0F);
    fakes::PlaceHit(shorter, fakes::NoiseHit(kRate), 4410, 0.5F);
    fakes::WriteWave(path, shorter, kRate);
    EXPECT_EQ(cache.cached(path), nullptr);
    const auto again = cache.onsets(path);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->onsets.size(), 1U);

    // Cancelled: nothing kept. A file that cannot be read: the decoder's error.
    const std::atomic<bool> cancel{true};
    const std::string other2 = BeatFile(files, "other.wav");
    EXPECT_EQ(cache.onsets(other2, &cancel), nullptr);
    EXPECT_EQ(cache.cached(other2), nullptr);
    EXPECT_THROW(cache.onsets(files.path("missing.wav")), Error);
}

// The cache holds kKeptFiles files and drops the one asked for least recently: the ninth file
// asked for pushes out the first, while asking again for the second kept it.
TEST(OnsetCache, DropsTheLeastRecentlyAskedForBeyondItsLimit) {
    const fakes::TempFiles files;
    std::vector<std::string> paths;
    for (std::size_t k = 0; k <= OnsetCache::kKeptFiles; ++k) {
        std::vector<float> track(static_cast<std::size_t>(kRate / 2), 0.0F);
        fakes::PlaceHit(track, fakes::NoiseHit(kRate), 4410, 0.5F);
        paths.push_back(files.path("hit" + std::to_string(k) + ".wav"));
        fakes::WriteWave(paths.back(), track, kRate);
    }
    OnsetCache cache;
    for (std::size_t k = 0; k < OnsetCache::kKeptFiles; ++k) {
        ASSERT_NE(cache.onsets(paths[k]), nullptr);
    }
    for (std::size_t k = 0; k < OnsetCache::kKeptFiles; ++k) {
        EXPECT_NE(cache.cached(paths[k]), nullptr) << "file " << k << " of a full cache";
    }
    ASSERT_NE(cache.onsets(paths[1]), nullptr); // now the most recent; the first is the oldest
    ASSERT_NE(cache.onsets(paths.back()), nullptr);
    EXPECT_EQ(cache.cached(paths[0]), nullptr);
    for (std::size_t k = 1; k <= OnsetCache::kKeptFiles; ++k) {
        EXPECT_NE(cache.cached(paths[k]), nullptr) << "file " << k;
    }
}

// The one segment printed: first beat, tempo, beats a bar.
struct PrintedSegment {
    double beatMs = 0;
    double bpm = 0;
    int beatsPerBar = 0;
};
std::optional<PrintedSegment> OneSegment(const std::string& text) {
    PrintedSegment segment;
    char end = 0;
    if (std::sscanf(text.c_str(), "%lf %lf %d%c", &segment.beatMs, &segment.bpm,
                    &segment.beatsPerBar, &end) != 4 ||
        end != '\n' || text.find('\n') != text.size() - 1) {
        return std::nullopt;
    }
    return segment;
}

// A chart of `count` notes at `bpm` from `firstMs` on.
std::string Chart(const fakes::TempFiles& files, const std::string& name, double bpm,
                  double firstMs, int count) {
    const std::string path = files.path(name);
    std::ofstream chart(path);
    for (int k = 0; k < count; ++k) {
        chart << "AXYB"[k % 4] << ' ' << std::lround(firstMs + k * 60000.0 / bpm) << "\r\n";
    }
    chart << "not a note\r\n";
    return path;
}

TEST(TempoCommand, PrintsTheMapInTempoFileForm) {
    const fakes::TempFiles files;
    const std::string music = BeatFile(files, "beats.wav");
    Captured out;
    Captured err;
    EXPECT_EQ(app::TempoCommand(music, "", out.file(), err.file()), 0);
    const auto found = OneSegment(out.text());
    ASSERT_TRUE(found.has_value()) << out.text();
    EXPECT_NEAR(found->beatMs, 250, 0.25);
    EXPECT_NEAR(found->bpm, 128, 0.05);
    EXPECT_EQ(found->beatsPerBar, 4);
    EXPECT_EQ(err.text(), "");
}

TEST(TempoCommand, ChartNotesChooseAmongTheCandidates) {
    const fakes::TempFiles files;
    const std::string music = BeatFile(files, "beats.wav");
    const std::string silence = files.path("silence.wav");
    fakes::WriteWave(silence, std::vector<float>(static_cast<std::size_t>(12 * kRate), 0.0F),
                     kRate);
    struct Case {
        const char* name;
        std::string music;
        std::string chart;
        double bpm;
        double beatMs; // a line of the grid
    } cases[] = {
        // Notes on every beat agree with the music's map.
        {"agree", music, Chart(files, "every.zvl", 128, 262, 20), 128, 250},
        // Notes on every other beat: the music's candidate at half its tempo, on its beats.
        {"notes at half tempo", music, Chart(files, "half.zvl", 64, 262, 16), 64, 250},
        // Music with no steady beat: the notes' own map.
        {"notes alone", silence, Chart(files, "alone.zvl", 100, 500, 24), 100, 500},
    };
    for (const Case& c : cases) {
        Captured out;
        Captured err;
        EXPECT_EQ(app::TempoCommand(c.music, c.chart, out.file(), err.file()), 0) << c.name;
        const auto found = OneSegment(out.text());
        ASSERT_TRUE(found.has_value()) << c.name << ": " << out.text() << err.text();
        EXPECT_NEAR(found->bpm, c.bpm, 0.05) << c.name;
        const double period = 60000.0 / found->bpm;
        EXPECT_LT(std::abs(std::remainder(found->beatMs - c.beatMs, period)), 1.0) << c.name;
    }
}

TEST(TempoCommand, RefusesWithOneLine) {
    const fakes::TempFiles files;
    const std::string silence = files.path("silence.wav");
    fakes::WriteWave(silence, std::vector<float>(static_cast<std::size_t>(3 * kRate), 0.0F), kRate);
    const std::string music = BeatFile(files, "beats.wav");
    struct Case {
        std::string music;
        std::string chart;
        std::string says;
    } cases[] = {
        {silence, "", "no steady beat found"},
        {files.path("missing.wav"), "", "Cannot find the music file"},
        {fakes::Fixture("truncated.wav"), "", "truncated.wav"},
        {music, files.path("missing.zvl"), "Cannot open file"},
    };
    for (const Case& c : cases) {
        Captured out;
        Captured err;
        EXPECT_EQ(app::TempoCommand(c.music, c.chart, out.file(), err.file()), 1) << c.says;
        EXPECT_EQ(out.text(), "");
        const std::string message = err.text();
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        EXPECT_EQ(message.rfind("zuvalo-stepgen: ", 0), 0U) << message;
    }
}

TEST(TempoCommand, FormatsEachSegmentOnALine) {
    EXPECT_EQ(app::FormatTempoSegments({{1234.56, 128, 4}, {60000.004, 140.0004, 3}}),
              "1234.56 128.000 4\n60000.004 140.0004 3\n");
    EXPECT_EQ(app::FormatTempoSegments({}), "");
}

} // namespace
