/*
 * Draws a chart as a scrolling timeline, with ruler and waveform beside the note lanes, and turns
 * the mouse into edits and view changes. m_timeline maps milliseconds and lanes to pixels and
 * back, for painting and hit testing alike, so the two agree. A left press among the lanes picks a
 * gesture, moves carry it on, and the release finishes and resets it. Edits go to m_editor and are
 * followed by onEdited; wheel changes are followed by onViewChanged.
 */
#include "gui/editor/TimelineView.h"

#include "AssetPaths.h"
#include "gui/controls/TImage.h"
#include "gui/editor/GridPainter.h"
#include "gui/play/JudgementLook.h"
#include "stepdata/Lanes.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace zuvalo::gui {
namespace {

using editor::Timeline;

const QColor kBackground{16, 16, 24};
const QColor kLaneLine{48, 48, 64};
const QColor kRulerText{160, 255, 160};
const QColor kWaveColour{70, 110, 170};
const QColor kOnsetColour{240, 200, 90};
constexpr int kOnsetMarkLength = 8; // px
const QColor kCursorColour{255, 64, 64};
const QColor kSelectedColour{255, 255, 0};
const QColor kPunchColour{64, 224, 255};
// The alpha of 36 out of 255 matters: the range is painted after the notes and must let them show
// through.
const QColor kPunchRangeColour{64, 224, 255, 36};
const QColor kBandColour{255, 255, 0, 48};
// The lanes' colours when notes are drawn as bars (zoomed out or crowded).
const std::array<QColor, 6> kLaneColours{
    {{255, 96, 96}, {96, 160, 255}, {96, 255, 96}, {255, 160, 64}, {224, 96, 255}, {96, 255, 255}}};

// Beyond this many notes in view, or when notes crowd closer than their pictures, notes are bars.
constexpr std::size_t kMostPictures = 400;
// Rows above and below the note's own, so a bar is 2 * 2 + 1 = 5 pixels tall.
constexpr int kBarHalfHeight = 2;
constexpr int kDragThreshold = 3; // pixels the mouse moves before a press becomes a drag

// The ruler's step: the smallest of these that leaves room for a label between marks.
constexpr std::array<int, 14> kRulerSteps{10,   20,   50,    100,   200,   500,   1000,
                                          2000, 5000, 10000, 15000, 30000, 60000, 120000};
constexpr int kRulerSpacing = 48;

// Seconds and three digits of milliseconds: 1234 gives "1.234", -1500 gives "-1.500". Between -999
// and -1 the whole part is 0 and carries no sign, so the minus is added by hand: -500 gives
// "-0.500".
QString RulerLabel(std::int64_t ms) {
    const std::int64_t whole = ms / 1000;
    const std::int64_t part = std::abs(ms % 1000);
    const QString sign = ms < 0 && whole == 0 ? QStringLiteral("-") : QString();
    return sign + QStringLiteral("%1.%2").arg(whole).arg(part, 3, 10, QLatin1Char('0'));
}

} // namespace

TimelineView::TimelineView(editor::ChartEditor& editor, editor::Timeline& timeline, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_timeline(timeline) {
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the widget before a paint event, so paintEvent has to cover the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumWidth(Timeline::kWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Chart timeline"));
    for (std::size_t i = 0; i < kLanes.size(); ++i) {
        const std::string_view name = kLanes[i].previewerPicture;
        const QPixmap picture = KeyedPixmap(assets::LanePicturePath(
            QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()))));
        m_pictures[i] = picture;
        // scaledToWidth counts device pixels, so the logical width is multiplied by the ratio, and
        // the ratio is set again on the result. At a ratio of 2 the copy has twice kPictureWidth
        // in pixels and still measures kPictureWidth when drawn. A null picture stays null.
        m_notePictures[i] =
            picture.isNull() ? picture
                             : picture.scaledToWidth(static_cast<int>(Timeline::kPictureWidth *
                                                                      picture.devicePixelRatio()),
                                                     Qt::SmoothTransformation);
        m_notePictures[i].setDevicePixelRatio(picture.devicePixelRatio());
    }
}

QSize TimelineView::sizeHint() const {
    return {Timeline::kWidth, 600};
}

