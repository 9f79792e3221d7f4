#pragma once

// What the Qt Multimedia benchmarks share: turning the event loop, and loading a file.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QUrl>

namespace zuvalo::bench {

inline void Spin() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Sets the source and waits until it is loaded; returns the time taken in ms, or -1.
inline double Load(QMediaPlayer& player, const std::string& file) {
    const auto start = Clock::now();
    player.setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
    while (SecondsSince(start) < 10) {
        Spin();
        const auto status = player.mediaStatus();
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
            return SecondsSince(start) * 1000;
        }
        if (status == QMediaPlayer::InvalidMedia) {
            return -1;
        }
    }
    return -1;
}

} // namespace zuvalo::bench
