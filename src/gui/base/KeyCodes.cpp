/*
 * Translates the toolkit's key events into virtual-key codes and tells a window's own keys from
 * those passed up by a control. Codes are matched by key alone, so the main Return and the
 * keypad's Enter both give 13.
 */
#include "gui/base/KeyCodes.h"

#include "stepdata/Lanes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace zuvalo::gui {

int VirtualKeyCode(const QKeyEvent& event) {
    const int key = event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return key; // the toolkit's codes for these are their capital ASCII codes
    }
    switch (key) {
    case Qt::Key_Escape:
        return vk::kEscape;
    case Qt::Key_Left:
        return vk::kLeft;
    case Qt::Key_Up:
        return vk::kUp;
    case Qt::Key_Right:
        return vk::kRight;
    case Qt::Key_Down:
        return vk::kDown;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    default:
        return 0;
    }
}

// With no focus widget in the application the key counts as the window's own; a focused child
// makes it false.
bool WindowHasKeyFocus(const QWidget& window) {
    const QWidget* focus = QApplication::focusWidget();
    return focus == nullptr || focus == &window;
}

} // namespace zuvalo::gui
