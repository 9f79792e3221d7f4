/*
 * Draws two views of a play's timing errors from a copy of its PlayStats: bars counted by error
 * size, and points placed by song time. setStats replaces the copy and asks for a repaint, and the
 * paint methods work everything out again from it, so a resize needs no extra step. Both scale
 * errors by the outermost band limit, the last entry of bandsMs.
 */
#include "gui/play/ResultsCharts.h"

#include "gui/play/JudgementLook.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zuvalo::gui {
namespace {

const QColor kChartBackground(24, 24, 28);

// The x of an error (song ms) in a chart `width` wide spanning -reach..reach.
double ErrorX(double errorMs, double reach, double width) {
    // With a reach of 150 and a width of 300, -150 maps to 0, 0 to 150 and 150 to 300; reach must
    // not be zero.
    return (errorMs + reach) / (2 * reach) * width;
}

} // namespace

ErrorHistogram::ErrorHistogram(QWidget* parent)
    : QWidget(parent) {
    setMinimumSize(360, 140);
}

void ErrorHistogram::setStats(const play::PlayStats& stats) {
    m_stats = stats;
    update();
}

void ErrorHistogram::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kChartBackground);
    const double reach = m_stats.bandsMs.back();
    // With no outermost limit the background alone is drawn, which keeps ErrorX from dividing by
    // zero.
    if (reach <= 0) {
        return;
    }
    const double w = width();
    const double h = height() - 14;
    // The bands, outermost first so the inner ones lie over them.
    for (std::size_t band = m_stats.bandsMs.size(); band-- > 0;) {
        // Band indices double as judgement values, with any past 4 taking the Miss colour.
        QColor colour =
            JudgementColour(static_cast<play::Judgement>(std::min<std::size_t>(band, 4)));
        colour.setAlpha(40);
        const double limit = m_stats.bandsMs.at(band);
        painter.fillRect(QRectF(ErrorX(-limit, reach, w), 0,
                                ErrorX(limit, reach, w) - ErrorX(-limit, reach, w), h),
                         colour);
    }
    // max_element returns end() for an empty histogram, which must not be read.
    const std::size_t most =
        m_stats.histogram.empty()
            ? 0
            : *std::max_element(m_stats.histogram.begin(), m_stats.histogram.end());
    // When every bin is zero the loop is skipped, as bar heights are divided by the tallest count.
    for (std::size_t bin = 0; most > 0 && bin < m_stats.histogram.size(); ++bin) {
        const double from =
            m_stats.histogramFromMs + static_cast<double>(bin) * play::PlayStats::kBinMs;
        const double x0 = ErrorX(from, reach, w);
        const double x1 = ErrorX(from + play::PlayStats::kBinMs, reach, w);
        const double barHeight =
            h * static_cast<double>(m_stats.histogram[bin]) / static_cast<double>(most);
        painter.fillRect(QRectF(x0, h - barHeight, std::max(1.0, x1 - x0 - 1), barHeight),
                         QColor(230, 230, 230));
    }
    painter.setPen(QColor(255, 255, 255, 160));
    painter.drawLine(QPointF(ErrorX(0, reach, w), 0), QPointF(ErrorX(0, reach, w), h));
    painter.drawText(QRectF(0, h, w, 14), Qt::AlignLeft,
                     QStringLiteral("-%1 ms (early)").arg(reach));
    painter.drawText(QRectF(0, h, w, 14), Qt::AlignRight,
                     QStringLiteral("+%1 ms (late)").arg(reach));
}

ErrorScatter::ErrorScatter(QWidget* parent)
    : QWidget(parent) {
    setMinimumSize(360, 160);
}

void ErrorScatter::setStats(const play::PlayStats& stats) {
    m_stats = stats;
    update();
}

void ErrorScatter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kChartBackground);
    const double reach = m_stats.bandsMs.back();
    // These checks keep the divisions in xOf and yOf and the read of the densest bucket valid.
    if (m_stats.density.empty() || reach <= 0 || m_stats.densityBucketMs <= 0) {
        return;
    }
    const double w = width();
    const double h = height();
    const double fromMs = m_stats.densityFromMs;
    const double spanMs = static_cast<double>(m_stats.density.size()) * m_stats.densityBucketMs;
    const auto xOf = [&](double ms) {
        return (ms - fromMs) / spanMs * w;
    };
    const auto yOf = [&](double errorMs) {
        // Late errors go above the middle: with h 160 and reach 150, +150 lands at 6, 0 at 80 and
        // -150 at 154, leaving room for whole dots.
        return h / 2 - errorMs / reach * (h / 2 - 6);
    };
    const std::size_t densest = *std::max_element(m_stats.density.begin(), m_stats.density.end());
    for (std::size_t i = 0; densest > 0 && i < m_stats.density.size(); ++i) {
        const double x0 = xOf(fromMs + static_cast<double>(i) * m_stats.densityBucketMs);
        const double x1 = xOf(fromMs + static_cast<double>(i + 1) * m_stats.densityBucketMs);
        const double barHeight =
            h * static_cast<double>(m_stats.density[i]) / static_cast<double>(densest);
        painter.fillRect(QRectF(x0, h - barHeight, std::max(1.0, x1 - x0), barHeight),
                         QColor(60, 60, 70));
    }
    painter.setPen(QColor(255, 255, 255, 90));
    painter.drawLine(QPointF(0, yOf(0)), QPointF(w, yOf(0)));
    painter.setRenderHint(QPainter::Antialiasing);
    for (const play::ErrorPoint& point : m_stats.scatter) {
        const QColor colour = JudgementColour(point.judgement);
        const double x = xOf(point.noteMs);
        // No error means nothing to place vertically, so the cross sits at a fixed height near the
        // bottom.
        if (!point.errorMs) {
            painter.setPen(QPen(colour, 1.5));
            painter.drawLine(QPointF(x - 3, h - 9), QPointF(x + 3, h - 3));
            painter.drawLine(QPointF(x - 3, h - 3), QPointF(x + 3, h - 9));
            continue;
        }
        // An error beyond the reach is drawn at the edge instead of outside the chart.
        const double y = yOf(std::clamp(static_cast<double>(*point.errorMs), -reach, reach));
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(x, y), 2.5, 2.5);
    }
}

} // namespace zuvalo::gui
