/*
 * Paints a push button by hand from three states: enabled, hovered and held down. The enter and
 * leave handlers keep m_hovered and ask for a repaint, faceColour() turns the states into a
 * background, and paintEvent() lays down the face, the frame and the caption in that order. Clicks
 * and the down state come from QAbstractButton.
 */
#include "gui/controls/TFlatSpeedButton.h"

#include "gui/base/Look.h"

#include <QEvent>
#include <QPainter>

namespace zuvalo::gui {

TFlatSpeedButton::TFlatSpeedButton(const QString& caption, QWidget* parent)
    : QAbstractButton(parent) {
    setText(caption);
    setFont(WindowFont(true));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

QColor TFlatSpeedButton::faceColour() const {
    // Holding the button down turns the face black again even under the mouse, which is how a
    // press shows; a disabled button doesn't light up.
    if (isEnabled() && m_hovered && !isDown()) {
        return colours::kDarkNavy;
    }
    return colours::kBlack;
}

void TFlatSpeedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect box = rect();
    painter.fillRect(box, faceColour());
    painter.setPen(colours::kLightGreen);
    painter.drawRect(box.adjusted(0, 0, -1, -1));

    painter.setFont(font());
    if (isEnabled()) {
        painter.setPen(colours::kLime);
        painter.drawText(box, Qt::AlignCenter, text());
    } else {
        // Embossed: the highlight one pixel down and right, the shadow over it.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(box.translated(1, 1), Qt::AlignCenter, text());
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(box, Qt::AlignCenter, text());
    }
}

void TFlatSpeedButton::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TFlatSpeedButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void TFlatSpeedButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}

} // namespace zuvalo::gui