void TimelineView::setCursorMs(std::int32_t ms) {
    if (ms != m_cursorMs) {
        m_cursorMs = ms;
        update();
    }
}

void TimelineView::setPunchRange(std::optional<std::int32_t> in, std::optional<std::int32_t> out) {
    if (in != m_punchIn || out != m_punchOut) {
        m_punchIn = in;
        m_punchOut = out;
        update();
    }
}

void TimelineView::setWaveform(std::shared_ptr<const Waveform> waveform) {
    m_waveform = std::move(waveform);
    update();
}

void TimelineView::setGridShown(bool shown) {
    m_gridShown = shown;
    update();
}

LanesArea TimelineView::lanesArea() const {
    return {m_timeline.lanesLeft(), m_timeline.laneWidth(), Timeline::kHeaderHeight, height()};
}

void TimelineView::resizeEvent(QResizeEvent* event) {
    // The timeline's conversions depend on the view's size, so it is told before the next paint or
    // mouse event uses them.
    m_timeline.setViewHeight(height());
    m_timeline.setViewWidth(width());
    QWidget::resizeEvent(event);
}

void TimelineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Later calls paint over earlier ones: the grid lies under the notes, the punch range over
    // them, and the cursor and selection band on top.
    painter.fillRect(rect(), kBackground);
    paintRuler(painter);
    paintWaveform(painter);
    paintOnsetMarks(painter);
    paintLanes(painter);
    if (m_gridShown) {
        PaintGrid(painter, m_timeline, lanesArea(), m_editor.tempoMap(), m_editor.divisor());
    }
    paintNotes(painter);
    paintPunchRange(painter);

    const int cursorY = static_cast<int>(std::floor(m_timeline.yForMs(m_cursorMs)));
    // A cursor scrolled out of view is left out, and one above the lanes' top row must not cross
    // the header.
    if (cursorY >= Timeline::kHeaderHeight && cursorY < height()) {
        painter.fillRect(0, cursorY, m_timeline.width(), 1, kCursorColour);
    }
    if (m_gesture == Gesture::Band) {
        painter.fillRect(QRect(m_pressAt, m_mouseAt).normalized(), kBandColour);
    }
}

// The range shaded, its in and out points as lines across the lanes (clipped to the view).
void TimelineView::paintPunchRange(QPainter& painter) const {
    // Holds a time's row inside the lanes' area, so a range that starts above the view is shaded
    // from the header's lower edge and one that ends below it down to the bottom.
    const auto rowOf = [this](std::int32_t ms) {
        return std::clamp(m_timeline.yForMs(ms), static_cast<double>(Timeline::kHeaderHeight),
                          static_cast<double>(height()));
    };
    const int left = m_timeline.lanesLeft();
    const int width = m_timeline.width() - left;
    if (m_punchIn && m_punchOut && *m_punchOut > *m_punchIn) {
        const double top = rowOf(*m_punchIn);
        const double bottom = rowOf(*m_punchOut);
        painter.fillRect(QRectF(left, std::min(top, bottom), width, std::abs(bottom - top)),
                         kPunchRangeColour);
    }
    for (const auto& point : {m_punchIn, m_punchOut}) {
        if (!point) {
            continue;
        }
        // Unlike the shading, a point outside the view is skipped rather than clamped; a line held
        // at the edge would show a wrong time. Either point is drawn even when the other is not
        // set.
        const int y = static_cast<int>(std::floor(m_timeline.yForMs(*point)));
        if (y >= Timeline::kHeaderHeight && y < height()) {
            painter.fillRect(left, y, width, 2, kPunchColour);
        }
    }
}

