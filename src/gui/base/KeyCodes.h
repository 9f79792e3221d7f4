#pragma once

class QKeyEvent;

namespace zuvalo::gui {

// The virtual-key code of a key event (letters and digits by their capital ASCII code, arrows,
// Escape, ...), or 0 for keys the program has no code for. Modifiers are not part of it.
int VirtualKeyCode(const QKeyEvent& event);

} // namespace zuvalo::gui
