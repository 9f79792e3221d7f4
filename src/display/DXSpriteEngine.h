#pragma once

#include "display/Bitmap.h"
#include "display/MySprite.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace zuvalo::display {

// The sprite engine of one window: owns its sprites (never removed before the engine goes),
// moves them oldest first and draws them in depth order onto its target, the back surface of
// the drawing surface it is bound to. Positions and sizes are in pixels of the layout, whatever
// the target's scale.
//
// The sprites' fields are kept column by column, so the per-frame pass over every sprite ever
// made reads only what moving and the rectangle test need. UI thread.
class TDXSpriteEngine {
public:
    TDXSpriteEngine() = default;
    TDXSpriteEngine(const TDXSpriteEngine&) = delete;
    TDXSpriteEngine& operator=(const TDXSpriteEngine&) = delete;

    // Creates a sprite as a child of the engine, all fields 0 and visible: it joins the end of
    // the move order and the draw order at the first place whose sprite has a depth equal to or
    // greater than `z` (binary search), so with equal depths each new sprite is drawn first,
    // beneath all older ones.
    TMySprite& Add(int z = 0);

    // Calls every sprite's move hook once with `moveCount`, oldest first.
    void Move(int moveCount);

    // Draws every visible sprite with a picture whose rectangle (X and Y truncated) overlaps
    // the target, in draw order. Does nothing without a target (surface not initialised).
    void Draw();

    // Move(moveCount) then Draw(), with the same result, in one pass over the sprites: each is
    // tested against the target right after its move and only those in view are visited again.
    void moveAndDraw(int moveCount);

    void setSurface(Bitmap* target) { m_target = target; }
    Bitmap* surface() const { return m_target; }

    std::size_t Count() const { return m_x.size(); }
    // Sprites in move order (creation order).
    TMySprite& Sprite(std::size_t index) { return m_handles[index]; }
    const TMySprite& Sprite(std::size_t index) const { return m_handles[index]; }
    // Sprites in draw order.
    TMySprite& drawnAt(std::size_t drawIndex) { return m_handles[m_drawOrder[drawIndex]]; }
    const TMySprite& drawnAt(std::size_t drawIndex) const {
        return m_handles[m_drawOrder[drawIndex]];
    }

    // How many sprites the last Draw drew (the others were culled or invisible).
    std::size_t drawnCount() const { return m_drawn; }

private:
    friend class TMySprite;
    using Index = std::uint32_t;

    bool inView(std::size_t i, int width, int height) const;
    void drawSprite(std::size_t i, Bitmap& target) const;

    // One entry per sprite, in creation order.
    std::vector<double> m_x;
    std::vector<double> m_y;
    std::vector<std::int32_t> m_speedX;
    std::vector<std::int32_t> m_speedY;
    std::vector<std::int32_t> m_width;
    std::vector<std::int32_t> m_height;
    std::vector<int> m_z;
    std::vector<const PictureItem*> m_image;
    std::vector<std::uint8_t> m_visible;
    std::deque<TMySprite> m_handles; // a deque keeps the handles' addresses stable

    std::deque<Index> m_drawOrder; // ascending depth; insertion at the front is O(1)
    bool m_mixedDepths = false;    // some sprite's depth differs from the first one's
    std::vector<Index> m_inView;   // moveAndDraw: the sprites in view, in creation order
    Bitmap* m_target = nullptr;
    std::size_t m_drawn = 0;
};

} // namespace zuvalo::display