void TimelineView::paintRuler(QPainter& painter) const {
    painter.setPen(kRulerText);
    painter.drawText(QRect(0, 0, Timeline::kRulerWidth, Timeline::kHeaderHeight), Qt::AlignCenter,
                     QStringLiteral("s.ms"));
    const int msPerPixel = m_timeline.msPerPixel();
    // At 4 ms per pixel, 100 ms is only 25 pixels, while 200 ms is 50 and meets the spacing of 48,
    // so 200 is taken. The search stops one short of the end, so when no step is wide enough the
    // iterator still points at the largest one.
    const int step = *std::find_if(kRulerSteps.begin(), kRulerSteps.end() - 1,
                                   [&](int s) { return s / msPerPixel >= kRulerSpacing; });
    const std::int64_t first = m_timeline.firstVisibleMs();
    // Rounds down to a multiple of the step, also before zero, where % gives a negative remainder.
    // With first = -130 and step = 50 the remainder is -30, which becomes 20, and the first mark
    // is -150.
    std::int64_t mark = first - ((first % step) + step) % step;
    for (; mark <= m_timeline.lastVisibleMs(); mark += step) {
        const int y = static_cast<int>(std::floor(m_timeline.yForMs(mark)));
        // The first mark can lie before the first visible time, so its row may fall in the header.
        if (y < Timeline::kHeaderHeight) {
            continue;
        }
        painter.drawLine(Timeline::kRulerWidth - 8, y, Timeline::kRulerWidth - 1, y);
        painter.drawText(QRect(2, y - 7, Timeline::kRulerWidth - 12, 14),
                         Qt::AlignRight | Qt::AlignVCenter, RulerLabel(mark));
    }
}

void TimelineView::setOnsetMarks(std::shared_ptr<const std::vector<double>> onsetsMs) {
    m_onsetMarks = std::move(onsetsMs);
    update();
}

// A short mark for each onset in view, at the right edge of the waveform column.
void TimelineView::paintOnsetMarks(QPainter& painter) const {
    if (!m_onsetMarks) {
        return;
    }
    const auto top = static_cast<double>(m_timeline.msForY(Timeline::kHeaderHeight));
    const auto bottom = static_cast<double>(m_timeline.msForY(height()));
    const int right = m_timeline.lanesLeft() - 2;
    // Binary search, so the onsets must be in ascending order. The extra millisecond at both ends
    // keeps onsets that rounding moves into view; the row check below drops those that stay
    // outside.
    const auto from = std::lower_bound(m_onsetMarks->begin(), m_onsetMarks->end(), top - 1);
    const auto to = std::upper_bound(from, m_onsetMarks->end(), bottom + 1);
    for (auto onset = from; onset != to; ++onset) {
        const int y = static_cast<int>(std::floor(m_timeline.yForMs(std::llround(*onset))));
        if (y >= Timeline::kHeaderHeight && y < height()) {
            painter.fillRect(right - kOnsetMarkLength, y, kOnsetMarkLength, 1, kOnsetColour);
        }
    }
}

void TimelineView::paintWaveform(QPainter& painter) const {
    if (!m_waveform || m_waveform->low.empty()) {
        return;
    }
    const Waveform& wave = *m_waveform;
    // Only buckets that have both a low and a high value are read.
    const auto buckets = static_cast<std::int64_t>(std::min(wave.low.size(), wave.high.size()));
    const double middle = Timeline::kRulerWidth + m_timeline.waveformWidth() / 2.0;
    // A value of 1 or -1 ends 2 pixels short of the column's edge.
    const double half = m_timeline.waveformWidth() / 2.0 - 2;
    painter.setPen(kWaveColour);
    for (int y = Timeline::kHeaderHeight; y < height(); ++y) {
        const std::int64_t from = m_timeline.msForY(y) / wave.msPerBucket;
        // Zoomed in, several rows share one bucket and both divisions give the same index, so at
        // least one bucket is taken. With 10 ms buckets, a row from 12 to 16 ms gives from = 1 and
        // to = 2. Zoomed out, a row spans many buckets and shows their extremes.
        const std::int64_t to = std::max(from + 1, m_timeline.msForY(y + 1) / wave.msPerBucket);
        // Rows before the music's start or after its end stay empty.
        if (to <= 0 || from >= buckets) {
            continue;
        }
        // Starting both at 0 makes the line include the column's middle, so silence shows as a
        // thin centre line.
        float low = 0;
        float high = 0;
        for (std::int64_t b = std::max<std::int64_t>(from, 0); b < std::min(to, buckets); ++b) {
            low = std::min(low, wave.low[static_cast<std::size_t>(b)]);
            high = std::max(high, wave.high[static_cast<std::size_t>(b)]);
        }
        painter.drawLine(QPointF(middle + static_cast<double>(low) * half, y),
                         QPointF(middle + static_cast<double>(high) * half, y));
    }
}

