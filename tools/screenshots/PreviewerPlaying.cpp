#include "PreviewerPlaying.h"

#include "gui/previewer/Tplaybackfrm.h"
#include "stepdata/Lanes.h"
#include "stepdata/StepFile.h"
#include "stepdata/StepLine.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <cstdio>
#include <exception>

namespace zuvalo::gui {
namespace {

// How long the chart plays before the picture is taken: the first notes, released at once,
// have just reached the receptors.
constexpr int kShotAfterMs = 3300;

// A silent 16-bit stereo WAV file of `seconds`: the chart's music.
bool WriteSilentTrack(const QString& path, int seconds) {
    constexpr quint32 kRate = 44100;
    constexpr quint16 kChannels = 2;
    constexpr quint16 kBytesPerFrame = kChannels * 2;
    const quint32 dataBytes = kRate * kBytesPerFrame * static_cast<quint32>(seconds);
    QByteArray bytes;
    auto put32 = [&](quint32 value) {
        char le[4];
        qToLittleEndian(value, le);
        bytes.append(le, 4);
    };
    auto put16 = [&](quint16 value) {
        char le[2];
        qToLittleEndian(value, le);
        bytes.append(le, 2);
    };
    bytes.append("RIFF");
    put32(36 + dataBytes);
    bytes.append("WAVEfmt ");
    put32(16);
    put16(1); // PCM
    put16(kChannels);
    put32(kRate);
    put32(kRate * kBytesPerFrame);
    put16(kBytesPerFrame);
    put16(16);
    bytes.append("data");
    put32(dataBytes);
    bytes.append(QByteArray(static_cast<qsizetype>(dataBytes), '\0'));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A chart whose notes fall due every 150 ms from the start, walking across the lanes, with a
// chord now and then (two lines due together leave on consecutive ticks).
StepList Chart() {
    StepList chart;
    constexpr int kWalk[] = {0, 1, 2, 3, 4, 5, 4, 3, 1, 2, 0, 5};
    for (int i = 0; i < 24; ++i) {
        const int timeMs = 3050 + i * 150;
        chart.push_back(FormatStepLine(kLanes[static_cast<std::size_t>(kWalk[i % 12])], timeMs));
        if (i % 5 == 2) {
            chart.push_back(
                FormatStepLine(kLanes[static_cast<std::size_t>(kWalk[(i + 6) % 12])], timeMs));
        }
    }
    return chart;
}

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

bool SavePreviewerPlaying(Tplaybackfrm& previewer, const QString& file, const SaveWindow& save) {
    QTemporaryDir dir;
    const QString track = dir.filePath(QStringLiteral("track.wav"));
    const QString chart = dir.filePath(QStringLiteral("chart.zvl"));
    try {
        if (!dir.isValid() || !WriteSilentTrack(track, 8)) {
            throw std::runtime_error("cannot write the chart's track");
        }
        SaveStepFile(Chart(), QFile::encodeName(chart).toStdString());
        previewer.previewer().LoadStepFile(QFile::encodeName(chart).toStdString());
        previewer.previewer().LoadTrackFile(QFile::encodeName(track).toStdString());
        previewer.Button3Click();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cannot play a chart in the previewer: %s\n", error.what());
        return false;
    }
    Wait(kShotAfterMs);
    const bool saved = save(previewer, file);
    previewer.close();
    return saved;
}

} // namespace zuvalo::gui
