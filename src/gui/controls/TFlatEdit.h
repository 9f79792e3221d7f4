#pragma once

#include <QLineEdit>

namespace zuvalo::gui {

// A flat edit box: black background (dark navy while it has the focus, or while the mouse is over
// it and no flat edit box has the focus), a three-pixel border whose outer pixel is light green
// and whose inner two pixels take the background colour, and bold lime text. Its height follows
// the font: its text height plus 6 pixels (the layouts give it a height of their own).
class TFlatEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TFlatEdit(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The background colour for the current state.
    QColor backgroundColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void refreshLook();

    bool m_hovered = false;
};

} // namespace zuvalo::gui