void TimelineView::paintLanes(QPainter& painter) const {
    painter.setPen(kLaneLine);
    // One line more than there are lanes, for the right edge of the last.
    for (int lane = 0; lane <= editor::kLaneCount; ++lane) {
        const int x = m_timeline.laneX(lane);
        painter.drawLine(x, 0, x, height());
    }
    painter.drawLine(0, Timeline::kHeaderHeight - 1, m_timeline.width(),
                     Timeline::kHeaderHeight - 1);
    for (std::size_t i = 0; i < m_pictures.size(); ++i) {
        const QPixmap& picture = m_pictures[i];
        const QSizeF size = picture.deviceIndependentSize();
        const int lane = static_cast<int>(i);
        painter.drawPixmap(
            QPointF(m_timeline.laneX(lane) + (m_timeline.laneWidth() - size.width()) / 2.0,
                    (Timeline::kHeaderHeight - size.height()) / 2.0),
            picture);
    }
}

void TimelineView::paintNotes(QPainter& painter) const {
    const auto& notes = m_editor.notes();
    const auto& chart = m_editor.chart();
    // The first lane's picture stands for the height of the others, here and in the hit tests.
    const double pictureHeight = m_notePictures[0].deviceIndependentSize().height();
    // One picture height in milliseconds, so a note whose centre is just out of view still shows
    // the part of its picture that reaches in.
    const std::int64_t margin = static_cast<std::int64_t>(pictureHeight) * m_timeline.msPerPixel();
    // The view can reach past the chart's time range, and the margin widens it further, so the
    // 64-bit time is limited before it is narrowed.
    const auto clampMs = [](std::int64_t ms) {
        return static_cast<std::int32_t>(
            std::clamp<std::int64_t>(ms, INT32_MIN, std::int64_t{editor::kLatestMs}));
    };
    const std::size_t first = chart.lowerBound(clampMs(m_timeline.firstVisibleMs() - margin));
    const std::size_t last = chart.lowerBound(clampMs(m_timeline.lastVisibleMs() + margin));
    // Pictures near the top would otherwise paint over the header. It stays in force until the
    // judgement marks are drawn.
    painter.setClipRect(0, Timeline::kHeaderHeight, width(), height());

    bool pictures = last - first <= kMostPictures;
    // Neighbours in the chart's order are compared when they share a lane. One pair closer than
    // half a picture turns the whole view to bars, so pictures and bars are not mixed in one
    // paint.
    for (std::size_t i = first + 1; pictures && i < last; ++i) {
        if (notes[i].lane == notes[i - 1].lane &&
            m_timeline.yForMs(notes[i].timeMs) - m_timeline.yForMs(notes[i - 1].timeMs) <
                pictureHeight / 2) {
            pictures = false;
        }
    }
    // Bars: a note on the same row of its lane as the one drawn before it adds nothing.
    std::array<int, editor::kLaneCount> lastRow{};
    // Selection is compared as well as the row: a selected note on the same row as an unselected
    // one is still drawn, or its highlight would be lost.
    std::array<bool, editor::kLaneCount> lastSelected{};
    // A value no visible row has, so the first bar in a lane is not taken for a repeat.
    lastRow.fill(INT32_MIN);
    for (std::size_t i = first; i < last; ++i) {
        const editor::Note& note = notes[i];
        const double y = m_timeline.yForMs(note.timeMs);
        const int left = m_timeline.laneX(note.lane);
        if (!pictures) {
            const int row = static_cast<int>(std::floor(y));
            if (row == lastRow.at(note.lane) && note.selected == lastSelected.at(note.lane)) {
                continue;
            }
            lastRow.at(note.lane) = row;
            lastSelected.at(note.lane) = note.selected;
            painter.fillRect(left + 3, row - kBarHalfHeight, m_timeline.laneWidth() - 6,
                             2 * kBarHalfHeight + 1,
                             note.selected ? kSelectedColour : kLaneColours.at(note.lane));
            continue;
        }
        const QPixmap& picture = m_notePictures.at(note.lane);
        const QSizeF size = picture.deviceIndependentSize();
        // Centred on the note's row, which is why hit testing allows half a picture height either
        // way.
        const QPointF at(left + (m_timeline.laneWidth() - size.width()) / 2.0,
                         y - size.height() / 2.0);
        painter.drawPixmap(at, picture);
        if (note.selected) {
            painter.setPen(QPen(kSelectedColour, 2));
            painter.drawRect(QRectF(at, size));
        }
        // The exact millisecond: a line across the lane at the note's own row.
        painter.fillRect(QRectF(left + 2, std::floor(y), m_timeline.laneWidth() - 4, 1),
                         note.selected ? kSelectedColour : Qt::white);
    }
    // Follows the notes so that its marks are not covered by their pictures, and gets the same
    // index range.
    if (m_gridShown) {
        PaintOffGrid(painter, m_timeline, lanesArea(), m_editor.tempoMap(), m_editor.divisor(),
                     notes, first, last);
    }
    paintJudgementMarks(painter, first, last);
    painter.setClipping(false);
}

