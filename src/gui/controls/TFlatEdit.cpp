/*
 * Draws a line edit whose background depends on hover and on which widget has the focus.
 * backgroundColour() works the colour out from live state, refreshLook() copies it into the
 * palette for the base class's painting, and paintEvent() adds the fill and the frame. The hover
 * and focus handlers and the application's focusChanged signal all end in refreshLook(), so a new
 * input to the colour needs such a call too.
 */
#include "gui/controls/TFlatEdit.h"

#include "gui/base/Look.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

namespace zuvalo::gui {

TFlatEdit::TFlatEdit(QWidget* parent)
    : QLineEdit(parent) {
    setFont(WindowFont(true));
    setFrame(false);
    setTextMargins(2, 0, 2, 0);
    setContentsMargins(1, 1, 1, 1);
    setAttribute(Qt::WA_Hover);
    resize(width(), sizeHint().height());
    // Another flat edit box taking or losing the focus changes this one's hover look.
    connect(qApp, &QApplication::focusChanged, this, [this] { refreshLook(); });
    refreshLook();
}

QSize TFlatEdit::sizeHint() const {
    return {QLineEdit::sizeHint().width(), QFontMetrics(font()).lineSpacing() + 6};
}

QColor TFlatEdit::backgroundColour() const {
    // The cast gives null both when nothing has the focus and when another kind of widget has it,
    // so hover still lights this box then.
    const bool flatEditFocused = qobject_cast<TFlatEdit*>(QApplication::focusWidget()) != nullptr;
    if (hasFocus() || (m_hovered && !flatEditFocused)) {
        return colours::kDarkNavy;
    }
    return colours::kBlack;
}

void TFlatEdit::refreshLook() {
    QPalette look = palette();
    const QColor background = backgroundColour();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        look.setColor(group, QPalette::Base, background);
        look.setColor(group, QPalette::Window, background);
        look.setColor(group, QPalette::Text, colours::kLime);
    }
    setPalette(look);
    update();
}

void TFlatEdit::paintEvent(QPaintEvent* event) {
    {
        // This painter ends with its block, because a widget can have only one active painter and
        // the base class opens its own next.
        QPainter painter(this);
        painter.fillRect(rect(), backgroundColour());
    }
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    painter.setPen(colours::kLightGreen);
    // A one-pixel pen draws one pixel beyond the rectangle's width and height, so a box 100 wide
    // is outlined as 99 to cover columns 0 to 99.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TFlatEdit::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    refreshLook();
    QLineEdit::enterEvent(event);
}

void TFlatEdit::leaveEvent(QEvent* event) {
    m_hovered = false;
    refreshLook();
    QLineEdit::leaveEvent(event);
}

void TFlatEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    refreshLook();
}

void TFlatEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    refreshLook();
}

} // namespace zuvalo::gui
