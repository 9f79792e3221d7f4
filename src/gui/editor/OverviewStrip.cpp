/*
 * Draws the song as rows of note density with the visible part outlined, and scrolls the timeline
 * when clicked or dragged. Painting and mouse handling both go through model(), so a click is read
 * against the same rows that are drawn. The timeline is shared with its owner, which learns of a
 * scroll through onViewMoved.
 */
#include "gui/editor/OverviewStrip.h"

#include "editor/ChartEditor.h"
#include "editor/Playback.h"
#include "editor/Timeline.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zuvalo::gui {

OverviewStrip::OverviewStrip(const editor::ChartEditor& editor, editor::Timeline& timeline,
                             const editor::Playback& playback, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_timeline(timeline)
    , m_playback(playback) {
    setObjectName(QStringLiteral("Overview"));
    setAccessibleName(QStringLiteral("Overview"));
    setFixedWidth(kWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setCursor(Qt::PointingHandCursor);
}

const editor::Overview& OverviewStrip::model() {
    const int rows = std::max(1, height() / kRowHeight);
    const std::int32_t endMs = m_playback.endMs();
    // Rebuilt only when one of its inputs differs, so scrolling costs no recount. m_rows starts at
    // 0 and rows is at least 1, so the first call builds it.
    if (rows != m_rows || endMs != m_endMs || m_editor.revision() != m_revision) {
        m_model = editor::Overview(m_editor.notes(), endMs, rows);
        m_rows = rows;
        m_endMs = endMs;
        m_revision = m_editor.revision();
    }
    return m_model;
}

void OverviewStrip::paintEvent(QPaintEvent*) {
    const editor::Overview& overview = model();
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.color(QPalette::Base));
    // At least 1, so a song without notes does not divide by zero; a double, so count / busiest
    // keeps its fraction.
    const double busiest = std::max<std::uint32_t>(1, overview.busiest());
    const int barRoom = width() - 4;
    const QColor bar = colours.color(QPalette::Text);
    for (int row = 0; row < overview.rowCount(); ++row) {
        const std::uint32_t count = overview.count(row);
        if (count == 0) {
            continue;
        }
        // With 44 pixels of room, 3 notes against a busiest row of 8 give 16.5, rounded to 17. A
        // row with few notes still gets one pixel.
        const int length = std::max(1, static_cast<int>(barRoom * (count / busiest) + 0.5));
        painter.fillRect(2, row * kRowHeight, length, kRowHeight, bar);
    }
    const auto visible = overview.visibleRows(static_cast<double>(m_timeline.firstVisibleMs()),
                                              static_cast<double>(m_timeline.lastVisibleMs()));
    painter.setPen(QPen(colours.color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // The last row is included, hence the + 1: rows 10 to 19 give a height of 20 pixels.
    painter.drawRect(QRect(1, visible.first * kRowHeight, width() - 2,
                           (visible.last - visible.first + 1) * kRowHeight));
}

void OverviewStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        moveTo(event->position().y());
    }
}

void OverviewStrip::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no button() of its own, so the held buttons are tested.
    if (event->buttons().testFlag(Qt::LeftButton)) {
        moveTo(event->position().y());
    }
}

void OverviewStrip::moveTo(double y) {
    const double ms = model().msAtRow(y / kRowHeight);
    const auto shown =
        static_cast<double>(m_timeline.lastVisibleMs() - m_timeline.firstVisibleMs());
    // Half the visible span goes above the time: with 4000 ms in view, a click at 30000 puts 28000
    // at the top.
    m_timeline.setTopMs(std::llround(ms - shown / 2));
    if (onViewMoved) {
        onViewMoved();
    }
    update();
}

} // namespace zuvalo::gui