void TimelineView::setJudgementMarks(
    std::shared_ptr<const std::unordered_map<std::uint32_t, play::Judgement>> marks) {
    m_marks = std::move(marks);
    update();
}

void TimelineView::setJudgementMarksShown(bool shown) {
    m_marksShown = shown;
    update();
}

// At the lane's left edge, on the note's row.
void TimelineView::paintJudgementMarks(QPainter& painter, std::size_t first,
                                       std::size_t last) const {
    if (!m_marksShown || m_marks == nullptr || m_marks->empty()) {
        return;
    }
    const auto& notes = m_editor.notes();
    // The pen, brush and antialiasing set below must not leak into the caller's painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t i = first; i < last; ++i) {
        // Looked up by note id, not by index, so a mark stays with its note when edits reorder the
        // chart. Notes without a judgement get no mark.
        const auto mark = m_marks->find(notes[i].id);
        if (mark == m_marks->end()) {
            continue;
        }
        const QColor colour = JudgementColour(mark->second);
        const QPointF at(m_timeline.laneX(notes[i].lane) + 6.0, m_timeline.yForMs(notes[i].timeMs));
        // A miss is a cross and the other judgements are discs, so the two differ by shape as well
        // as colour.
        if (mark->second == play::Judgement::Miss) {
            painter.setPen(QPen(colour, 2));
            painter.drawLine(at + QPointF(-4, -4), at + QPointF(4, 4));
            painter.drawLine(at + QPointF(-4, 4), at + QPointF(4, -4));
        } else {
            painter.setPen(QPen(Qt::black, 1));
            painter.setBrush(colour);
            painter.drawEllipse(at, 4.0, 4.0);
        }
    }
    painter.restore();
}

void TimelineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    m_pressAt = at;
    m_mouseAt = at;
    // The ruler asks for a cursor position and starts no gesture. The time is limited to 0 or
    // later, as the view can show negative times. m_cursorMs is not changed here; it changes
    // through setCursorMs.
    if (Timeline::onRuler(at.x()) && at.y() >= Timeline::kHeaderHeight) {
        if (onCursorRequested) {
            onCursorRequested(static_cast<std::int32_t>(std::clamp<std::int64_t>(
                m_timeline.msForY(at.y()), 0, std::int64_t{editor::kLatestMs})));
        }
        return;
    }
    if (!m_timeline.laneForX(at.x()) || at.y() < Timeline::kHeaderHeight) {
        return;
    }
    const int halfHeight = static_cast<int>(m_notePictures[0].deviceIndependentSize().height() / 2);
    const auto hit = m_timeline.noteAt(m_editor.chart(), at.x(), at.y(), halfHeight);
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (!hit) {
        m_gesture = Gesture::Band;
        // With Shift or Ctrl the band adds to the selection; without them the old selection goes
        // at once, so a plain click on empty space deselects.
        m_bandAdds = (modifiers & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
        if (!m_bandAdds) {
            m_editor.clearSelection();
            edited();
        }
        return;
    }
    const auto index = m_editor.chart().indexOf(*hit);
    // Read before any click changes it. A plain press on a note already selected leaves the
    // selection alone, so a drag can move the whole group; the release narrows it if no drag
    // follows.
    const bool selected = m_editor.notes()[index].selected;
    if ((modifiers & Qt::ControlModifier) != 0) {
        m_editor.click(hit, editor::ClickMode::Toggle);
    } else if ((modifiers & Qt::ShiftModifier) != 0) {
        m_editor.click(hit, editor::ClickMode::Extend);
    } else if (!selected) {
        m_editor.click(hit, editor::ClickMode::Replace);
    }
    edited();
    m_gesture = Gesture::Drag;
    // The drag is only possible so far; m_editor hears of it once the mouse passes the threshold.
    m_dragStarted = false;
}

