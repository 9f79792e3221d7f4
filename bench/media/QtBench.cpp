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

void measure(const std::string& format, const std::string& file, Figures& figures,
             std::vector<double>& startTimes) {
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    if (load(player, file) < 0) {
        std::cout << "  " << format << ": cannot load (" << player.errorString().toStdString()
                  << ")\n";
        return;
    }
    const auto start = Clock::now();
    player.play();
    while (player.position() <= 0 && secondsSince(start) < 3) {
        spin();
    }
    startTimes.push_back(secondsSince(start) * 1000);
    while (secondsSince(start) < 0.2) {
        spin();
    }
    const auto ms = poll([&] { return static_cast<double>(player.position()); }, 3.0, start, spin);
    player.stop();
    figures.set(kPrefix + "position.residual_p99_ms." + format, residualP99(ms));
    figures.set(kPrefix + "position.max_stall_ms." + format, maxStallMs(ms));
    figures.worst(kPrefix + "position.residual_p99_ms", residualP99(ms));
    figures.worst(kPrefix + "position.max_stall_ms", maxStallMs(ms));
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Figures figures("bench_media_qt");
    const std::string dir = fixtureDir();
    MidiWriter::save(dir + "/song30.mid", steadySong(30));
    MidiWriter::save(dir + "/six-seconds.mid", sixSecondSong());

    std::vector<double> startTimes;
    for (const std::string format : {"wav", "ogg", "mp3", "mid"}) {
        std::cout << "== Qt playing song30." << format << "\n";
        measure(format, dir + "/song30." + format, figures, startTimes);
    }
    if (!startTimes.empty()) {
        figures.set(kPrefix + "play_to_moving_ms", percentile(startTimes, 0.5));
    }
    for (const std::string format : {"wav", "ogg", "mp3", "mid"}) {
        QMediaPlayer player;
        QAudioOutput output;
        player.setAudioOutput(&output);
        const double ms = load(player, dir + "/song600." + format);
        if (ms >= 0) {
            figures.set(kPrefix + "open_ms." + format + "_600s", ms);
        }
    }
    {
        QMediaPlayer player;
        QAudioOutput output;
        player.setAudioOutput(&output);
        if (load(player, dir + "/six-seconds.mid") >= 0) {
            figures.set(kPrefix + "midi_length_error_ms",
                        std::abs(static_cast<double>(player.duration()) - 6000));
        }
    }
    figures.write();
    return 0;
}
