#pragma once

#include "play/PlayStats.h"

#include <QWidget>

namespace zuvalo::gui {

// The results' histogram: the errors in 4 ms bins across the outermost window, the windows'
// bands behind them (each judgement's colour, Perfect innermost), 0 marked. UI thread.
class ErrorHistogram final : public QWidget {
    Q_OBJECT
public:
    explicit ErrorHistogram(QWidget* parent = nullptr);
    void setStats(const play::PlayStats& stats);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    play::PlayStats m_stats;
};

// The results' scatter: each note's error against its song time, over the chart's note density
// (grey columns); misses as crosses along the bottom edge. UI thread.
class ErrorScatter final : public QWidget {
    Q_OBJECT
public:
    explicit ErrorScatter(QWidget* parent = nullptr);
    void setStats(const play::PlayStats& stats);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    play::PlayStats m_stats;
};

} // namespace zuvalo::gui
