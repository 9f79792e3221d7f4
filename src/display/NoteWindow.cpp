#include "display/NoteWindow.h"

namespace zuvalo::display {
namespace {

// Steps 1 to 4 shared by notes and receptors: the sprite joins the engine first and is the
// window's latest even when the picture lookup then fails.
TMySprite& CreatePictureSprite(const NoteWindow& window, std::string_view pictureName, int x) {
    TMySprite& sprite = window.DXSpriteEngine1.Add();
    window.lastSprite = &sprite;
    const PictureItem& picture = window.DXImageList1.Find(pictureName);
    sprite.SetImage(&picture);
    sprite.SetWidth(picture.Width());
    sprite.SetHeight(picture.Height());
    sprite.SetX(x);
    return sprite;
}

} // namespace

void BindNoteWindow(const NoteWindow& window) {
    window.DXDraw1.bindImageList(&window.DXImageList1);
    window.DXDraw1.bindSpriteEngine(&window.DXSpriteEngine1);
}

TMySprite& CreateNoteSprite(const NoteWindow& window, std::string_view pictureName, int x,
                            StartRow startRow) {
    TMySprite& sprite = CreatePictureSprite(window, pictureName, x);
    const int controlHeight = window.DXDraw1.Height();
    sprite.SetY(startRow == RowBelowSurface ? controlHeight + sprite.Height() - 50
                                            : controlHeight - sprite.Height());
    sprite.SetSpeedX(0);
    sprite.SetSpeedY(2);
    window.DXTimer1.SetEnabled(true);
    return sprite;
}

TMySprite& CreateReceptorSprite(const NoteWindow& window, std::string_view pictureName, int x) {
    TMySprite& sprite = CreatePictureSprite(window, pictureName, x);
    sprite.SetY(0);
    sprite.SetSpeedX(0);
    sprite.SetSpeedY(0);
    return sprite;
}

void FrameTick(const NoteWindow& window) {
    window.DXImageList1.Item(0).Draw(window.DXDraw1.surface(), 0, 0, 0);
    window.DXSpriteEngine1.moveAndDraw(1); // the move, then the draw
    window.DXDraw1.flip();
}

} // namespace zuvalo::display