void TimelineView::mouseMoveEvent(QMouseEvent* event) {
    m_mouseAt = event->position().toPoint();
    if (m_gesture == Gesture::Band) {
        update();
    } else if (m_gesture == Gesture::Drag) {
        const QPoint moved = m_mouseAt - m_pressAt;
        // The distance is |dx| + |dy|: a move of (1, 1) counts 2 and is ignored, (2, 1) counts 3
        // and starts the drag. Once started, coming back near the press point still moves the
        // notes.
        if (!m_dragStarted && moved.manhattanLength() < kDragThreshold) {
            return;
        }
        if (!m_dragStarted) {
            m_editor.beginDrag();
            m_dragStarted = true;
        }
        // The offset is the total since the press, not since the last event: 10 pixels down at 4
        // ms per pixel is 40 ms.
        m_editor.dragTo(std::int64_t{moved.y()} * m_timeline.msPerPixel(),
                        m_timeline.lanesForDx(moved.x()));
        edited();
    }
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (m_gesture == Gesture::Band) {
        // Normalized because the band may be drawn upwards or to the left, while the range runs
        // from top to bottom and left to right.
        const QRect band = QRect(m_pressAt, m_mouseAt).normalized();
        const auto lane = [this](int x) {
            return m_timeline.nearestLane(x);
        };
        const auto ms = [this](int y) {
            return static_cast<std::int32_t>(std::clamp<std::int64_t>(
                m_timeline.msForY(y), INT32_MIN, std::int64_t{editor::kLatestMs}));
        };
        // A press and release on one spot gives a rectangle of 1 by 1, which is a click and
        // selects nothing.
        if (band.width() > 1 || band.height() > 1) {
            m_editor.selectRange(ms(band.top()), ms(band.bottom()), lane(band.left()),
                                 lane(band.right()), m_bandAdds);
        }
        edited();
    } else if (m_gesture == Gesture::Drag && m_dragStarted) {
        // Matches the beginDrag of the first real move; a press that never passed the threshold
        // has no drag to end.
        m_editor.endDrag();
        edited();
    } else if (m_gesture == Gesture::Drag &&
               (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) == 0) {
        // A plain click on a note of a larger selection: only that note stays selected.
        const int halfHeight =
            static_cast<int>(m_notePictures[0].deviceIndependentSize().height() / 2);
        const auto hit =
            m_timeline.noteAt(m_editor.chart(), m_pressAt.x(), m_pressAt.y(), halfHeight);
        // Uses the press position, as the mouse may have moved a pixel or two since.
        m_editor.click(hit, editor::ClickMode::Replace);
        edited();
    }
    m_gesture = Gesture::None;
    // Repaints without the band, which is drawn only while its gesture lasts.
    update();
}

void TimelineView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a common wheel, so finer devices give fractions. Purely
    // sideways movement gives 0 and changes nothing.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        return;
    }
    const double y = event->position().y();
    if ((event->modifiers() & Qt::ControlModifier) != 0) {
        // Only the direction counts for zooming: one event makes one call. The mouse's row is
        // passed along as the place to zoom about.
        if (steps > 0) {
            m_timeline.zoomIn(y);
        } else {
            m_timeline.zoomOut(y);
        }
    } else {
        // Scrolling is proportional: a notch towards the user gives 60, a quarter notch 15.
        m_timeline.scrollBy(-steps * 60);
    }
    if (onViewChanged) {
        onViewChanged();
    }
    update();
    event->accept();
}

// Runs after selection changes too, not only after notes move. The callback comes first, and the
// repaint is requested even when none is set.
void TimelineView::edited() {
    if (onEdited) {
        onEdited();
    }
    update();
}

} // namespace zuvalo::gui
