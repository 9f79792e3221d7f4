#pragma once

#include <QAbstractButton>

namespace zuvalo::gui {

// A flat button: black face (dark navy while the mouse is over it), a one-pixel light green
// frame, a bold lime caption; disabled, the caption is drawn embossed. Never takes the focus.
class TFlatSpeedButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TFlatSpeedButton(const QString& caption, QWidget* parent = nullptr);
    // Without a caption yet, as a form makes it.
    explicit TFlatSpeedButton(QWidget* parent = nullptr)
        : TFlatSpeedButton(QString(), parent) {}

    // True while the mouse is over the button.
    bool isHovered() const { return m_hovered; }

    // The face colour for the current state.
    QColor faceColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool m_hovered = false;
};

} // namespace zuvalo::gui
