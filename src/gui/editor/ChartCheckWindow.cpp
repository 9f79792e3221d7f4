/*
 * Shows the result of a chart check as a block of text and a table of problems. setCheck() fills
 * both from one ChartCheck, with CheckStatisticsText() and CheckTimeText() doing the wording. The
 * table's rows stand in the order of the check's problems, and the index passed to onChosen relies
 * on that.
 */
#include "gui/editor/ChartCheckWindow.h"

#include "editor/Chart.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>

namespace zuvalo::gui {

// The sign is written apart because integer division would lose it: -500 / 60000 is 0, yet the
// text must read "-0:00.500". Likewise -61005 gives 1, 1 and 5, shown as "-1:01.005". The value is
// widened to 64 bits first, since the lowest 32-bit number has no positive counterpart in 32 bits.
QString CheckTimeText(std::int32_t ms) {
    const QString sign = ms < 0 ? QStringLiteral("-") : QString();
    const std::int64_t whole = std::llabs(static_cast<std::int64_t>(ms));
    return QStringLiteral("%1%2:%3.%4")
        .arg(sign)
        .arg(whole / 60'000)
        .arg(whole / 1000 % 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 1000, 3, 10, QLatin1Char('0'));
}

QString CheckStatisticsText(const editor::ChartStatistics& s, bool withMap) {
    QStringList lanes;
    for (int lane = 0; lane < editor::kLaneCount; ++lane) {
        // LaneLetters() takes a mask of lanes, so one bit is set to name one lane: lane 2 gives
        // the mask 4.
        lanes << QStringLiteral("%1 %2")
                     .arg(QString::fromStdString(
                         editor::LaneLetters(1U << static_cast<unsigned>(lane))))
                     .arg(s.notesPerLane.at(static_cast<std::size_t>(lane)));
    }
    QStringList lines;
    lines << QStringLiteral("Notes: %1 (%2)").arg(s.notes).arg(lanes.join(QStringLiteral(", ")));
    lines << QStringLiteral("Chords: %1").arg(s.chords);
    lines << QStringLiteral("Notes per second: %1 on average, %2 at the peak (the %3 s from %4)")
                 .arg(s.averageNotesPerSecond, 0, 'f', 2)
                 .arg(s.peakNotes)
                 .arg(editor::kPeakWindowMs / 1000.0)
                 .arg(CheckTimeText(s.peakFromMs));
    const QString gap = withMap ? QStringLiteral("%1 beat").arg(editor::kStreamBeats)
                                : QStringLiteral("%1 ms").arg(editor::kStreamGapMs);
    // Without a stream the two times are left out, as they would have nothing to describe.
    if (s.streamNotes == 0) {
        lines << QStringLiteral("Longest stream (notes at most %1 apart): none").arg(gap);
    } else {
        lines << QStringLiteral("Longest stream (notes at most %1 apart): %2 notes, %3 to %4")
                     .arg(gap)
                     .arg(s.streamNotes)
                     .arg(CheckTimeText(s.streamFromMs), CheckTimeText(s.streamToMs));
    }
    return lines.join(QLatin1Char('\n'));
}

ChartCheckWindow::ChartCheckWindow(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("ChartCheck"));
    setWindowTitle(QStringLiteral("Chart Check"));
    m_statistics = new QLabel(this);
    m_statistics->setAccessibleName(QStringLiteral("Statistics"));
    m_statistics->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_problems = new QTreeWidget(this);
    m_problems->setAccessibleName(QStringLiteral("Problems"));
    m_problems->setHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("Lanes"), QStringLiteral("Problem")});
    m_problems->setRootIsDecorated(false);
    m_problems->setUniformRowHeights(true);
    m_problems->header()->setStretchLastSection(true);
    // Enter and a double click both activate a row.
    connect(m_problems, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // The row number serves as the problem's index, so the table must stay unsorted. onChosen
        // may be unset, and then activating a row does nothing.
        if (onChosen && item != nullptr) {
            onChosen(static_cast<std::size_t>(m_problems->indexOfTopLevelItem(item)));
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_statistics);
    layout->addWidget(m_problems, 1);
    resize(560, 420);
}

void ChartCheckWindow::setCheck(const editor::ChartCheck& check, bool withMap) {
    m_statistics->setText(CheckStatisticsText(check.statistics, withMap));
    // Read before clear(), which deletes the rows. With no current row this is -1 and nothing is
    // chosen afterwards. The choice is kept by position: with row 3 current, row 3 of the new list
    // becomes current, and a list of three rows or fewer leaves none chosen.
    const int current = m_problems->indexOfTopLevelItem(m_problems->currentItem());
    m_problems->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(static_cast<qsizetype>(check.problems.size()));
    for (const editor::Problem& problem : check.problems) {
        rows << new QTreeWidgetItem({CheckTimeText(problem.timeMs),
                                     QString::fromStdString(editor::LaneLetters(problem.lanes)),
                                     QString::fromStdString(problem.reason)});
    }
    m_problems->addTopLevelItems(rows);
    if (current >= 0 && current < m_problems->topLevelItemCount()) {
        m_problems->setCurrentItem(m_problems->topLevelItem(current));
    }
}

} // namespace zuvalo::gui
