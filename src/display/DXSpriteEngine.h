#pragma once

#include "display/Bitmap.h"
#include "display/MySprite.h"

#include <cstddef>
#include <deque>

namespace zuvalo::display {

// The sprite engine of one window: owns its sprites (never removed before the engine goes),
// moves them oldest first and draws them in depth order onto its target, the back surface of
// the drawing surface it is bound to. UI thread.
class TDXSpriteEngine {
public:
    TDXSpriteEngine() = default;
    TDXSpriteEngine(const TDXSpriteEngine&) = delete;
    TDXSpriteEngine& operator=(const TDXSpriteEngine&) = delete;

    // Creates a sprite as a child of the engine: it joins the end of the move order and the draw
    // order at the first place whose sprite has a depth equal to or greater than `z` (binary
    // search), so with equal depths each new sprite is drawn first, beneath all older ones.
    TMySprite& Add(int z = 0);

    // Calls every sprite's move hook once with `moveCount`, oldest first.
    void Move(int moveCount);

    // Draws every visible sprite whose rectangle overlaps the target, in draw order. Does
    // nothing without a target (surface not initialised).
    void Draw();

    void setSurface(Bitmap* target) { m_target = target; }
    Bitmap* surface() const { return m_target; }

    std::size_t Count() const { return m_sprites.size(); }
    // Sprites in move order (creation order).
    TMySprite& Sprite(std::size_t index) { return m_sprites[index]; }
    const TMySprite& Sprite(std::size_t index) const { return m_sprites[index]; }
    const TMySprite& DrawnAt(std::size_t drawIndex) const { return *m_drawOrder[drawIndex]; }

    // How many sprites the last Draw drew (the others were culled or invisible).
    std::size_t drawnCount() const { return m_drawn; }

private:
    std::deque<TMySprite> m_sprites;    // move order; a deque keeps addresses stable
    std::deque<TMySprite*> m_drawOrder; // ascending depth; insertion at the front is O(1)
    Bitmap* m_target = nullptr;
    std::size_t m_drawn = 0;
};

} // namespace zuvalo::display
