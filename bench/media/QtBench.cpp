// The same playback figures for Qt Multimedia's QMediaPlayer (a baseline), polled on the UI
// thread between turns of its event loop. It reports no device pace, so it has no slope figure.
#include "MidiWriter.h"
#include "QtSupport.h"

#include <QAudioOutput>
#include <QGuiApplication>

#include <iostream>

using namespace zuvalo::bench;

namespace {

const std::string kPrefix = "peer.qt.";

void Measure(const std::string& format, const std::string& file, Figures& figures,
             std::vector<double>& startTimes) {
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    // Load returns -1 both for media Qt rejects and when its 10 s run out; either way this format
    // adds no figures and no start time.
    if (Load(player, file) < 0) {
        std::cout << "  " << format << ": cannot load (" << player.errorString().toStdString()
                  << ")\n";
        return;
    }
    const auto start = Clock::now();
    player.play();
    // Spinning rather than sleeping keeps Qt's events moving on this thread while it waits. After
    // 3 s the wait gives up, and the time spent still goes in as a start time.
    while (player.position() <= 0 && SecondsSince(start) < 3) {
        Spin();
    }
    startTimes.push_back(SecondsSince(start) * 1000);
    // Keeps the first 200 ms after play() out of the residual and stall figures.
    while (SecondsSince(start) < 0.2) {
        Spin();
    }
    const auto ms = Poll([&] { return static_cast<double>(player.position()); }, 3.0, start, Spin);
    player.stop();
    figures.set(kPrefix + "position.residual_p99_ms." + format, ResidualP99(ms));
    figures.set(kPrefix + "position.max_stall_ms." + format, MaxStallMs(ms));
    // The names without a format keep the worst value over the formats measured.
    figures.worst(kPrefix + "position.residual_p99_ms", ResidualP99(ms));
    figures.worst(kPrefix + "position.max_stall_ms", MaxStallMs(ms));
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QGuiApplication is constructed, since that picks the platform plugin;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Figures figures("bench_media_qt");
    const std::string dir = FixtureDir();
    MidiWriter::save(dir + "/song30.mid", SteadySong(30));
    MidiWriter::save(dir + "/six-seconds.mid", SixSecondSong());

    std::vector<double> startTimes;
    for (const std::string format : {"wav", "ogg", "mp3", "mid"}) {
        std::cout << "== Qt playing song30." << format << "\n";
        Measure(format, dir + "/song30." + format, figures, startTimes);
    }
    if (!startTimes.empty()) {
        figures.set(kPrefix + "play_to_moving_ms", Percentile(startTimes, 0.5));
    }
    for (const std::string format : {"wav", "ogg", "mp3", "mid"}) {
        // A new player for each file keeps earlier sources out of the opening time. A file that
        // fails to load leaves its figure unset.
        QMediaPlayer player;
        QAudioOutput output;
        player.setAudioOutput(&output);
        const double ms = Load(player, dir + "/song600." + format);
        if (ms >= 0) {
            figures.set(kPrefix + "open_ms." + format + "_600s", ms);
        }
    }
    {
        QMediaPlayer player;
        QAudioOutput output;
        player.setAudioOutput(&output);
        if (Load(player, dir + "/six-seconds.mid") >= 0) {
            // A player that held the first tempo throughout would report 6240 / 960 = 6.5 s, an
            // error of 500 ms.
            figures.set(kPrefix + "midi_length_error_ms",
                        std::abs(static_cast<double>(player.duration()) - 6000));
        }
    }
    figures.write();
    return 0;
}
