#pragma once

// What the Qt Multimedia benchmarks share: turning the event loop, and loading a file.
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QMediaPlayer>
#include <QUrl>

namespace zuvalo::bench {

inline void spin() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

// Sets the source and waits until it is loaded; returns the time taken in ms, or -1.
inline double load(QMediaPlayer& player, const std::string& file) {
    const auto start = Clock::now();
    player.setSource(QUrl::fromLocalFile(QString::fromStdString(file)));
    while (secondsSince(start) < 10) {
        spin();
        const auto status = player.mediaStatus();
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia) {
            return secondsSince(start) * 1000;
        }
        if (status == QMediaPlayer::InvalidMedia) {
            return -1;
        }
    }
    return -1;
}

} // namespace zuvalo::bench
