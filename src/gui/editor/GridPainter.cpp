/*
 * Draws the beat grid behind the lanes and the labels of notes that lie off it. Both painters take
 * times from the tempo map, turn them into pixels through the timeline, and put the painter's
 * state back before they return. PaintGrid first decides from the zoom which kinds of line have
 * room, while PaintOffGrid measures each note in the given range and leaves it to OffGridLabel
 * whether there is anything to show.
 */
#include "gui/editor/GridPainter.h"

#include "tempo/Grid.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zuvalo::gui {
namespace {

using tempo::LineKind;

const QColor kBarLine{230, 230, 255, 150};
const QColor kBeatLine{170, 170, 210, 95};
const QColor kDivisionLine{120, 120, 170, 60};
const QColor kBarNumber{200, 200, 235};
const QColor kLateText{255, 176, 64};
const QColor kEarlyText{96, 208, 255};
const QColor kLabelBackground{16, 16, 24, 210};

// Lines of one kind closer than this (pixels) are left out.
constexpr double kFewestPixelsApart = 4.0;

} // namespace

QString OffGridLabel(double offMs) {
    // Written as a negated comparison so that a NaN gives no label either. The limit is tested
    // before rounding: 5.0 gives nothing, 5.2 gives "+5", and -12.4 gives "-12" with the sign from
    // the number itself.
    if (!(std::abs(offMs) > kShownOffGridMs)) {
        return {};
    }
    const long rounded = std::lround(offMs);
    return rounded > 0 ? QStringLiteral("+%1").arg(rounded) : QString::number(rounded);
}

void PaintGrid(QPainter& painter, const editor::Timeline& timeline, const LanesArea& area,
               const tempo::TempoMap& map, int divisor) {
    if (map.empty()) {
        return;
    }
    const auto from = static_cast<double>(timeline.firstVisibleMs());
    const auto to = static_cast<double>(timeline.lastVisibleMs());
    // How far apart a beat is drawn at its fastest in view.
    double fastest = 0;
    // Every segment of the map counts here, so one fast segment decides the spacing for the whole
    // grid and lines do not come and go by segment.
    for (const tempo::TempoSegment& segment : map.segments()) {
        fastest = std::max(fastest, segment.bpm);
    }
    fastest = std::max(fastest, map.bpmAt(from));
    // At 120 BPM a beat lasts 500 ms, which is 50 pixels at 10 ms a pixel. A divisor of 4 leaves
    // 12.5 pixels between lines and is drawn; 16 leaves 3.125 and is not.
    const double beatPixels = 60000.0 / fastest / timeline.msPerPixel();
    const bool divisions = beatPixels / divisor >= kFewestPixelsApart;
    const bool beats = beatPixels >= kFewestPixelsApart;
    painter.save();
    // The bar numbers go left of the lanes.
    painter.setClipRect(0, area.top, area.right(), area.bottom - area.top);
    const int width = area.right() - area.left;
    for (const tempo::GridLine& line : map.linesBetween(from, to, divisions ? divisor : 1)) {
        // Bar lines have no such test and are drawn at every zoom.
        if (line.kind == LineKind::Beat && !beats) {
            continue;
        }
        const auto y = static_cast<int>(std::floor(timeline.yForMs(std::llround(line.ms))));
        switch (line.kind) {
        case LineKind::Bar:
            painter.fillRect(area.left, y, width, 2, kBarLine);
            painter.setPen(kBarNumber);
            // The box ends 3 pixels left of the lanes, with its bottom on the bar line.
            painter.drawText(QRect(area.left - 40, y - 12, 37, 12),
                             Qt::AlignRight | Qt::AlignBottom, QString::number(line.bar));
            break;
        case LineKind::Beat:
            painter.fillRect(area.left, y, width, 1, kBeatLine);
            break;
        case LineKind::Division:
            painter.fillRect(area.left, y, width, 1, kDivisionLine);
            break;
        }
    }
    painter.restore();
}

void PaintOffGrid(QPainter& painter, const editor::Timeline& timeline, const LanesArea& area,
                  const tempo::TempoMap& map, int divisor, const std::vector<editor::Note>& notes,
                  std::size_t first, std::size_t last) {
    if (map.empty()) {
        return;
    }
    painter.save();
    QFont font = painter.font();
    // A QFont is sized in points or in pixels, and the unit not in use reads -1, so the one in use
    // is scaled. In pixels 20 becomes 17, and 9 would become 7 but is held at 8.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * 0.85);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(8, font.pixelSize() * 85 / 100));
    }
    painter.setFont(font);
    const QFontMetrics metrics(font);
    for (std::size_t i = first; i < last && i < notes.size(); ++i) {
        const double off = tempo::OffGridMs(map, notes[i].timeMs, divisor);
        const QString label = OffGridLabel(off);
        if (label.isEmpty()) {
            continue;
        }
        const double y = timeline.yForMs(notes[i].timeMs);
        const int textWidth = metrics.horizontalAdvance(label) + 4;
        // The box ends one pixel inside the lane's right edge and one above the note's position.
        // For lane 1, with left 100 and lanes 60 wide, the right edge is 100 + 120 - 1 = 219.
        const QRectF box(area.left + (notes[i].lane + 1) * area.laneWidth - textWidth - 1,
                         y - metrics.height() - 1, textWidth, metrics.height());
        painter.fillRect(box, kLabelBackground);
        painter.setPen(off > 0 ? kLateText : kEarlyText);
        painter.drawText(box, Qt::AlignCenter, label);
    }
    painter.restore();
}

} // namespace zuvalo::gui
