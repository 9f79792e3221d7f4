// How far Qt Multimedia's QMediaPlayer::position() is from the sound device's over 30 s of
// play (see TimingBench.h), polled on the UI thread between turns of its event loop.
#include "QtSupport.h"
#include "TimingBench.h"

#include <QAudioOutput>
#include <QGuiApplication>

using namespace zuvalo::bench;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Figures figures("bench_timing_qt");
    MonitorCapture capture;
    if (!capture.connect()) {
        return 1;
    }
    QMediaPlayer player;
    QAudioOutput output;
    player.setAudioOutput(&output);
    int status = 1;
    if (Load(player, TimingTrack(capture.rate())) < 0) {
        std::cerr << "bench_timing_qt: cannot load: " << player.errorString().toStdString() << "\n";
    } else {
        std::cout << "== Qt Multimedia, 30 s of the frame-index track\n";
        status = RunTiming(capture,
                           {"qt", [&] { player.play(); },
                            [&] { return static_cast<double>(player.position()); },
                            [&] { player.stop(); }, Spin},
                           figures);
    }
    figures.write();
    return status;
}
