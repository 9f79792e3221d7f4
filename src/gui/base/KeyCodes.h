#pragma once

class QKeyEvent;
class QWidget;

namespace zuvalo::gui {

// The virtual-key code of a key event (letters and digits by their capital ASCII code, arrows,
// Escape, ...), or 0 for keys the program has no code for. Modifiers are not part of it.
int VirtualKeyCode(const QKeyEvent& event);

// Whether a key event on `window` is the window's own: no control holds the keyboard focus.
// A key that a focused control did not take also reaches its window; it is not the window's.
bool WindowHasKeyFocus(const QWidget& window);

} // namespace zuvalo::gui
