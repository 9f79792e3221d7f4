#pragma once

#include "display/DXDrawSurface.h"
#include "display/DXImageList.h"
#include "display/DXSpriteEngine.h"
#include "display/DXTimer.h"
#include "display/MySprite.h"

#include <string_view>

namespace zuvalo::display {

// The display parts of one window, as the shared operations below see them. The window owns
// them; this only refers to them.
struct NoteWindow {
    DXDrawSurface& DXDraw1;
    TDXImageList& DXImageList1;
    TDXSpriteEngine& DXSpriteEngine1;
    TDXTimer& DXTimer1;
    TMySprite*& lastSprite; // the sprite created last; set by the operations below
};

// Binds the window's picture list and sprite engine to its drawing surface.
void BindNoteWindow(const NoteWindow& window);

// Where a note starts, from the Height of the window's DXDraw1 and the picture's height.
enum class StartRow {
    RowBelowSurface, // control height + picture height - 50
    RowAtBottom,     // control height - picture height
};
using enum StartRow;

// Makes a note: a TMySprite with the named picture at column `x`, on the start row, with SpeedX
// 0 and SpeedY 2, and enables the window's frame timer. When the picture is not in the list,
// throws Error; the sprite then stays in the engine without a picture, all zero, and the timer
// is left as it was.
TMySprite& CreateNoteSprite(const NoteWindow& window, std::string_view pictureName, int x,
                            StartRow startRow);

// Makes a receptor: the named picture at (x, 0), both speeds 0. The frame timer is not touched.
TMySprite& CreateReceptorSprite(const NoteWindow& window, std::string_view pictureName, int x);

// One frame of a window: the background (picture 0) at (0, 0), one move of every sprite, the
// sprites drawn, and the flip. While the surface is not initialised only the move has effect.
void FrameTick(const NoteWindow& window);

} // namespace zuvalo::display
