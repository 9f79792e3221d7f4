/*
 * Draws key presses as dots: the offset from the click runs across, early to the left and late to
 * the right, and the clicks run from top to bottom. setPresses stores the data and asks for a
 * repaint; paintEvent then maps each value through xForOffset and yForClick. Both use the current
 * size, so the plot scales with the widget.
 */
#include "gui/calibration/PressDotsView.h"

#include "calibration/ClickTrack.h"

#include <QPainter>

#include <algorithm>
#include <array>

namespace zuvalo::gui {
namespace {

constexpr int kMargin = 24;      // px around the plot, the labels inside it
constexpr double kDotRadius = 4; // px
constexpr std::array<int, 3> kGridMs{50, 100, 150};

} // namespace

PressDotsView::PressDotsView(QWidget* parent)
    : QWidget(parent) {
    // Takes no focus, so that keys stay with the window that handles them.
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(true);
    QPalette look = palette();
    // The automatic background fill uses the palette's Window colour, so paintEvent need not clear
    // the area.
    look.setColor(QPalette::Window, Qt::white);
    setPalette(look);
}

QSize PressDotsView::sizeHint() const {
    return {520, 360};
}

void PressDotsView::setPresses(const std::vector<calibration::PressOffset>& presses,
                               std::optional<double> medianMs) {
    m_presses = presses;
    m_medianMs = medianMs;
    // Only schedules a paint, so several calls in a row may end in a single one.
    update();
}

// Offsets beyond kStrayMs are drawn at the edge instead of outside the plot. At a width of 520 the
// half width is (520 - 48) / 2 = 236: offset 0 lands at 260, and the two limits at 24 and 496.
double PressDotsView::xForOffset(double offsetMs) const {
    const double clamped = std::clamp(offsetMs, -calibration::kStrayMs, calibration::kStrayMs);
    const double half = (width() - 2.0 * kMargin) / 2;
    return width() / 2.0 + clamped / calibration::kStrayMs * half;
}

double PressDotsView::yForClick(int click) const {
    const double rows = calibration::kClicks;
    // The half puts a dot in the middle of its row. At a height of 360 the rows share 312 px, and
    // click 0 lies half a row below 24.
    return kMargin + (click + 0.5) * (height() - 2.0 * kMargin) / rows;
}

void PressDotsView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The lines reach half a margin beyond the plot at both ends, which leaves the strip below
    // them for the numbers.
    const double top = kMargin / 2.0;
    const double bottom = height() - kMargin / 2.0;

    painter.setPen(QColor(220, 220, 220));
    for (const int ms : kGridMs) {
        for (const int sign : {-1, 1}) {
            const double x = xForOffset(sign * ms);
            painter.drawLine(QPointF(x, top), QPointF(x, bottom));
            // A box 60 px wide centred on the line, ending at the widget's lower edge: with a
            // height of 360 it runs from 346 to 360.
            painter.drawText(QRectF(x - 30, bottom - 2, 60, kMargin / 2.0 + 2),
                             Qt::AlignHCenter | Qt::AlignTop,
                             QStringLiteral("%1%2").arg(sign > 0 ? "+" : "-").arg(ms));
        }
    }
    painter.setPen(QPen(Qt::black, 2));
    const double centre = xForOffset(0);
    painter.drawLine(QPointF(centre, top), QPointF(centre, bottom));
    painter.drawText(QRectF(0, 0, centre - 8, kMargin), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("early"));
    painter.drawText(QRectF(centre + 8, 0, width() - centre, kMargin),
                     Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("late"));

    for (const calibration::PressOffset& press : m_presses) {
        const QPointF at(xForOffset(press.offsetMs), yForClick(press.click));
        switch (press.kind) {
        case calibration::PressOffset::Kind::Counted:
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(30, 90, 200));
            break;
        case calibration::PressOffset::Kind::Ignored:
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(170, 170, 170));
            break;
        // An outline without fill sets strays apart by shape as well as colour. Pen and brush are
        // both set in each case because the painter keeps them from one dot to the next.
        case calibration::PressOffset::Kind::Stray:
            painter.setPen(QPen(QColor(200, 40, 40), 1.5));
            painter.setBrush(Qt::NoBrush);
            break;
        }
        painter.drawEllipse(at, kDotRadius, kDotRadius);
    }
    // Drawn last, so the dashed median line stays visible over the dots.
    if (m_medianMs) {
        painter.setPen(QPen(QColor(0, 150, 60), 2, Qt::DashLine));
        const double x = xForOffset(*m_medianMs);
        painter.drawLine(QPointF(x, top), QPointF(x, bottom));
    }
}

} // namespace zuvalo::gui
